// The test programs' entry point: GoogleTest's, plus a teardown of Cairo's and fontconfig's process-wide
// caches after the last test, so the leak checker of the sanitizer build sees only real leaks.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class LibraryCaches : public testing::Environment {
public:
    void TearDown() override {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new LibraryCaches);
    return RUN_ALL_TESTS();
}
