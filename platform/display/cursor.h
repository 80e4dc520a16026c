// The mouse cursor: the built-in arrow, drawn by the display over the framebuffer at the mouse
// position (never into the framebuffer, so pictures of windows stay clean).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/display/framebuffer.h"

namespace emu::display {

struct CursorImage {
    int width;
    int height;
    int hotX;  // the pixel that points
    int hotY;
    // One row per string: 'X' black, '.' white, ' ' transparent.
    const std::string_view* rows;
};

const CursorImage& ArrowCursor();
// The arrow's pixels row by row with alpha: 0xFF000000 black, 0xFFFFFFFF white, 0 transparent
// (the same bytes whether a display reads them as ARGB or as RGBA words).
std::vector<uint32_t> ArrowCursorPixels();

struct CursorPoint {
    int x = 0;
    int y = 0;
};
// Where the mouse is on the screen (the desktop window keeps it up to date; USER may move it).
CursorPoint CursorPosition();
void SetCursorPosition(int x, int y);
bool CursorVisible();
void SetCursorVisible(bool visible);

// Draws the arrow into a picture with its hot spot at x, y (for screenshots with the cursor).
void DrawCursor(Framebuffer& picture, int x, int y);

}  // namespace emu::display
