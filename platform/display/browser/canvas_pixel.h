// The pixels of a page's canvas: the bytes R, G, B, A in memory.
#pragma once

#include <cstdint>

namespace emu::display {

// A framebuffer's 0x00RRGGBB pixel as a canvas takes it, opaque.
constexpr uint32_t CanvasPixel(uint32_t rgb)
{
    return 0xFF000000u | (rgb & 0x0000FF00u) | ((rgb >> 16) & 0xFFu) | ((rgb & 0xFFu) << 16);
}

}  // namespace emu::display
