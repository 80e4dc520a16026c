// Scroll bars inside USER: the geometry and drawing that a window's own bars (in its non-client
// area) and the "ScrollBar" control share, and the tracking loop of a press on either.
#pragma once

#include "platform/user/windows/window.h"

namespace emu::user {

// The parts of a bar, from its top (or left) end.
enum class ScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Where the parts of a bar lie, along its length (0 at its top or left end).
struct BarGeometry {
    Rect bar;
    bool vertical = true;
    int arrow = 0;        // the length of each arrow box
    int thumbStart = 0;   // the thumb's first pixel along the bar
    int thumbLength = 0;  // 0: no thumb (empty range, or no room)
    int travel = 0;       // how far the thumb's start moves from the range's minimum to its maximum

    int length() const { return vertical ? bar.height() : bar.width(); }
    // A point's distance from the bar's start, along the bar.
    int along(int x, int y) const { return vertical ? y - bar.top : x - bar.left; }
};

// `trackPos` puts the thumb at another position than the state's (while it is dragged).
BarGeometry MeasureBar(const Rect& bar, bool vertical, const ScrollBarState& state, int trackPos);
ScrollPart PartAt(const BarGeometry& g, int x, int y);
// The position a thumb dragged so that it starts at `thumbStart` stands for.
int PositionAt(const BarGeometry& g, const ScrollBarState& state, int thumbStart);
// Draws the bar into `dc` (coordinates of `g.bar`); `pressed` shows that part held down.
void DrawBar(HDC dc, const BarGeometry& g, ScrollPart pressed, bool enabled);

// The "ScrollBar" class.
LRESULT ScrollBarWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool IsScrollBarControl(HWND hwnd);
// The control's range and position (a window's own bars keep theirs in the window record).
ScrollBarState* ControlState(HWND hwnd);

// A press of the left button on a bar (SB_HORZ, SB_VERT or SB_CTL) at a screen point: the
// modal loop until the button goes up, sending WM_HSCROLL or WM_VSCROLL as the part pressed asks.
void TrackScrollBar(HWND hwnd, int bar, POINT screenPoint);

// Redraws a bar at once (a window's own bar in its frame, or the control).
void RedrawScrollBar(HWND hwnd, int bar);

}  // namespace emu::user
