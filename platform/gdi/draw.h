// Drawing helpers for the platform's own look (buttons, menus, captions, focus and selection),
// in a device context's logical coordinates and clipped like every GDI call. USER uses them;
// programs reach only the Win16 calls.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gdi/font.h"
#include "platform/gdi/geometry/region.h"
#include "platform/win16/types.h"

namespace emu::gdi {

// COLORREF (0x00BBGGRR) to a framebuffer pixel (0x00RRGGBB) and back.
constexpr uint32_t ToPixel(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
constexpr COLORREF ToColorRef(uint32_t pixel)
{
    return ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

// The font selected into a device context (the system font when the handle is bad).
const FontData& SelectedFont(HDC dc);
int TextWidth(const FontData& font, std::string_view text);

void FillRectColor(HDC dc, const Rect& r, COLORREF color);
void InvertRectArea(HDC dc, const Rect& r);
// An outline thickness pixels wide, inside r.
void FrameRectColor(HDC dc, const Rect& r, COLORREF color, int thickness = 1);
// A raised edge (light top and left, shadow bottom and right), depth pixels wide, inside r;
// swap the colours for a sunken one.
void Draw3DEdge(HDC dc, const Rect& r, COLORREF light, COLORREF shadow, int depth = 1);
// A dotted outline drawn by inverting every other pixel, so drawing it twice removes it.
void DrawFocusDots(HDC dc, const Rect& r);

// Text with its top-left at x, y in the selected font, drawn transparent in the given colour.
// With mnemonics, '&' is not shown and underlines the character after it ("&&" shows one '&').
// Returns the width drawn.
int DrawTextLine(HDC dc, int x, int y, std::string_view text, COLORREF color, bool mnemonics);
// Width of such a line, without the '&' marks when mnemonics are on.
int TextLineWidth(HDC dc, std::string_view text, bool mnemonics);
// Disabled text as the system shows it: the grey colour, with a light copy one pixel down and
// right underneath when light is not the same colour (pass gray for both for plain grey text).
int DrawDisabledText(HDC dc, int x, int y, std::string_view text, COLORREF gray, COLORREF light, bool mnemonics);

}  // namespace emu::gdi
