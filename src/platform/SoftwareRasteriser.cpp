// The names GL drivers give a rasteriser that runs on the processor, for namesSoftwareRasteriser()
// (SoftwareGl.h). A file of its own: it needs nothing of SDL.
#include <array>
#include <cctype>
#include <string>

#include "platform/SoftwareGl.h"

namespace {

// Words that name a software rasteriser wherever they stand in GL_RENDERER, whole words only (so that a
// GPU driver's "LLVM 15" is not llvmpipe); and phrases of several words.
constexpr std::array<std::string_view, 5> rasteriserWords = {"llvmpipe", "softpipe", "swrast", "swr", "swiftshader"};
constexpr std::array<std::string_view, 4> rasteriserPhrases = {"software rasterizer", "gdi generic",
                                                               "basic render driver", "apple software renderer"};

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

bool namesSoftwareRasteriser(std::string_view glRenderer) {
    const std::string text = lowered(glRenderer);
    for (std::string_view phrase : rasteriserPhrases) {
        if (text.find(phrase) != std::string::npos) {
            return true;
        }
    }
    size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && !std::isalnum(static_cast<unsigned char>(text[start]))) {
            ++start;
        }
        size_t end = start;
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        const std::string_view word = std::string_view(text).substr(start, end - start);
        for (std::string_view known : rasteriserWords) {
            if (word == known) {
                return true;
            }
        }
        start = end;
    }
    return false;
}
