#include "platform/display/window_layout.h"

#include <algorithm>
#include <optional>

namespace emu::display {

namespace {

constexpr int kLargestScale = 8;
constexpr int kGap = 8;  // between the two windows, when the screen has room for it

// A window's outer rectangle (frame included) placed with its outer top-left corner at x, y.
struct Outer {
    int width = 0;
    int height = 0;
};

Outer OuterSize(PictureSize picture, int scale, const WindowFrame& frame)
{
    return {picture.width * scale + frame.left + frame.right, picture.height * scale + frame.top + frame.bottom};
}

bool Fits(Outer outer, const gdi::Rect& screen)
{
    return outer.width <= screen.width() && outer.height <= screen.height();
}

// The client rectangle of a window whose outer top-left corner is at x, y.
gdi::Rect ClientAt(int x, int y, PictureSize picture, int scale, const WindowFrame& frame)
{
    const int left = x + frame.left;
    const int top = y + frame.top;
    return {left, top, left + picture.width * scale, top + picture.height * scale};
}

// Where a block of the given size starts when it is centred in the screen (at its top-left
// corner when it is larger).
int Centred(int screenStart, int screenLength, int length)
{
    return screenStart + std::max(0, (screenLength - length) / 2);
}

struct Pictures {
    PictureSize desktop;
    PictureSize mono;
    WindowFrame frame;
};

// The pair side by side (or one above the other) on one screen, centred together.
std::optional<HostWindowPlacement> Together(const gdi::Rect& screen, const Pictures& p, int scale, int monoScale,
                                            bool beside)
{
    const Outer d = OuterSize(p.desktop, scale, p.frame);
    const Outer m = OuterSize(p.mono, monoScale, p.frame);
    const int along = beside ? d.width + m.width : d.height + m.height;
    const int room = beside ? screen.width() : screen.height();
    const int across = beside ? std::max(d.height, m.height) : std::max(d.width, m.width);
    if (along > room || across > (beside ? screen.height() : screen.width())) {
        return std::nullopt;
    }
    const int gap = std::min(kGap, room - along);
    HostWindowPlacement placed{{}, scale, {}, monoScale, false};
    if (beside) {
        const int x = Centred(screen.left, screen.width(), along + gap);
        const int y = Centred(screen.top, screen.height(), across);
        placed.desktop = ClientAt(x, y, p.desktop, scale, p.frame);
        placed.mono = ClientAt(x + d.width + gap, y, p.mono, monoScale, p.frame);
    } else {
        const int x = Centred(screen.left, screen.width(), across);
        const int y = Centred(screen.top, screen.height(), along + gap);
        placed.desktop = ClientAt(x, y, p.desktop, scale, p.frame);
        placed.mono = ClientAt(x, y + d.height + gap, p.mono, monoScale, p.frame);
    }
    return placed;
}

// The desktop centred on the primary screen, the monochrome window centred on another.
std::optional<HostWindowPlacement> Apart(const gdi::Rect& primary, const gdi::Rect& other, const Pictures& p, int scale,
                                         int monoScale)
{
    const Outer d = OuterSize(p.desktop, scale, p.frame);
    const Outer m = OuterSize(p.mono, monoScale, p.frame);
    if (!Fits(d, primary) || !Fits(m, other)) {
        return std::nullopt;
    }
    HostWindowPlacement placed{{}, scale, {}, monoScale, false};
    placed.desktop = ClientAt(Centred(primary.left, primary.width(), d.width),
                              Centred(primary.top, primary.height(), d.height), p.desktop, scale, p.frame);
    placed.mono = ClientAt(Centred(other.left, other.width(), m.width), Centred(other.top, other.height(), m.height),
                           p.mono, monoScale, p.frame);
    return placed;
}

}  // namespace

HostWindowPlacement PlaceHostWindows(std::span<const gdi::Rect> screens, PictureSize desktop, PictureSize mono,
                                     const WindowFrame& frame, int askedScale)
{
    const Pictures p{desktop, mono, frame};
    const gdi::Rect primary = screens.empty() ? gdi::Rect{0, 0, desktop.width, desktop.height} : screens.front();
    int largest = 1;
    while (largest < kLargestScale && Fits(OuterSize(desktop, largest + 1, frame), primary)) {
        ++largest;
    }
    const int first = askedScale > 0 ? askedScale : largest;
    if (mono.width <= 0 || mono.height <= 0) {
        // The desktop alone, centred.
        const Outer d = OuterSize(desktop, first, frame);
        return {ClientAt(Centred(primary.left, primary.width(), d.width),
                         Centred(primary.top, primary.height(), d.height), desktop, first, frame),
                first,
                {},
                1,
                false};
    }
    const int last = askedScale > 0 ? askedScale : 1;
    for (int scale = first; scale >= last; --scale) {
        for (int monoScale = scale; monoScale >= 1; --monoScale) {
            for (const bool beside : {true, false}) {
                if (auto placed = Together(primary, p, scale, monoScale, beside)) {
                    return *placed;
                }
            }
            for (size_t i = 1; i < screens.size(); ++i) {
                if (auto placed = Apart(primary, screens[i], p, scale, monoScale)) {
                    return *placed;
                }
            }
        }
    }
    // No room for both apart: as far from each other as the primary screen allows.
    HostWindowPlacement placed{{}, first, {}, 1, true};
    placed.desktop = ClientAt(primary.left, primary.top, desktop, first, frame);
    const Outer m = OuterSize(mono, 1, frame);
    placed.mono = ClientAt(std::max(primary.left, primary.right - m.width),
                           std::max(primary.top, primary.bottom - m.height), mono, 1, frame);
    return placed;
}

Viewport FitPicture(PictureSize window, PictureSize picture)
{
    int scale = 1;
    if (picture.width > 0 && picture.height > 0) {
        scale = std::clamp(std::min(window.width / picture.width, window.height / picture.height), 1, kLargestScale);
    }
    const int width = picture.width * scale;
    const int height = picture.height * scale;
    const int left = (window.width - width) / 2;
    const int top = (window.height - height) / 2;
    return {{left, top, left + width, top + height}, scale};
}

PicturePoint WindowToPicture(const Viewport& viewport, int x, int y)
{
    const int scale = std::max(1, viewport.scale);
    const int width = viewport.area.width() / scale;
    const int height = viewport.area.height() / scale;
    // Floor division, so that a point just left of or above the picture is outside it.
    auto floorDiv = [scale](int v) { return v >= 0 ? v / scale : -((-v + scale - 1) / scale); };
    const int px = floorDiv(x - viewport.area.left);
    const int py = floorDiv(y - viewport.area.top);
    PicturePoint point;
    point.inside = px >= 0 && py >= 0 && px < width && py < height;
    point.x = std::clamp(px, 0, std::max(0, width - 1));
    point.y = std::clamp(py, 0, std::max(0, height - 1));
    return point;
}

}  // namespace emu::display
