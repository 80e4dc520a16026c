#include "platform/display/framebuffer.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/display/host_display.h"

namespace emu::display {

namespace {
// Past this many pieces the dirty area is kept as its bounding box: redrawing a little more is
// cheaper than tracking many small rectangles.
constexpr size_t kMaxDirtyPieces = 32;
}  // namespace

Framebuffer::Framebuffer(int width, int height)
    : width_(std::clamp(width, 1, 8192)),
      height_(std::clamp(height, 1, 8192)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0)
{
}

void Framebuffer::markDirty(const gdi::Rect& r)
{
    const gdi::Rect clipped = r.intersect({0, 0, width_, height_});
    if (clipped.empty()) return;
    dirty_.unite(clipped);
    if (dirty_.rects().size() > kMaxDirtyPieces) dirty_ = gdi::Region(dirty_.bounds());
}

gdi::Region Framebuffer::takeDirty()
{
    gdi::Region taken;
    std::swap(taken, dirty_);
    return taken;
}

Framebuffer& Screen()
{
    std::unique_ptr<Framebuffer>& screen = detail::Host().screen;
    if (!screen) InitScreen(640, 480);
    return *screen;
}

void InitScreen(int width, int height)
{
    std::unique_ptr<Framebuffer>& screen = detail::Host().screen;
    screen = std::make_unique<Framebuffer>(width, height);
    screen->markDirty({0, 0, screen->width(), screen->height()});
}

bool HasScreen() { return detail::Host().screen != nullptr; }

void ShutdownScreen() { detail::Host().screen.reset(); }

}  // namespace emu::display
