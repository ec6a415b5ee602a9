/*
 * Decides where the main window opens by fitting a stored or design size to the screens that are
 * present. fitWindowPlace first brings the size into range with fitExtent and bounds the corner.
 * It keeps that place when inView finds enough of the top strip on some screen, and otherwise
 * moves the corner, one axis at a time, into the screen that nearestScreen picks. fitDesignSize
 * uses the same nearestScreen and shrinks each extent with shrunkExtent, leaving the corner where
 * it is.
 */
#include "app/WindowPlace.h"

#include <algorithm>
#include <cstdlib>

namespace app {

namespace {

// Beyond this no window system takes a place or size (X11 coordinates are 16-bit).
constexpr long kLimit = 16000;
// The part of the window that must be on a screen: the title bar and the entry panel.
constexpr long kStripHeight = 100;
constexpr long kStripWidth = 200;

// For example, with minimum 600 and design 817: a stored 0 or 20000 gives 817, a stored 300 gives
// 600, and a stored 900 stays 900.
long fitExtent(long stored, long minimum, long design)
{
    if (stored <= 0 || stored > kLimit)
        return std::max(design, minimum);
    return std::max(stored, minimum);
}

bool inView(const WindowPlace& w, const ScreenArea& s)
{
    const long strip = std::min(w.height, kStripHeight);
    // This is negative when the window and the screen do not meet. With the window at left 1800
    // and width 817 on a screen spanning 0..1920, the overlap is 120, which is below 200, so the
    // window is not in view.
    const long overlap =
        std::min(w.left + w.width, long(s.left) + s.width) - std::max(w.left, long(s.left));
    return w.top >= s.top && w.top + strip <= long(s.top) + s.height
           && overlap >= std::min(w.width, kStripWidth);
}

// Squared distance from the window's top-left corner to the screen area.
long long distanceTo(const WindowPlace& w, const ScreenArea& s)
{
    // The distance is zero along an axis when the corner lies within the screen's span on that
    // axis, edges included.
    const long long dx = w.left < s.left                   ? s.left - w.left
                         : w.left > long(s.left) + s.width ? w.left - (long(s.left) + s.width)
                                                           : 0;
    const long long dy = w.top < s.top                    ? s.top - w.top
                         : w.top > long(s.top) + s.height ? w.top - (long(s.top) + s.height)
                                                          : 0;
    return dx * dx + dy * dy;
}

const ScreenArea& nearestScreen(const WindowPlace& w, const std::vector<ScreenArea>& screens)
{
    // The caller must pass a non-empty list. Because the comparison is strict, a tie keeps the
    // earlier screen, so the primary screen wins.
    const ScreenArea* nearest = &screens.front();
    for (const ScreenArea& s : screens)
        if (distanceTo(w, s) < distanceTo(w, *nearest))
            nearest = &s;
    return *nearest;
}

// One extent of a design-sized window: `start` is the frame's edge, `before` and `after` the
// frame's parts on either side of the client area.
long shrunkExtent(long start, long extent, long minimum, int before, int after, long areaStart,
                  long areaExtent)
{
    // For example, with an area from 0 to 1080, a start of 200 and frame parts of 30 and 8, the
    // room is 842. An extent of 749 stays, an extent of 900 becomes 842, and room below the
    // minimum gives the minimum.
    const long room = areaStart + areaExtent - start - before - after;
    return extent <= room ? extent : std::max(room, minimum);
}

long fitInto(long start, long extent, long areaStart, long areaExtent)
{
    // For example, a start of 2500 with extent 817 in the area 0..1920 is clamped to 1103.
    if (extent >= areaExtent)
        return areaStart;
    return std::clamp(start, areaStart, areaStart + areaExtent - extent);
}

} // namespace

FittedPlace fitWindowPlace(const WindowPlace& stored, const std::vector<ScreenArea>& screens,
                           WindowSize minimum, WindowSize design)
{
    FittedPlace fitted;
    // These checks use the raw stored values, before any fitting.
    fitted.storedUsable = stored.width >= minimum.width && stored.width <= kLimit
                          && stored.height >= minimum.height && stored.height <= kLimit
                          && std::abs(stored.left) <= kLimit && std::abs(stored.top) <= kLimit;

    WindowPlace& w = fitted.place;
    w.width = fitExtent(stored.width, minimum.width, design.width);
    w.height = fitExtent(stored.height, minimum.height, design.height);
    // A size below the minimum is raised to the minimum and does not count as a design size.
    fitted.designSize =
        stored.width <= 0 || stored.width > kLimit || stored.height <= 0 || stored.height > kLimit;
    // Bounding the corner keeps the later sums and squared distances small.
    w.left = std::clamp(stored.left, -kLimit, kLimit);
    w.top = std::clamp(stored.top, -kLimit, kLimit);
    if (screens.empty())
        return fitted;
    if (std::any_of(screens.begin(), screens.end(),
                    [&](const ScreenArea& s) { return inView(w, s); }))
        return fitted;

    const ScreenArea& nearest = nearestScreen(w, screens);
    w.left = fitInto(w.left, w.width, nearest.left, nearest.width);
    w.top = fitInto(w.top, w.height, nearest.top, nearest.height);
    return fitted;
}

WindowPlace fitDesignSize(const WindowPlace& place, const std::vector<ScreenArea>& screens,
                          WindowSize minimum, FrameMargins frame)
{
    WindowPlace w = place;
    if (screens.empty())
        return w;
    const ScreenArea& s = nearestScreen(w, screens);
    w.width =
        shrunkExtent(w.left, w.width, minimum.width, frame.left, frame.right, s.left, s.width);
    w.height =
        shrunkExtent(w.top, w.height, minimum.height, frame.top, frame.bottom, s.top, s.height);
    return w;
}

} // namespace app
