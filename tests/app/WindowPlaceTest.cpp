/*
 * Checks how a stored window place is fitted to the present screens and how the design size is
 * shrunk to the screen it opens on, through fitWindowPlace and fitDesignSize. Every case passes
 * the minimum {817, 200} and design size {817, 749}. The first table checks the fitted place and
 * whether the stored place counted as usable. The second checks that only a missing or impossible
 * size falls back to the design size. The third checks that the design size shrinks by the room
 * that top, frame margins and screen leave.
 */
#include "app/WindowPlace.h"

#include <gtest/gtest.h>

#include <ostream>

namespace app {
// Lets googletest print a WindowPlace as {left, top, width, height} when an EXPECT_EQ on places
// fails.
void PrintTo(const WindowPlace& p, std::ostream* os)
{
    *os << "{" << p.left << ", " << p.top << ", " << p.width << ", " << p.height << "}";
}
} // namespace app

TEST(WindowPlace, StoredPlaceFitsThePresentScreens)
{
    using app::ScreenArea;
    using app::WindowPlace;
    const std::vector<ScreenArea> one{{0, 0, 1280, 1024}};
    const std::vector<ScreenArea> two{{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    const std::vector<ScreenArea> halfScale{{0, 0, 640, 512}}; // 1280 x 1024 at scale 2
    const std::vector<ScreenArea> none;
    struct Case {
        const char* name;
        WindowPlace stored;
        // A reference, so each case shares one of the vectors above, which live until the loop
        // ends.
        const std::vector<ScreenArea>& screens;
        WindowPlace expected;
        bool usable;
    } cases[] = {
        {"design place comes back", {25, 25, 817, 749}, one, {25, 25, 817, 749}, true},
        {"larger window in view", {100, 50, 1100, 900}, one, {100, 50, 1100, 900}, true},
        {"partly past the right edge", {900, 100, 817, 749}, one, {900, 100, 817, 749}, true},
        {"partly past the left edge", {-150, 100, 817, 749}, one, {-150, 100, 817, 749}, true},
        {"zero width", {25, 25, 0, 749}, one, {25, 25, 817, 749}, false},
        {"negative width and height", {25, 25, -817, -1}, one, {25, 25, 817, 749}, false},
        {"below the minimum", {25, 25, 300, 100}, one, {25, 25, 817, 200}, false},
        {"far left of every screen", {-30000, 25, 817, 749}, one, {0, 25, 817, 749}, false},
        {"above the screen", {25, -5000, 817, 749}, one, {25, 0, 817, 749}, true},
        {"title bar just above the top", {25, -10, 817, 749}, one, {25, 0, 817, 749}, true},
        {"only the frame below the bottom", {25, 1000, 817, 749}, one, {25, 275, 817, 749}, true},
        {"on a second screen", {1400, 100, 817, 749}, two, {1400, 100, 817, 749}, true},
        {"second screen gone", {1400, 100, 817, 749}, one, {463, 100, 817, 749}, true},
        {"beyond the second screen", {5000, 300, 817, 749}, two, {2383, 300, 817, 749}, true},
        {"bigger than every screen", {0, 0, 5000, 4000}, one, {0, 0, 5000, 4000}, true},
        {"beyond any window system", {25, 25, 100000, 749}, one, {25, 25, 817, 749}, false},
        {"design size on a half-scale screen",
         {25, 25, 817, 749},
         halfScale,
         {25, 25, 817, 749},
         true},
        {"off a half-scale screen", {700, 600, 817, 749}, halfScale, {0, 0, 817, 749}, true},
        {"no screen known", {-30000, 25, 0, 0}, none, {-16000, 25, 817, 749}, false},
    };
    // The expected places follow from the screens, for example a top of 1000 with height 749 on a
    // 1024-high screen comes back as 1024 - 749 = 275, and a left of 5000 beyond two screens 3200
    // wide comes back as 3200 - 817 = 2383.
    for (const Case& c : cases) {
        const app::FittedPlace got =
            app::fitWindowPlace(c.stored, c.screens, {817, 200}, {817, 749});
        EXPECT_EQ(got.place, c.expected) << c.name;
        EXPECT_EQ(got.storedUsable, c.usable) << c.name;
    }
}

// A stored size below the minimum is still the stored size; only zero, negative or impossibly
// large sizes give designSize.
TEST(WindowPlace, OnlyASizeThatWasNotStoredIsTheDesignSize)
{
    const std::vector<app::ScreenArea> one{{0, 0, 1280, 1024}};
    struct Case {
        const char* name;
        app::WindowPlace stored;
        bool designSize;
    } cases[] = {
        {"stored design size", {25, 25, 817, 749}, false},
        {"stored small size", {25, 25, 300, 100}, false},
        {"no width", {25, 25, 0, 749}, true},
        {"no height", {25, 25, 817, 0}, true},
        {"negative", {25, 25, -817, -749}, true},
        {"beyond any window system", {25, 25, 817, 100000}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::fitWindowPlace(c.stored, one, {817, 200}, {817, 749}).designSize,
                  c.designSize)
            << c.name;
}

TEST(WindowPlace, DesignSizeShrinksToTheScreenItOpensOn)
{
    using app::ScreenArea;
    using app::WindowPlace;
    const std::vector<ScreenArea> large{{0, 0, 1280, 1024}};
    const std::vector<ScreenArea> laptop{{0, 0, 1366, 768}};
    const std::vector<ScreenArea> withPanel{{0, 0, 1366, 740}}; // a panel along the bottom
    const std::vector<ScreenArea> narrow{{0, 0, 800, 600}};
    const std::vector<ScreenArea> low{{0, 0, 1024, 240}};
    const std::vector<ScreenArea> twoSmall{{0, 0, 1366, 768}, {1366, 0, 1024, 600}};
    const std::vector<ScreenArea> justTallEnough{{0, 0, 1366, 802}}; // 25 + 24 + 749 + 4
    const std::vector<ScreenArea> onePixelShort{{0, 0, 1366, 801}};
    const std::vector<ScreenArea> none;
    // The 24 and 4 of this frame sum with the top of 25 and the height of 749 to the 802 of
    // justTallEnough.
    const app::FrameMargins frame{4, 24, 4, 4};
    const WindowPlace first{25, 25, 817, 749};
    struct Case {
        const char* name;
        WindowPlace place;
        const std::vector<ScreenArea>& screens;
        app::FrameMargins frame;
        WindowPlace expected;
    } cases[] = {
        {"fits a large screen", first, large, frame, first},
        {"exactly fits", first, justTallEnough, frame, first},
        {"one pixel too low", first, onePixelShort, frame, {25, 25, 817, 748}},
        {"taller than a laptop screen", first, laptop, frame, {25, 25, 817, 715}},
        {"frame not known yet", first, laptop, {}, {25, 25, 817, 743}},
        {"a panel takes the bottom", first, withPanel, frame, {25, 25, 817, 687}},
        {"narrower than the entry panel", first, narrow, frame, {25, 25, 817, 547}},
        {"lower than the minimum", first, low, frame, {25, 25, 817, 200}},
        {"on a smaller second screen", {1400, 25, 817, 749}, twoSmall, frame, {1400, 25, 817, 547}},
        {"no screen known", first, none, frame, first},
    };
    // A laptop height of 768 leaves 768 - 25 - 24 - 4 = 715; an empty frame leaves 768 - 25 = 743;
    // a 240-high screen would leave 187, so the minimum height of 200 holds.
    for (const Case& c : cases)
        EXPECT_EQ(app::fitDesignSize(c.place, c.screens, {817, 200}, c.frame), c.expected)
            << c.name;
}
