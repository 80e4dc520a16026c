// Where the host windows go and how a picture sits in its window: plain arithmetic on sizes and
// rectangles, with no window system behind it, so that every front end (the SDL2 desktop, a
// browser page) places and scales alike and tests can check it for any screen.
#pragma once

#include <span>

#include "platform/gdi/geometry/region.h"

namespace emu::display {

struct PictureSize {
    int width = 0;
    int height = 0;
};

// What the host's window manager adds around a window's client area (title bar, borders).
struct WindowFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The two host windows: the desktop and the monochrome screen. Rectangles are client areas in the
// host's screen coordinates, each a whole-number scale of its picture.
struct HostWindowPlacement {
    gdi::Rect desktop;
    int desktopScale = 1;
    gdi::Rect mono;
    int monoScale = 1;
    // No screen has room for both apart: the monochrome window lies partly under the desktop's,
    // which the host keeps on top.
    bool overlapping = false;
};

// Places the desktop window and the monochrome window so that neither covers the other.
// `screens` are the usable areas of the host's screens, the primary one first (an empty list is
// taken as one screen the desktop's size). The desktop goes on the primary screen at the largest
// scale (or `askedScale`, when it is not 0) at which the monochrome window still finds room beside
// it, below it or on another screen, at the desktop's scale or, failing that, a smaller one.
// Where nothing fits, the desktop takes the top-left corner and the monochrome window the
// bottom-right one at scale 1. A monochrome picture of no size means there is no such window: the
// desktop is centred alone.
HostWindowPlacement PlaceHostWindows(std::span<const gdi::Rect> screens, PictureSize desktop, PictureSize mono,
                                     const WindowFrame& frame, int askedScale = 0);

// Where a picture is shown inside a window of the given size: the largest whole-number scale at
// which it fits (at least 1), centred, with bars around it.
struct Viewport {
    gdi::Rect area;  // in the window's coordinates; may stick out when the window is too small
    int scale = 1;
};
Viewport FitPicture(PictureSize window, PictureSize picture);

// A point in the window's coordinates as a pixel of the picture: clamped to the picture, as a
// screen's pointer never leaves the screen; `inside` is false over the bars.
struct PicturePoint {
    int x = 0;
    int y = 0;
    bool inside = false;
};
PicturePoint WindowToPicture(const Viewport& viewport, int x, int y);

}  // namespace emu::display
