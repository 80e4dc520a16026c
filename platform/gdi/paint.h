// The pixel work under every drawing call: a device context's logical rectangle is moved to the
// screen, cut to the clip region and the screen, and the changed areas are marked dirty.
#pragma once

#include <cstdint>

#include "platform/display/framebuffer.h"
#include "platform/gdi/objects.h"

namespace emu::gdi {

// Calls fn(screenRect) for every piece of the logical rectangle r that the DC may draw in,
// marking each piece dirty. Returns false when nothing of r is drawable.
template <class Fn>
bool ForEachDrawablePiece(const DeviceContext& dc, const Rect& r, Fn&& fn)
{
    display::Framebuffer& screen = display::Screen();
    const Rect target = r.offset(dc.originX, dc.originY).intersect({0, 0, screen.width(), screen.height()});
    if (target.empty()) return false;
    bool any = false;
    for (const Rect& clip : dc.clip.rects()) {
        const Rect piece = clip.intersect(target);
        if (piece.empty()) continue;
        fn(piece);
        screen.markDirty(piece);
        any = true;
    }
    return any;
}

// An outline thickness pixels wide inside r.
void FramePixels(const DeviceContext& dc, const Rect& r, uint32_t pixel, int thickness);
// Fills a logical rectangle with one pixel value, or applies fn(pixel) -> pixel to each.
void FillPixels(const DeviceContext& dc, const Rect& r, uint32_t pixel);
template <class Fn>
void TransformPixels(const DeviceContext& dc, const Rect& r, Fn&& fn)
{
    display::Framebuffer& screen = display::Screen();
    ForEachDrawablePiece(dc, r, [&](const Rect& piece) {
        for (int y = piece.top; y < piece.bottom; ++y) {
            uint32_t* row = screen.row(y);
            for (int x = piece.left; x < piece.right; ++x) row[x] = fn(row[x]);
        }
    });
}

// Draws text in a font at a logical position; the background cells are filled when opaque.
// Underlines the character at index underline (none when it is out of range). Returns the
// width of the text.
int PaintText(const DeviceContext& dc, int x, int y, const struct FontData& font, const char* text, int length,
              uint32_t textPixel, bool opaque, uint32_t bkPixel, int underline = -1);

}  // namespace emu::gdi
