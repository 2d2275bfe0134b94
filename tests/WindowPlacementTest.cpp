// Where the window opens: the content shrunk to fit the usable area with its decorations, and the frame's
// corner moved the least into that area, then cascaded off other instances' frames. Plain arithmetic,
// checked case by case.
#include <gtest/gtest.h>

#include <vector>

#include "app/WindowPlacement.h"

namespace {

struct FitCase {
    const char* name;
    SDL_Point wanted;
    SDL_Rect usable;
    FrameBorders borders;
    SDL_Point expected;
};

TEST(WindowPlacement, TheContentShrinksOnlyWhereItAndItsDecorationsWouldNotFit) {
    const FitCase cases[] = {
        {"fits as it is", {800, 600}, {0, 0, 1280, 1024}, {30, 8, 8, 8}, {800, 600}},
        {"exactly fits", {1000, 720}, {0, 0, 1016, 758}, {30, 8, 8, 8}, {1000, 720}},
        // 1366x768 at 125 % with a 40-pixel task bar: 800x600 is 1000x750, and the frame adds 39 + 9 rows.
        {"a laptop's height at 125 %", {1000, 750}, {0, 0, 1366, 728}, {39, 9, 9, 9}, {1000, 680}},
        {"both sides too large", {1600, 1200}, {0, 0, 1280, 1024}, {0, 0, 0, 0}, {1280, 1024}},
        {"a usable area away from the origin", {1000, 750}, {200, 100, 900, 700}, {20, 2, 2, 2}, {896, 678}},
        {"never below one pixel", {800, 600}, {0, 0, 10, 10}, {30, 8, 8, 8}, {1, 1}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SDL_Point size = fittedSize(c.wanted, c.usable, c.borders);
        EXPECT_EQ(size.x, c.expected.x);
        EXPECT_EQ(size.y, c.expected.y);
    }
}

struct PlaceCase {
    const char* name;
    SDL_Point wanted;
    SDL_Point frame;
    std::vector<SDL_Point> taken;
    SDL_Point expected;
};

TEST(WindowPlacement, TheFrameMovesIntoTheUsableAreaThenOffOtherInstancesFrames) {
    const SDL_Rect usable{0, 0, 1366, 728};
    const int step = 31;
    const PlaceCase cases[] = {
        {"inside and alone: unchanged", {183, 30}, {1018, 689}, {}, {183, 30}},
        // SDL centres the content on the display when it is larger than the usable area: the title bar
        // would be above the screen.
        {"a title bar above the screen", {179, -19}, {1018, 689}, {}, {179, 0}},
        {"past the right and bottom edges", {500, 300}, {1018, 689}, {}, {348, 39}},
        {"larger than the area: its top-left corner inside", {-50, -50}, {1500, 800}, {}, {0, 0}},
        {"another instance elsewhere", {183, 20}, {818, 627}, {{0, 0}}, {183, 20}},
        {"another instance at the very place", {183, 20}, {818, 627}, {{183, 20}}, {214, 51}},
        {"two in a cascade already", {183, 20}, {818, 627}, {{214, 51}, {183, 20}}, {245, 82}},
        {"a step past the bottom starts at the top-left", {300, 80}, {818, 627}, {{300, 80}}, {0, 0}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SDL_Point corner = placedCorner(c.wanted, c.frame, usable, c.taken, step);
        EXPECT_EQ(corner.x, c.expected.x);
        EXPECT_EQ(corner.y, c.expected.y);
    }
}

}  // namespace
