// Whatever is drawn, nothing changes outside the device context's clip region, and every
// changed pixel is inside the area marked dirty. Random clips, origins and drawing calls.
#include <random>
#include <string>

#include "gdi_fixture.h"
#include "platform/gdi/draw.h"

namespace {

using emu::gdi::Rect;
using emu::gdi::Region;

// Each round draws twelve random shapes or texts through a fresh device context and then compares
// the whole screen with the clip it was given. The paper colour is the reference: a pixel that no
// longer has it must lie in both the clip and the dirty region. Clearing the screen at the start
// of a round also empties the dirty region, so what is taken after drawing belongs to that round
// alone.
TEST_F(GdiTest, RandomDrawingNeverLeavesTheClipAndIsAlwaysMarkedDirty)
{
    // The fixed seed makes a failing round repeatable with the same standard library; the
    // distributions may give other numbers under another one.
    std::mt19937 rng(2024);
    auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int roundsThatDrew = 0;
    for (int round = 0; round < 60; ++round) {
        ClearScreen();
        Region clip;
        // One to three rectangles that may overlap, be empty or hang over the screen edge: a left
        // of 320 with width 120 lies wholly outside.
        for (int k = coord(1, 3); k > 0; --k) {
            const int l = coord(-20, kWidth), t = coord(-20, kHeight);
            clip.unite(Rect{l, t, l + coord(0, 120), t + coord(0, 90)});
        }
        // The corners are drawn independently, so the right may come out less than the left.
        if (coord(0, 1)) clip.subtract(Rect{coord(0, kWidth), coord(0, kHeight), coord(0, kWidth), coord(0, kHeight)});
        const HDC drawn = MakeDC(clip, coord(-50, 50), coord(-50, 50));
        // Coordinates reach 80 past each side before the origin shifts them by up to 50 more, so
        // many shapes cross the clip or miss it.
        const auto x = [&] { return static_cast<int16_t>(coord(-80, kWidth + 80)); };
        const auto y = [&] { return static_cast<int16_t>(coord(-80, kHeight + 80)); };
        SelectObject(drawn, GetStockObject(static_cast<int16_t>(coord(0, 1) ? OEM_FIXED_FONT : SYSTEM_FONT)));
        // Stock indexes 0 to 5 are the brushes, NULL_BRUSH included.
        SelectObject(drawn, GetStockObject(static_cast<int16_t>(coord(0, 5))));
        const HPEN pen =
            CreatePen(static_cast<int16_t>(coord(0, 2)), static_cast<int16_t>(coord(1, 5)), RGB(200, 0, 0));
        // Kept so that the pen can be deselected before it is deleted.
        const HGDIOBJ oldPen = SelectObject(drawn, pen);
        for (int step = 0; step < 12; ++step) {
            const std::string text = "Heap " + std::to_string(coord(0, 99999));
            switch (coord(0, 7)) {
            case 0:
                TextOut(drawn, x(), y(), text.data(), static_cast<int16_t>(text.size()));
                break;
            case 1:
                Rectangle(drawn, x(), y(), x(), y());
                break;
            case 2:
                MoveTo(drawn, x(), y());
                LineTo(drawn, x(), y());
                break;
            case 3:
                // Negative sizes extend left or up from the starting point, and zero is possible
                // too.
                PatBlt(drawn, x(), y(), static_cast<int16_t>(coord(-60, 60)), static_cast<int16_t>(coord(-60, 60)),
                       coord(0, 1) ? PATCOPY : DSTINVERT);
                break;
            case 4:
                SetPixel(drawn, x(), y(), RGB(1, 2, 3));
                break;
            case 5:
                emu::gdi::Draw3DEdge(drawn, {x(), y(), x(), y()}, RGB(255, 255, 255), RGB(0, 0, 0), 2);
                break;
            case 6:
                emu::gdi::DrawTextLine(drawn, x(), y(), "&File", RGB(0, 0, 255), true);
                break;
            default:
                emu::gdi::DrawFocusDots(drawn, {x(), y(), x(), y()});
                break;
            }
        }
        const Region dirty = emu::display::Screen().takeDirty();
        bool drewSomething = false;
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px)
                if (Pixel(px, py) != kPaper) {
                    // Only the final colour counts: a pixel inverted twice is paper again and is
                    // not checked.
                    drewSomething = true;
                    ASSERT_TRUE(clip.contains(px, py)) << "round " << round << " pixel " << px << "," << py;
                    ASSERT_TRUE(dirty.contains(px, py)) << "round " << round << " pixel " << px << "," << py;
                }
        roundsThatDrew += drewSomething;
        SelectObject(drawn, oldPen);
        DeleteObject(pen);
    }
    EXPECT_GT(roundsThatDrew, 30);  // the rounds really draw, so the checks above have work
}

}  // namespace
