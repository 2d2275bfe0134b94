// The Windows test programs' entry point: GoogleTest's, plus a teardown of Cairo's process-wide caches after
// the last test. Windows' Cairo draws text through GDI and has no fontconfig to tear down.
#include <cairo.h>
#include <gtest/gtest.h>

namespace {

class LibraryCaches : public testing::Environment {
public:
    void TearDown() override { cairo_debug_reset_static_data(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new LibraryCaches);
    return RUN_ALL_TESTS();
}
