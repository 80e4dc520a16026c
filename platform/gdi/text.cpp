// Text: drawing in the bitmap fonts, extents and metrics.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/textlog.h"
#include "platform/win16/gdi.h"

namespace emu::gdi {

namespace {
const FontGlyph& GlyphOf(const FontData& font, unsigned char c)
{
    return font.glyphs[c < font.firstChar ? font.defaultChar : c];
}

// The two colours of a text line, and for opaque text every pattern of four pixels, so that a
// glyph row is drawn four pixels at a time.
class GlyphInk {
public:
    GlyphInk(uint32_t textPixel, bool opaque, uint32_t bkPixel) : text_(textPixel), bk_(bkPixel), opaque_(opaque)
    {
        if (opaque_) {
            for (uint32_t bits = 0; bits < 16; ++bits) {
                for (uint32_t i = 0; i < 4; ++i) quads_[bits][i] = (bits >> i & 1u) ? text_ : bk_;
            }
        }
    }

    // Draws n pixels (at most 32) from out on: bit i of bits is pixel i, set for the text's
    // colour; clear pixels take the background when opaque and are left alone otherwise.
    void row(uint32_t* out, int n, uint32_t bits) const
    {
        if (!opaque_) {
            if (n < 32) bits &= (1u << n) - 1u;
            for (; bits != 0; bits &= bits - 1u) out[std::countr_zero(bits)] = text_;
            return;
        }
        if (n == 8) {  // a whole cell of the fixed fonts, the most common row
            std::memcpy(out, quads_[bits & 15u], sizeof quads_[0]);
            std::memcpy(out + 4, quads_[bits >> 4 & 15u], sizeof quads_[0]);
            return;
        }
        int i = 0;
        for (; i + 4 <= n; i += 4, bits >>= 4) std::memcpy(out + i, quads_[bits & 15u], sizeof quads_[0]);
        for (; i < n; ++i, bits >>= 1) out[i] = (bits & 1u) ? text_ : bk_;
    }

private:
    uint32_t text_;
    uint32_t bk_;
    bool opaque_;
    uint32_t quads_[16][4] = {};
};
}  // namespace

// Falls back to the System face when the handle is no device context or its font cannot be found,
// so the result is a usable font either way. Callers that must refuse a bad handle have to test it
// themselves.
const FontData& SelectedFont(HDC handle)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    const FontObject* font = dc ? FindGdi<FontObject>(dc->font) : nullptr;
    return FontDataFor(font ? font->face : FontFace::System);
}

int TextWidth(const FontData& font, std::string_view text)
{
    int width = 0;
    // The cast keeps codes from 0x80 up positive; where char is signed they would otherwise turn
    // negative.
    for (char c : text) width += GlyphOf(font, static_cast<unsigned char>(c)).advance;
    return width;
}

int PaintText(const DeviceContext& dc, int x, int y, const FontData& font, const char* text, int length,
              uint32_t textPixel, bool opaque, uint32_t bkPixel, int underline)
{
    const int width = TextWidth(font, std::string_view(text, static_cast<size_t>(length)));
    const Rect box{x, y, x + width, y + font.height};
    display::Framebuffer& screen = display::Screen();
    ForEachDrawablePiece(dc, box, [&](const Rect& piece) {
        const GlyphInk ink(textPixel, opaque, bkPixel);
        // piece is in screen coordinates; walk the characters that reach into it.
        int cellLeft = x + dc.originX;
        const int cellTop = y + dc.originY;
        for (int i = 0; i < length && cellLeft < piece.right; ++i) {
            const FontGlyph& glyph = GlyphOf(font, static_cast<unsigned char>(text[i]));
            const int cellRight = cellLeft + glyph.advance;
            if (cellRight > piece.left) {
                const int x0 = std::max(cellLeft, piece.left);
                const int x1 = std::min(cellRight, piece.right);
                const int y0 = std::max(cellTop, piece.top);
                const int y1 = std::min(cellTop + font.height, piece.bottom);
                const int skip = x0 - cellLeft;  // the glyph's columns left of the piece
                // The underline sits on the first row below the baseline.
                const int underlined = i == underline ? cellTop + std::min<int>(font.ascent, font.height - 1) : -1;
                const uint32_t* bits = font.rows + glyph.firstRow + (y0 - cellTop);  // the cell's row at y0
                for (int py = y0; py < y1; ++py, ++bits) {
                    const uint32_t row = py == underlined ? ~0u : *bits;
                    ink.row(screen.row(py) + x0, x1 - x0, skip < 32 ? row >> skip : 0u);
                }
            }
            cellLeft = cellRight;
        }
    });
    return width;
}

}  // namespace emu::gdi

using namespace emu::gdi;

BOOL TextOut(HDC handle, int16_t x, int16_t y, LPCSTR text, int16_t length)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    // A null text is accepted only with length 0, which draws nothing and still succeeds.
    if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
    const FontData& font = SelectedFont(handle);
    PaintText(*dc, x, y, font, text, length, ToPixel(dc->textColor), dc->bkMode == OPAQUE, ToPixel(dc->bkColor));
    LogText(handle, x, y, std::string_view(text, static_cast<size_t>(length)));
    return TRUE;
}

DWORD GetTextExtent(HDC handle, LPCSTR text, int16_t length)
{
    if (!FindGdi<DeviceContext>(handle) || length < 0 || (length > 0 && !text)) return 0;
    const FontData& font = SelectedFont(handle);
    const int width = TextWidth(font, std::string_view(text, static_cast<size_t>(length)));
    // The width has only the low word. Without the cap a width of 65540 would wrap round to 4;
    // with it the caller gets 65535.
    return static_cast<DWORD>(MAKELONG(std::min(width, 0xFFFF), font.height));
}

BOOL GetTextMetrics(HDC handle, LPTEXTMETRIC metrics)
{
    if (!FindGdi<DeviceContext>(handle) || !metrics) return FALSE;
    const FontData& font = SelectedFont(handle);
    // Starts zeroed, so the fields that are not filled in below reach the caller as 0.
    TEXTMETRIC tm{};
    tm.tmHeight = font.height;
    tm.tmAscent = font.ascent;
    tm.tmDescent = font.descent;
    tm.tmInternalLeading = font.internalLeading;
    tm.tmExternalLeading = font.externalLeading;
    tm.tmAveCharWidth = font.aveCharWidth;
    tm.tmMaxCharWidth = font.maxCharWidth;
    tm.tmWeight = font.weight;
    tm.tmFirstChar = font.firstChar;
    tm.tmLastChar = font.lastChar;
    tm.tmDefaultChar = font.defaultChar;
    tm.tmBreakChar = font.breakChar;
    tm.tmPitchAndFamily = font.pitchAndFamily;
    tm.tmCharSet = font.charSet;
    tm.tmDigitizedAspectX = 96;  // the display's resolution in dots per inch
    tm.tmDigitizedAspectY = 96;
    std::memcpy(metrics, &tm, sizeof tm);
    return TRUE;
}
