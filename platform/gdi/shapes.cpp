// Lines, rectangles, pattern fills and single pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/draw.h"
#include "platform/gdi/paint.h"
#include "platform/win16/gdi.h"

namespace emu::gdi {

namespace {

// Copies made by the library, many pixels at a time, beat a loop from this many pixels on; a
// narrower run (a frame's side) is quicker filled in place.
constexpr size_t kCopyFrom = 16;

// Fills a run of pixels: a wide one has its first pixels filled and then copied onto what
// follows, twice as many each time.
void FillRun(uint32_t* run, size_t width, uint32_t pixel)
{
    size_t filled = std::min(width, kCopyFrom);
    std::fill(run, run + filled, pixel);
    while (filled < width) {
        const size_t more = std::min(filled, width - filled);
        std::memcpy(run + filled, run, more * sizeof *run);
        filled += more;
    }
}

}  // namespace

void FillPixels(const DeviceContext& dc, const Rect& r, uint32_t pixel)
{
    display::Framebuffer& screen = display::Screen();
    ForEachDrawablePiece(dc, r, [&](const Rect& piece) {
        const size_t width = static_cast<size_t>(piece.width());
        uint32_t* first = screen.row(piece.top) + piece.left;
        FillRun(first, width, pixel);
        // The rows below are copies of the first.
        for (int y = piece.top + 1; y < piece.bottom; ++y) {
            uint32_t* row = screen.row(y) + piece.left;
            if (width >= kCopyFrom) {
                std::memcpy(row, first, width * sizeof *first);
            } else {
                std::fill(row, row + width, pixel);
            }
        }
    });
}

void FramePixels(const DeviceContext& dc, const Rect& r, uint32_t pixel, int thickness)
{
    if (r.empty() || thickness <= 0) return;
    // Rounding the half up lets thick borders meet in the middle: a 5 x 5 rectangle with thickness
    // 4 gets t = 3, the top and bottom strips share row 2, and the side strips are empty.
    const int t = std::min({thickness, (r.width() + 1) / 2, (r.height() + 1) / 2});
    FillPixels(dc, {r.left, r.top, r.right, r.top + t}, pixel);
    FillPixels(dc, {r.left, r.bottom - t, r.right, r.bottom}, pixel);
    FillPixels(dc, {r.left, r.top + t, r.left + t, r.bottom - t}, pixel);
    FillPixels(dc, {r.right - t, r.top + t, r.right, r.bottom - t}, pixel);
}

namespace {

// Is the nth pixel of a line drawn in this pen style?
bool PenDraws(int16_t style, int n)
{
    // Patterns repeat every 24 pixels, or 6 for dots. Style 3 draws 0-11, skips 12-17, draws 18-20
    // and skips 21-23.
    switch (style) {
    case PS_DASH:
        return n % 24 < 18;
    case PS_DOT:
        return n % 6 < 3;
    case 3:
        return n % 24 < 12 || (n % 24 >= 18 && n % 24 < 21);  // dash-dot
    case 4:
        return n % 24 < 12 || (n % 24 >= 15 && n % 24 < 18) || n % 24 >= 21;  // dash-dot-dot
    default:
        return true;
    }
}

// A line from (x0, y0) up to but not including (x1, y1), in logical coordinates.
void PaintLine(const DeviceContext& dc, const PenObject& pen, int x0, int y0, int x1, int y1)
{
    if (pen.style == PS_NULL) return;
    const uint32_t pixel = ToPixel(pen.color);
    // Steps along the line with an integer error term, dy held negative. From (0, 0) to (3, 1), dx
    // = 3, dy = -1 and err starts at 2; the loop paints (0, 0), (1, 0) and (2, 1), then stops at
    // (3, 1).
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // An odd width is centred on the line; an even one gets its extra pixel on the right and
    // below.
    const int half = (pen.width - 1) / 2;
    int err = dx + dy;
    // Steps whose pen square is off the screen are only counted, not drawn.
    const display::Framebuffer& screen = display::Screen();
    // x0 and y0 are logical, so the screen area, widened by the pen on each side, is shifted back
    // by the origin. Counting n outside it keeps the dashes in place when a line starts off the
    // screen.
    const Rect reach = Rect{-pen.width, -pen.width, screen.width() + pen.width, screen.height() + pen.width}.offset(
        -dc.originX, -dc.originY);
    for (int n = 0; x0 != x1 || y0 != y1; ++n) {
        if (PenDraws(pen.style, n) && reach.contains(x0, y0)) {
            FillPixels(dc, {x0 - half, y0 - half, x0 - half + pen.width, y0 - half + pen.width}, pixel);
        }
        // Both tests use the error from before this step, so x and y can move together on a
        // diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

const PenObject& PenOf(const DeviceContext& dc)
{
    // Used when the handle names no pen; static, so the returned reference stays valid.
    static const PenObject fallback{PS_SOLID, 1, 0};
    const PenObject* pen = FindGdi<PenObject>(dc.pen);
    return pen ? *pen : fallback;
}

Rect Normalized(int left, int top, int right, int bottom)
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

}  // namespace
}  // namespace emu::gdi

using namespace emu::gdi;

DWORD MoveTo(HDC handle, int16_t x, int16_t y)
{
    DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc) return 0;
    // x goes in the low word and y in the high: (3, 5) gives 0x00050003. A previous position of
    // (0, 0) gives 0, the same as a bad handle.
    const DWORD previous = static_cast<DWORD>(MAKELONG(dc->penX, dc->penY));
    dc->penX = x;
    dc->penY = y;
    return previous;
}

BOOL LineTo(HDC handle, int16_t x, int16_t y)
{
    DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc) return FALSE;
    // The end point is left unpainted, so a following LineTo starts on it and paints it then.
    PaintLine(*dc, PenOf(*dc), dc->penX, dc->penY, x, y);
    dc->penX = x;
    dc->penY = y;
    return TRUE;
}

BOOL Rectangle(HDC handle, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc) return FALSE;
    const Rect r = Normalized(left, top, right, bottom);
    const PenObject& pen = PenOf(*dc);
    // With no border the brush covers the whole rectangle.
    const int border = pen.style == PS_NULL ? 0 : pen.width;
    const BrushObject* brush = FindGdi<BrushObject>(dc->brush);
    if (brush && !brush->hollow) {
        FillPixels(*dc, {r.left + border, r.top + border, r.right - border, r.bottom - border}, ToPixel(brush->color));
    }
    if (border > 0 && !r.empty()) {
        // The outline lies inside the rectangle, whose right and bottom edges are exclusive.
        if (pen.style == PS_SOLID || pen.width > 1 || pen.style == 6) {
            FramePixels(*dc, r, ToPixel(pen.color), pen.width);
        } else {
            // Each side stops short of its end, where the next begins: for 0, 0, 10, 10 the top
            // covers x 0 to 8 and the right side starts at (9, 0).
            const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
            PaintLine(*dc, pen, l, t, rr, t);
            PaintLine(*dc, pen, rr, t, rr, b);
            PaintLine(*dc, pen, rr, b, l, b);
            PaintLine(*dc, pen, l, b, l, t);
        }
    }
    return TRUE;
}

BOOL PatBlt(HDC handle, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc) return FALSE;
    // A negative width or height extends the other way: x = 10 with width -4 covers 6 to 9. The
    // sums are ints, so they don't wrap at 16 bits.
    const Rect r = Normalized(x, y, x + width, y + height);
    const BrushObject* brush = FindGdi<BrushObject>(dc->brush);
    const bool hasBrush = brush && !brush->hollow;
    const uint32_t pattern = hasBrush ? ToPixel(brush->color) : 0;
    switch (rop) {
    case PATCOPY:
        // With a hollow or missing brush nothing changes, yet the call succeeds.
        if (hasBrush) FillPixels(*dc, r, pattern);
        return TRUE;
    case PATINVERT:
        if (hasBrush) TransformPixels(*dc, r, [&](uint32_t p) { return p ^ pattern; });
        return TRUE;
    case DSTINVERT:
        TransformPixels(*dc, r, [](uint32_t p) { return ~p & 0x00FFFFFFu; });
        return TRUE;
    case BLACKNESS:
        FillPixels(*dc, r, 0);
        return TRUE;
    case WHITENESS:
        FillPixels(*dc, r, 0x00FFFFFF);
        return TRUE;
    default:
        return FALSE;  // raster operations that need a source are not pattern blits
    }
}

COLORREF SetPixel(HDC handle, int16_t x, int16_t y, COLORREF color)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc) return 0xFFFFFFFF;
    const uint32_t pixel = ToPixel(color);
    const bool drawn = ForEachDrawablePiece(*dc, {x, y, x + 1, y + 1},
                                            [&](const Rect& p) { emu::display::Screen().row(p.top)[p.left] = pixel; });
    // Clearing the top byte keeps a painted colour distinct from the 0xFFFFFFFF failure value.
    return drawn ? (color & 0x00FFFFFF) : 0xFFFFFFFF;
}

COLORREF GetPixel(HDC handle, int16_t x, int16_t y)
{
    const DeviceContext* dc = FindGdi<DeviceContext>(handle);
    if (!dc) return 0xFFFFFFFF;
    const emu::display::Framebuffer& screen = emu::display::Screen();
    const int sx = x + dc->originX, sy = y + dc->originY;
    // The clip region is held in screen coordinates, so it is tested after the origin is added.
    if (sx < 0 || sy < 0 || sx >= screen.width() || sy >= screen.height() || !dc->clip.contains(sx, sy)) {
        return 0xFFFFFFFF;  // outside what the device context may touch
    }
    return ToColorRef(screen.pixel(sx, sy));
}
