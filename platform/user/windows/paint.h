// Painting inside USER: visible regions, invalid areas and the next window to paint.
#pragma once

#include "platform/user/windows/window.h"
#include "platform/win16.h"

namespace emu::user {

// The screen pixels a window may draw on: its client or whole area cut to its ancestors' client
// areas, less the windows above it and, with `clipChildren`, less its visible children.
Region VisibleRegion(HWND hwnd, bool clientOnly, bool clipChildren);
// Marks a screen area for repainting in every window (and the desktop) that shows part of it.
void InvalidateScreen(const Region& area, HWND except = 0);
// Marks a whole window (and, with `children`, every descendant) for repaint, frame included.
void InvalidateWholeWindow(HWND hwnd, bool children);
// The next window of the task (the desktop counts for every task) that waits for WM_PAINT, in
// tree order; sends WM_NCPAINT to windows that only need their frame redrawn. 0 when none.
HWND NextWindowToPaint(HINSTANCE task, HWND filter);
void PaintFrameNow(HWND hwnd);
// A DC over the window's frame only (whole window less its client area), released with
// ReleaseDC.
HDC GetFrameDC(HWND hwnd);

}  // namespace emu::user
