// The snapshot tool run as a process: it writes the same frame the program draws, and refuses bad input
// with one line on standard error, status 2 and no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drawing/Scene.h"
#include "support/Canvas.h"
#include "support/Process.h"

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

TEST(SnapshotTool, WritesTheFrameTheProgramDraws) {
    const fs::path file = outputPath("hovered.png");
    const ProcessResult result = snapshot({"--output", file.string(), "--width", "640", "--height", "480", "--time",
                                           "1.5", "--hover", "--press", "--color", "0.9,0.35,0.5"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    cairo_surface_t* written = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(written), CAIRO_STATUS_SUCCESS);

    Canvas expected(640, 480);
    CircleButton button{.r = 0.9, .g = 0.35, .b = 0.5, .hovered = true, .pressed = true};
    placeButton(button, 640, 480);
    drawFrame(expected.cr(), 640, 480, 1.5f, button);
    cairo_surface_flush(expected.surface());
    ASSERT_EQ(cairo_image_surface_get_width(written), 640);
    ASSERT_EQ(cairo_image_surface_get_height(written), 480);
    long differing = 0;
    for (int y = 0; y < 480; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(written) +
                                                            y * cairo_image_surface_get_stride(written));
        for (int x = 0; x < 640; ++x) {
            differing += row[x] != expected.argb(x, y);
        }
    }
    cairo_surface_destroy(written);
    EXPECT_EQ(differing, 0);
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = outputPath("refused.png");
        std::vector<std::string> arguments{"--output", file.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult result = snapshot(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardError.find("lumivane-snapshot: "), 0u);
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1) << result.standardError;
        EXPECT_FALSE(fs::exists(file));
    }
    for (const auto& arguments : {std::vector<std::string>{}, {"--output", "/nonexistent-dir/frame.png"}}) {
        const ProcessResult result = snapshot(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1) << result.standardError;
    }
}

}  // namespace
