// Where windows are and whether they show, inside USER: placement, the minimised, maximised and
// restored states, z-order, and the modal loop that moves and sizes a window.
#pragma once

#include "platform/user/windows/window.h"
#include "platform/win16.h"

namespace emu::user {

// ---- Placement (position.cpp) ----------------------------------------------------------------------

// Moves and sizes a window (parent client coordinates), asks it for its client area, repaints
// what changed on screen and sends WM_MOVE / WM_SIZE as needed.
// `sizeType` >= 0 forces WM_SIZE with that type even when the client size stays.
void PlaceWindow(HWND hwnd, const Rect& rect, bool redraw, int sizeType = -1);
// The minimum and maximum sizes the window accepts, asked through WM_GETMINMAXINFO.
void QueryMinMax(HWND hwnd, POINT& maxSize, POINT& maxPos, POINT& minTrack, POINT& maxTrack);
// Recomputes the client area through WM_NCCALCSIZE (the menu bar changed, the style changed).
void RecalcFrame(HWND hwnd);
// The frame changed (the menu bar, the scroll bars): recomputes the client area; when it changed
// the window is repainted and gets WM_SIZE, otherwise its frame is redrawn: all of it, or only
// `part` (screen coordinates) when the caller knows that nothing else of it changed.
void FrameChanged(HWND hwnd, const Region* part = nullptr);
void ShowMinimized(HWND hwnd, bool activate);
void ShowMaximized(HWND hwnd, bool activate);
void ShowRestored(HWND hwnd, bool activate);
void SetVisible(HWND hwnd, bool visible);
void RaiseToTop(HWND hwnd);

// ---- Moving and sizing (movesize.cpp) --------------------------------------------------------------

// The modal loop of SC_MOVE / SC_SIZE; `hit` is the HT code grabbed, or 0 when started from
// the keyboard.
void TrackMoveSize(HWND hwnd, WORD command, int hit, POINT start);

}  // namespace emu::user
