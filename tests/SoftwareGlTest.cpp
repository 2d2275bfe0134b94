// The renderer the program draws with where OpenGL runs on the processor: which GL_RENDERER strings name a
// software rasteriser, and the real program under X11 on Mesa's software GL, which takes SDL's software
// renderer unless the user keeps GL.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "harness/XSession.h"
#include "platform/SoftwareGl.h"

namespace {

TEST(SoftwareRasteriser, GlRendererStringsOfSoftwareRasterisersAreKnownAndThoseOfGpusAreNot) {
    const struct {
        const char* glRenderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"LLVMPIPE (LLVM 19.1.7, 128 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"SWR (LLVM 11.0.1, 256 bits)", true},
        {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
        {"virgl (LLVMPIPE (LLVM 15.0.6, 256 bits))", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"GDI Generic", true},
        {"Apple Software Renderer", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
        // A GPU driver built with LLVM names LLVM, never llvmpipe.
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"zink Vulkan 1.3(NVIDIA GeForce RTX 3060 (NVIDIA_PROPRIETARY))", false},
        {"V3D 4.2", false},
        {"Mali-G52 (Panfrost)", false},
        {"virgl", false},
        {"swraster", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesSoftwareRasteriser(c.glRenderer), c.software) << c.glRenderer;
    }
}

// SDL's GL-backed drivers leak on their own under the sanitizer (see the Makefile's test-asan): the plain
// builds run the program on GL.
#ifndef LUMIVANE_SANITIZED
TEST(SoftwareGl, OnMesasSoftwareGlTheProgramDrawsWithSoftwareUnlessTheUserKeepsGl) {
    const struct {
        const char* name;
        ChildProcess::Environment environment;
        std::vector<std::string> launcher;
        const char* line;
    } cases[] = {
        {"SDL's choice", {}, {}, "Rendering with software: OpenGL runs on the processor (llvmpipe"},
        {"SDL_RENDER_DRIVER=opengl", {{"SDL_RENDER_DRIVER", "opengl"}}, {}, "Rendering with opengl on llvmpipe"},
        {"--keep-gl", {}, {"/bin/sh", "-c", "exec \"$@\" --keep-gl", "sh"}, "Rendering with opengl on llvmpipe"},
    };
    XSession x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Mesa's software GL whatever GPU the machine has; SDL says which renderer the program took.
        ChildProcess::Environment env = {{"LIBGL_ALWAYS_SOFTWARE", "1"},
                                         {"GALLIUM_DRIVER", "llvmpipe"},
                                         {"SDL_RENDER_DRIVER", ChildProcess::unset},
                                         {"SDL_FRAMEBUFFER_ACCELERATION", ChildProcess::unset},
                                         {"SDL_LOGGING", "render=info"}};
        env.insert(env.end(), c.environment.begin(), c.environment.end());
        ProgramWindow window(x, env, c.launcher);
        ASSERT_TRUE(window.found());
        // SDL turns SIGTERM into a quit.
        window.process().sendSignal(SIGTERM);
        const ProcessResult result = window.process().wait(20000);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_NE(result.standardError.find(c.line), std::string::npos) << result.standardError;
    }
}
#endif

}  // namespace
