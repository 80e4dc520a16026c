// The screen: a framebuffer of 32-bit pixels (0x00RRGGBB) that GDI draws into and a display
// (an SDL2 window, or none when headless) shows. Changed areas are tracked so that a display
// redraws only what changed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/geometry/region.h"

namespace emu::display {

class Framebuffer {
public:
    Framebuffer(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
    const uint32_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
    uint32_t pixel(int x, int y) const { return row(y)[x]; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }

    // Marks a rectangle as changed (clipped to the screen).
    void markDirty(const gdi::Rect& r);
    // The changed area since the last call, and forget it.
    gdi::Region takeDirty();

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    gdi::Region dirty_;
};

// The one screen of the running system; exists from InitScreen until ShutdownScreen.
Framebuffer& Screen();
void InitScreen(int width, int height);
bool HasScreen();
void ShutdownScreen();

}  // namespace emu::display
