/*
 * Draws the platform's own edges, fills, focus marks and labels: each drawing call looks up the
 * device context behind its handle, converts colours to framebuffer pixels and leaves the painting
 * to the shared pixel and text painters. A handle with no device context draws nothing. Drawing
 * and measuring a label strip its '&' marks the same way, so both work on the same shown text.
 */
#include "platform/gdi/draw.h"
#include "platform/gdi/textlog.h"

#include <string>

#include "platform/gdi/paint.h"

namespace emu::gdi {

namespace {
// Removes the '&' marks of a menu or button label; underline gets the index, in the shown text,
// of the character to underline (-1 for none).
std::string StripMnemonics(std::string_view text, int& underline)
{
    std::string shown;
    underline = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        // A last '&' with nothing after it stays as text. "&File && E&xit" gives "File & Exit"
        // with underline 0, as only the first mark counts.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && underline < 0) underline = static_cast<int>(shown.size());
        }
        shown.push_back(text[i]);
    }
    return shown;
}
}  // namespace

void FillRectColor(HDC handle, const Rect& r, COLORREF color)
{
    if (const DeviceContext* dc = FindGdi<DeviceContext>(handle)) FillPixels(*dc, r, ToPixel(color));
}

void InvertRectArea(HDC handle, const Rect& r)
{
    if (const DeviceContext* dc = FindGdi<DeviceContext>(handle)) {
        // The mask keeps the unused top byte zero, so a second inversion restores the pixel
        // exactly.
        TransformPixels(*dc, r, [](uint32_t p) { return ~p & 0x00FFFFFFu; });
    }
}

void FrameRectColor(HDC handle, const Rect& r, COLORREF color, int thickness)
{
    if (const DeviceContext* dc = FindGdi<DeviceContext>(handle)) FramePixels(*dc, r, ToPixel(color), thickness);
}

void Draw3DEdge(HDC handle, const Rect& r, COLORREF light, COLORREF shadow, int depth)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc) return;
    const uint32_t lightPixel = ToPixel(light), shadowPixel = ToPixel(shadow);
    for (int i = 0; i < depth; ++i) {
        const Rect e{r.left + i, r.top + i, r.right - i, r.bottom - i};
        // Each ring lies one pixel further in, so a 4 by 4 rectangle has room for two at most.
        if (e.empty()) break;
        // In a ring at least two pixels each way the strips do not overlap: shadow gets the
        // top-right and both bottom corners, light only the top-left.
        FillPixels(*dc, {e.left, e.top, e.right - 1, e.top + 1}, lightPixel);        // top
        FillPixels(*dc, {e.left, e.top + 1, e.left + 1, e.bottom - 1}, lightPixel);  // left
        FillPixels(*dc, {e.left, e.bottom - 1, e.right, e.bottom}, shadowPixel);     // bottom
        FillPixels(*dc, {e.right - 1, e.top, e.right, e.bottom - 1}, shadowPixel);   // right
    }
}

void DrawFocusDots(HDC handle, const Rect& r)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc || r.empty()) return;
    auto dot = [&](int x, int y) {
        if ((x + y) % 2 == 0) TransformPixels(*dc, {x, y, x + 1, y + 1}, [](uint32_t p) { return ~p & 0x00FFFFFFu; });
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one pixel high, a second pass over the same row would undo the first.
        if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
    }
    // The rows above already did the corners; inverting them again here would erase them.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left) dot(r.right - 1, y);
    }
}

int DrawTextLine(HDC handle, int x, int y, std::string_view text, COLORREF color, bool mnemonics)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc) return 0;
    int underline = -1;
    const std::string shown = mnemonics ? StripMnemonics(text, underline) : std::string(text);
    LogText(handle, x, y, shown);
    return PaintText(*dc, x, y, SelectedFont(handle), shown.data(), static_cast<int>(shown.size()), ToPixel(color),
                     false, 0, underline);
}

int TextLineWidth(HDC handle, std::string_view text, bool mnemonics)
{
    int underline = -1;
    const std::string shown = mnemonics ? StripMnemonics(text, underline) : std::string(text);
    return TextWidth(SelectedFont(handle), shown);
}

int DrawDisabledText(HDC handle, int x, int y, std::string_view text, COLORREF gray, COLORREF light, bool mnemonics)
{
    // The light copy goes first so that the grey text covers it where they overlap.
    if (light != gray) DrawTextLine(handle, x + 1, y + 1, text, light, mnemonics);
    return DrawTextLine(handle, x, y, text, gray, mnemonics);
}

}  // namespace emu::gdi
