#pragma once
// The main window's place and size as the settings file keeps them, and how a stored place
// is made to fit the screens that are present.
//
// Left and Top are the outer (frame) top-left corner; Width and Height are the client area,
// all in device-independent pixels, so the design size (817 x 749) means the same under any
// window manager and any scale factor, and a start-close-start never changes the window.

#include <vector>

namespace app {

struct WindowPlace {
    long left = 0;
    long top = 0;
    long width = 0;
    long height = 0;
    bool operator==(const WindowPlace&) const = default;
};

struct ScreenArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct WindowSize {
    int width = 0;
    int height = 0;
};

// What the window system adds around the client area (title bar, borders), in the same pixels.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct FittedPlace {
    // Where the window goes on these screens.
    WindowPlace place;
    // Whether the stored values can stand as they are (worth writing back unchanged when the
    // operator leaves the window where it was put): a size of at least the minimum and place
    // and size within the range any window system takes. A place that only lies off the
    // screens present now (a monitor unplugged, another scale factor) is still usable.
    bool storedUsable = false;
    // Whether the width or the height is the design value because none usable was stored (a
    // first start): such a size is then fitted to the screen by fitDesignSize.
    bool designSize = false;
};

// Fits `stored` to `screens` (available areas, the primary one first):
// - a width or height of zero or less, or beyond what any window system takes, takes the
//   design value; one below the minimum takes the minimum; a window larger than the screens
//   keeps its size (its top-left part, with the entry panel, is what must be in view);
// - a window whose top strip (title bar and entry panel) is not on any screen, at least
//   200 pixels of it (or its whole width) and its full height, is moved onto the nearest
//   screen, as far into it as its size allows.
// A stored place that is already in view on a present screen comes back exactly.
FittedPlace fitWindowPlace(const WindowPlace& stored, const std::vector<ScreenArea>& screens,
                           WindowSize minimum, WindowSize design);

// The size of a window that opens with its design size, made to fit the available area of the
// screen it opens on (the one holding its top-left corner, else the nearest): a width or height
// that with `frame` would reach past the area's right or bottom edge is shrunk so that the frame
// ends there, never below `minimum` (the entry panel stays whole). The place stays as it is, also
// when even the minimum does not fit there. A size that fits comes back exactly.
WindowPlace fitDesignSize(const WindowPlace& place, const std::vector<ScreenArea>& screens,
                          WindowSize minimum, FrameMargins frame);

} // namespace app
