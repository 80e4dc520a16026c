// Where the host windows go on the host's screens, and how a picture sits in a resized window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/window_layout.h"

namespace {

using emu::display::FitPicture;
using emu::display::PictureSize;
using emu::display::PlaceHostWindows;
using emu::display::Viewport;
using emu::display::WindowFrame;
using emu::display::WindowToPicture;
using emu::gdi::Rect;

constexpr PictureSize kDesktop{640, 480};
// Both pictures are 640 wide, so placing them side by side needs 640 times the sum of the two
// scales, plus the side borders of both frames.
constexpr PictureSize kMono{640, 300};

// Grows a client area by the frame's borders. The placement returns client areas, so the overlap
// and screen checks must run on these outer rectangles, or a title bar could cover the other
// window unnoticed.
Rect Outer(const Rect& client, const WindowFrame& f)
{
    return {client.left - f.left, client.top - f.top, client.right + f.right, client.bottom + f.bottom};
}

// Clipping to the screen leaves a rectangle unchanged only when no part of it sticks out.
bool Inside(const Rect& r, const Rect& screen) { return r.intersect(screen) == r; }

enum class Where { Beside, Below, OtherScreen, Overlapping };

// One placement to try. The first entry in screens is the primary one, and an askedScale of 0
// leaves the choice of scale to PlaceHostWindows.
struct Case {
    const char* name;
    std::vector<Rect> screens;
    WindowFrame frame;
    int askedScale;
    int desktopScale;
    int monoScale;
    Where where;
};

TEST(HostWindowPlacement, NeitherWindowCoversTheOtherWhereTheScreensHaveRoom)
{
    const WindowFrame none{};
    const WindowFrame decorated{2, 30, 2, 2};
    // The widths decide most of the side-by-side rows. At 1920 without borders, 1280 + 640 just
    // fits, so the desktop gets scale 2; with 2-pixel side borders the pair needs 1284 + 644 =
    // 1928, and the desktop drops to scale 1. At 2560 the same happens between scales 3 and 2.
    const Case cases[] = {
        {"1366x768", {{0, 0, 1366, 768}}, none, 0, 1, 1, Where::Beside},
        {"1366x768 with a panel and frames", {{0, 32, 1366, 768}}, decorated, 0, 1, 1, Where::Beside},
        // 1280x960 leaves room for the monochrome window neither beside nor below.
        {"1600x1200", {{0, 0, 1600, 1200}}, none, 0, 1, 1, Where::Beside},
        {"1600x1200 with frames", {{0, 0, 1600, 1200}}, decorated, 0, 1, 1, Where::Beside},
        // Beside at scale 1 exactly fills 1920 when the windows have no side borders.
        {"1920x1080", {{0, 0, 1920, 1080}}, none, 0, 2, 1, Where::Beside},
        {"1920x1080 with a panel and a title bar", {{0, 27, 1920, 1080}}, {0, 37, 0, 0}, 0, 2, 1, Where::Beside},
        {"1920x1080 with side borders", {{0, 0, 1920, 1080}}, decorated, 0, 1, 1, Where::Beside},
        {"2560x1440", {{0, 0, 2560, 1440}}, none, 0, 3, 1, Where::Beside},
        {"2560x1440 with frames", {{0, 0, 2560, 1440}}, decorated, 0, 2, 1, Where::Beside},
        {"3840x2160", {{0, 0, 3840, 2160}}, decorated, 0, 4, 1, Where::Beside},
        {"tall 1080x1920", {{0, 0, 1080, 1920}}, decorated, 0, 1, 1, Where::Below},
        {"two screens side by side",
         {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}},
         decorated,
         0,
         2,
         2,
         Where::OtherScreen},
        {"a small second screen", {{0, 0, 1920, 1080}, {-1024, 0, 0, 768}}, decorated, 0, 2, 1, Where::OtherScreen},
        {"--scale 1 on 2560x1440", {{0, 0, 2560, 1440}}, decorated, 1, 1, 1, Where::Beside},
        {"--scale 2 on 1600x1200", {{0, 0, 1600, 1200}}, none, 2, 2, 1, Where::Overlapping},
        {"800x600", {{0, 0, 800, 600}}, decorated, 0, 1, 1, Where::Overlapping},
        {"smaller than the desktop", {{0, 0, 320, 200}}, none, 0, 1, 1, Where::Overlapping},
        {"no screen reported", {}, none, 0, 1, 1, Where::Overlapping},
    };
    for (const Case& c : cases) {
        // The EXPECT checks don't stop the loop, so the trace is what ties a failure to its row.
        SCOPED_TRACE(c.name);
        const auto placed = PlaceHostWindows(c.screens, kDesktop, kMono, c.frame, c.askedScale);
        EXPECT_EQ(placed.desktopScale, c.desktopScale);
        EXPECT_EQ(placed.monoScale, c.monoScale);
        EXPECT_EQ(placed.desktop.width(), kDesktop.width * placed.desktopScale);
        EXPECT_EQ(placed.desktop.height(), kDesktop.height * placed.desktopScale);
        EXPECT_EQ(placed.mono.width(), kMono.width * placed.monoScale);
        EXPECT_EQ(placed.mono.height(), kMono.height * placed.monoScale);
        const Rect desktop = Outer(placed.desktop, c.frame);
        const Rect mono = Outer(placed.mono, c.frame);
        EXPECT_EQ(placed.overlapping, c.where == Where::Overlapping);
        if (c.where == Where::Overlapping) {
            // As far apart as the primary screen allows: the desktop at its top-left corner.
            const Rect primary = c.screens.empty() ? Rect{0, 0, 640, 480} : c.screens.front();
            // With no screen reported, a 640x480 screen at the origin stands in for the primary
            // one.
            EXPECT_EQ(desktop.left, primary.left);
            EXPECT_EQ(desktop.top, primary.top);
            // Either edge is accepted because the screen may be narrower than the window: on the
            // 320-wide screen, a 640-wide window aligned to the right would start at -320.
            EXPECT_TRUE(mono.right == primary.right || mono.left == primary.left);
            // The checks below need windows that don't overlap and at least one screen. The row
            // with an empty screen list must leave here, before front() is called on it.
            continue;
        }
        EXPECT_TRUE(desktop.intersect(mono).empty());
        EXPECT_TRUE(Inside(desktop, c.screens.front()));
        switch (c.where) {
        case Where::Beside:
            EXPECT_GE(mono.left, desktop.right);
            EXPECT_EQ(mono.top, desktop.top);
            EXPECT_TRUE(Inside(mono, c.screens.front()));
            break;
        case Where::Below:
            EXPECT_GE(mono.top, desktop.bottom);
            EXPECT_EQ(mono.left, desktop.left);
            EXPECT_TRUE(Inside(mono, c.screens.front()));
            break;
        default:
            // Only OtherScreen gets here, since Overlapping has already left the loop. Its rows
            // must list at least two screens for this index to exist.
            EXPECT_TRUE(Inside(mono, c.screens[1]));
            break;
        }
    }
}

TEST(HostWindowPlacement, ThePairIsCentredOnItsScreenWithAGapWhereThereIsRoom)
{
    // The origin is not 0, 0, so a placement that ignores the screen's offset fails. Across the
    // 1400 pixels, 640 + 8 + 640 = 1288 leaves 56 on each side: the desktop spans 156 to 796 and
    // the monochrome window 804 to 1444. The desktop's height leaves 160 above and below.
    const Rect screen{100, 50, 1500, 850};
    const auto placed = PlaceHostWindows(std::vector<Rect>{screen}, kDesktop, kMono, {}, 0);
    ASSERT_EQ(placed.desktopScale, 1);
    EXPECT_EQ(placed.mono.left - placed.desktop.right, 8);
    EXPECT_EQ(placed.desktop.left - screen.left, screen.right - placed.mono.right);
    EXPECT_EQ(placed.desktop.top - screen.top, screen.bottom - placed.desktop.bottom);
}

TEST(HostWindowPlacement, TheDesktopAloneIsCentredAtTheLargestScaleThatFits)
{
    // An empty monochrome size means there is no second window to make room for. Scale 3 would
    // need 1920 pixels of the 1600, so scale 2 is left, with margins of (1600 - 1280) / 2 = 160
    // and (1200 - 960) / 2 = 120.
    const auto placed = PlaceHostWindows(std::vector<Rect>{{0, 0, 1600, 1200}}, kDesktop, {}, {}, 0);
    EXPECT_EQ(placed.desktopScale, 2);
    EXPECT_EQ(placed.desktop, (Rect{160, 120, 1440, 1080}));
    EXPECT_FALSE(placed.overlapping);
}

TEST(PictureInWindow, LargestWholeScaleCentredWithBars)
{
    struct Fit {
        PictureSize window;
        Rect area;
        int scale;
    };
    // The smaller of the two whole quotients sets the scale, kept between 1 and 8: 20000x20000
    // would allow 31 by width but stays at 8. Odd space rounds down on the left, so 1279 - 640 =
    // 639 gives a bar of 319. In a window that is too small the margin turns negative: (400 - 640)
    // / 2 = -120.
    const Fit fits[] = {
        {{640, 480}, {0, 0, 640, 480}, 1},
        {{1280, 960}, {0, 0, 1280, 960}, 2},
        {{1279, 960}, {319, 240, 959, 720}, 1},  // one pixel short of 2: bars all round
        {{1920, 1080}, {320, 60, 1600, 1020}, 2},
        {{3000, 1000}, {860, 20, 2140, 980}, 2},  // the height decides
        {{400, 300}, {-120, -90, 520, 390}, 1},   // too small: centred, cut off
        {{20000, 20000}, {7440, 8080, 12560, 11920}, 8},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(testing::Message() << f.window.width << "x" << f.window.height);
        const Viewport v = FitPicture(f.window, kDesktop);
        EXPECT_EQ(v.scale, f.scale);
        EXPECT_EQ(v.area, f.area);
    }
}

TEST(PictureInWindow, PointsMapThroughTheScaleAndTheBars)
{
    const Viewport v = FitPicture({1920, 1080}, kDesktop);  // scale 2 at 320, 60
    struct Point {
        int x, y;
        int px, py;
        bool inside;
    };
    // Inside the picture, x maps to (x - 320) / 2 and y to (y - 60) / 2. Outside it, each
    // coordinate is clamped on its own to 0..639 or 0..479 and inside is false, so 0, 500 still
    // yields row 220. The right and bottom edges are exclusive: 1600 would give column 640 and is
    // clamped to 639. At 319 the division alone would truncate -1 / 2 to 0, so inside can't be
    // judged from the quotient.
    const Point points[] = {
        {320, 60, 0, 0, true},         {321, 61, 0, 0, true},         {322, 62, 1, 1, true},
        {1599, 1019, 639, 479, true},  {1600, 1020, 639, 479, false}, {319, 59, 0, 0, false},
        {0, 500, 0, 220, false},       {1900, 500, 639, 220, false},  {960, 0, 320, 0, false},
        {-5000, 99999, 0, 479, false},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        const auto got = WindowToPicture(v, p.x, p.y);
        EXPECT_EQ(got.x, p.px);
        EXPECT_EQ(got.y, p.py);
        EXPECT_EQ(got.inside, p.inside);
    }
    // A window smaller than the picture: the visible part maps to its middle.
    const Viewport small = FitPicture({400, 300}, kDesktop);
    // The area starts at -120, -90 with scale 1, so the window's top-left corner shows picture
    // point 120, 90.
    const auto middle = WindowToPicture(small, 0, 0);
    EXPECT_EQ(middle.x, 120);
    EXPECT_EQ(middle.y, 90);
    EXPECT_TRUE(middle.inside);
}

}  // namespace
