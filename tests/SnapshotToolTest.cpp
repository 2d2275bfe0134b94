// The snapshot tool run as a process: it writes the same frame the program draws, and refuses bad input
// with one line on standard error, status 2 and no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drawing/Scene.h"
#include "harness/Canvas.h"
#include "harness/Process.h"

namespace {

namespace fs = std::filesystem;

ProcessResult snapshot(const std::vector<std::string>& arguments) {
    ChildProcess tool(LUMIVANE_SNAPSHOT_EXECUTABLE, {}, arguments);
    return tool.wait(20000);
}

fs::path outputPath(const std::string& name) {
    const fs::path dir = fs::path(LUMIVANE_TEST_OUTPUT_DIR) / "snapshot";
    fs::create_directories(dir);
    fs::remove(dir / name);
    return dir / name;
}

TEST(SnapshotTool, WritesTheFrameTheProgramDrawsAtEachScale) {
    // 640x480 scene units at one pixel each, and at 1.5 as on a 150 % display: 960x720 pixels.
    for (const auto& [scale, scaleText] : {std::pair{1.0, "1"}, {1.5, "1.5"}}) {
        SCOPED_TRACE(scaleText);
        const fs::path file = outputPath("hovered.png");
        const ProcessResult result =
            snapshot({"--output", file.string(), "--width", "640", "--height", "480", "--scale", scaleText, "--time",
                      "1.5", "--hover", "--press", "--color", "0.9,0.35,0.5"});
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
        cairo_surface_t* written = cairo_image_surface_create_from_png(file.c_str());
        ASSERT_EQ(cairo_surface_status(written), CAIRO_STATUS_SUCCESS);

        const int w = static_cast<int>(640 * scale), h = static_cast<int>(480 * scale);
        Canvas expected(w, h);
        CircleButton button{.r = 0.9, .g = 0.35, .b = 0.5, .hovered = true, .pressed = true};
        placeButton(button, 640, 480);
        drawFrame(expected.cr(), {640, 480, scale, 1.5f, button});
        cairo_surface_flush(expected.surface());
        ASSERT_EQ(cairo_image_surface_get_width(written), w);
        ASSERT_EQ(cairo_image_surface_get_height(written), h);
        long differing = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(written) +
                                                                y * cairo_image_surface_get_stride(written));
            for (int x = 0; x < w; ++x) {
                differing += row[x] != expected.argb(x, y);
            }
        }
        cairo_surface_destroy(written);
        EXPECT_EQ(differing, 0);
    }
}

TEST(SnapshotTool, HelpPrintsTheUsage) {
    const ProcessResult result = snapshot({"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput.rfind("Usage: lumivane-snapshot --output FILE.png", 0), 0u);
}

TEST(SnapshotTool, RefusesBadInputWithOneLineAndNoFile) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;  // the output path is added in front
    } cases[] = {
        {"unknown option", {"--frobnicate"}},
        {"missing value", {"--width"}},
        {"not a number", {"--width", "wide"}},
        {"trailing junk", {"--height", "600px"}},
        {"fractional size", {"--width", "80.5"}},
        {"zero size", {"--width", "0"}},
        {"negative size", {"--height", "-5"}},
        {"too large", {"--width", "16385"}},
        {"infinite time", {"--time", "inf"}},
        {"not-a-number time", {"--time", "nan"}},
        {"time beyond float", {"--time", "1e39"}},
        {"channel above 1", {"--color", "0.5,1.5,0.5"}},
        {"channel below 0", {"--color", "-0.1,0.5,0.5"}},
        {"two channels", {"--color", "0.5,0.5"}},
        {"four channels", {"--color", "0.5,0.5,0.5,0.5"}},
        {"empty channel", {"--color", "0.5,,0.5"}},
        {"zero scale", {"--scale", "0"}},
        {"negative scale", {"--scale", "-2"}},
        {"scale above 8", {"--scale", "8.5"}},
        {"scale with a unit", {"--scale", "2x"}},
        {"scaled image too large", {"--width", "10000", "--scale", "2"}},
        {"scaled image under a pixel", {"--width", "1", "--scale", "0.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = outputPath("refused.png");
        std::vector<std::string> arguments{"--output", file.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult result = snapshot(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardError.find("lumivane-snapshot: "), 0u);
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
            << result.standardError;
        EXPECT_FALSE(fs::exists(file));
    }
    for (const auto& arguments : {std::vector<std::string>{}, {"--output", "/nonexistent-dir/frame.png"}}) {
        const ProcessResult result = snapshot(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
            << result.standardError;
    }
}

}  // namespace
