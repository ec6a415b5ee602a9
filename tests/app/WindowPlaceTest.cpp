#include "app/WindowPlace.h"

#include <gtest/gtest.h>

#include <ostream>

namespace app {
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
        {"design size on a half-scale screen", {25, 25, 817, 749}, halfScale, {25, 25, 817, 749}, true},
        {"off a half-scale screen", {700, 600, 817, 749}, halfScale, {0, 0, 817, 749}, true},
        {"no screen known", {-30000, 25, 0, 0}, none, {-16000, 25, 817, 749}, false},
    };
    for (const Case& c : cases) {
        const app::FittedPlace got = app::fitWindowPlace(c.stored, c.screens, {817, 200}, {817, 749});
        EXPECT_EQ(got.place, c.expected) << c.name;
        EXPECT_EQ(got.storedUsable, c.usable) << c.name;
    }
}
