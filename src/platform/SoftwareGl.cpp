// The software-rasteriser check and the switch to SDL's software renderer behind SoftwareGl.h. GL is reached
// through the context SDL's GL renderer has made current, so the program links no GL library of its own.
#include "platform/SoftwareGl.h"

#include <string>

namespace {

bool keepGl = false;

// The window property that marks a window whose GL renderer gave way to the software renderer.
constexpr const char* softwareInsteadOfGl = "lumivane.software_instead_of_gl";

using GlGetStringCall = const unsigned char*(SDLCALL*)(unsigned int name);
constexpr unsigned int glRendererName = 0x1F01;  // GL_RENDERER

// GL_RENDERER of the current GL context, empty when there is none.
std::string currentGlRenderer() {
    if (SDL_GL_GetCurrentContext() == nullptr) {
        return {};
    }
    const auto getString = reinterpret_cast<GlGetStringCall>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString != nullptr ? getString(glRendererName) : nullptr;
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

bool isGlRenderer(SDL_Renderer* renderer) {
    const char* name = SDL_GetRendererName(renderer);
    return name != nullptr && (SDL_strcmp(name, "opengl") == 0 || SDL_strcmp(name, "opengles2") == 0);
}

}  // namespace

void keepGlOnSoftwareRasteriser(bool keep) {
    keepGl = keep;
}

SDL_Renderer* createCheapestRenderer(SDL_Window* window) {
    const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
    // A window that has gone over to the software renderer keeps it when its device is lost and it gets a
    // renderer again, without a GL renderer made only to be replaced.
    if (SDL_GetBooleanProperty(properties, softwareInsteadOfGl, false) && !keepGl &&
        SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr) {
        return SDL_CreateRenderer(window, SDL_SOFTWARE_RENDERER);
    }
    SDL_Renderer* chosen = SDL_CreateRenderer(window, nullptr);
    if (chosen == nullptr) {
        return nullptr;
    }
    if (!isGlRenderer(chosen)) {
        SDL_LogInfo(SDL_LOG_CATEGORY_RENDER, "Rendering with %s", SDL_GetRendererName(chosen));
        return chosen;
    }
    const std::string glRenderer = currentGlRenderer();
    if (!namesSoftwareRasteriser(glRenderer) || keepGl || SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) {
        SDL_LogInfo(SDL_LOG_CATEGORY_RENDER, "Rendering with %s on %s", SDL_GetRendererName(chosen),
                    glRenderer.c_str());
        return chosen;
    }
    // Still hidden while this runs at start-up, so the window never shows a frame of the GL renderer. Without
    // the hint SDL's software renderer would present through a GL texture of its own, costlier than GL alone.
    // An environment value of the hint wins over this one.
    SDL_DestroyRenderer(chosen);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Renderer* software = SDL_CreateRenderer(window, SDL_SOFTWARE_RENDERER)) {
        SDL_SetBooleanProperty(properties, softwareInsteadOfGl, true);
        SDL_LogInfo(SDL_LOG_CATEGORY_RENDER, "Rendering with software: OpenGL runs on the processor (%s)",
                    glRenderer.c_str());
        return software;
    }
    SDL_LogInfo(SDL_LOG_CATEGORY_RENDER, "Rendering with OpenGL on %s: the software renderer could not start: %s",
                glRenderer.c_str(), SDL_GetError());
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return SDL_CreateRenderer(window, nullptr);
}
