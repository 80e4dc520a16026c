// Lines, rectangles, pattern fills, pixels and icons, pixel by pixel.
#include <random>
#include <vector>

#include "gdi_fixture.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/icon.h"

namespace {

using emu::gdi::Rect;

TEST_F(GdiTest, RectangleHasAPenBorderAndABrushInside)
{
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    ASSERT_TRUE(Rectangle(dc, 10, 10, 20, 15));
    EXPECT_EQ(ChangedBounds(), (Rect{10, 10, 20, 15}));
    for (int y = 10; y < 15; ++y)
        for (int x = 10; x < 20; ++x) {
            const bool edge = x == 10 || x == 19 || y == 10 || y == 14;
            EXPECT_EQ(Pixel(x, y), edge ? 0x000000u : 0x808080u) << x << "," << y;
        }
    ClearScreen();
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 10, 10, 20, 15);
    EXPECT_EQ(ChangedBounds(), Rect{});
}

TEST_F(GdiTest, LineToStopsBeforeItsEndAndMovesThePosition)
{
    EXPECT_EQ(MoveTo(dc, 5, 5), static_cast<DWORD>(MAKELONG(0, 0)));
    ASSERT_TRUE(LineTo(dc, 15, 5));
    EXPECT_EQ(ChangedBounds(), (Rect{5, 5, 15, 6}));
    LineTo(dc, 15, 9);
    EXPECT_EQ(ChangedBounds(), (Rect{5, 5, 16, 9}));
    EXPECT_EQ(MoveTo(dc, 0, 0), static_cast<DWORD>(MAKELONG(15, 9)));
    ClearScreen();
    LineTo(dc, 7, 3);  // a slanting line touches every column once
    EXPECT_EQ(CountPixels(0), 7);
}

TEST_F(GdiTest, PatBltOperations)
{
    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    ASSERT_TRUE(PatBlt(dc, 30, 20, -10, 5, PATCOPY));  // negative widths count leftwards
    EXPECT_EQ(ChangedBounds(), (Rect{20, 20, 30, 25}));
    EXPECT_EQ(Pixel(20, 20), 0xC0C0C0u);
    PatBlt(dc, 0, 0, kWidth, kHeight, DSTINVERT);
    PatBlt(dc, 0, 0, kWidth, kHeight, DSTINVERT);
    EXPECT_EQ(ChangedBounds(), (Rect{20, 20, 30, 25}));
    PatBlt(dc, 20, 20, 10, 5, PATINVERT);  // grey on grey: black
    EXPECT_EQ(Pixel(25, 22), 0u);
    PatBlt(dc, 0, 0, 10, 10, PATINVERT);
    PatBlt(dc, 0, 0, 10, 10, PATINVERT);
    EXPECT_EQ(Pixel(5, 5), kPaper);
    PatBlt(dc, 0, 0, 2, 2, BLACKNESS);
    PatBlt(dc, 2, 0, 2, 2, WHITENESS);
    EXPECT_EQ(Pixel(1, 1), 0u);
    EXPECT_EQ(Pixel(3, 1), 0xFFFFFFu);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 2, 2, 0x00CC0020));  // a copy from a source is not a pattern blit
}

TEST_F(GdiTest, PixelsRoundTripAndStayInsideTheClip)
{
    const HDC small = MakeDC(emu::gdi::Region(Rect{100, 100, 110, 110}), 100, 100);
    EXPECT_EQ(SetPixel(small, 3, 4, RGB(10, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(small, 3, 4), RGB(10, 20, 30));
    EXPECT_EQ(Pixel(103, 104), 0x0A141Eu);  // framebuffer pixels are 0x00RRGGBB
    EXPECT_EQ(SetPixel(small, 10, 0, RGB(1, 1, 1)), 0xFFFFFFFFu);
    EXPECT_EQ(GetPixel(small, -1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(SetPixel(small, -150, 0, 0), 0xFFFFFFFFu);  // off the screen too
    EXPECT_EQ(ChangedBounds(), (Rect{103, 104, 104, 105}));
}

TEST_F(GdiTest, EdgesAndInversion)
{
    emu::gdi::Draw3DEdge(dc, {0, 0, 10, 8}, RGB(255, 255, 255), RGB(128, 128, 128), 2);
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(1, 5), 0xFFFFFFu);
    EXPECT_EQ(Pixel(1, 6), 0x808080u);  // the inner ring's bottom
    EXPECT_EQ(Pixel(9, 0), 0x808080u);
    EXPECT_EQ(Pixel(5, 6), 0x808080u);
    EXPECT_EQ(Pixel(5, 4), kPaper);  // the inside is left alone
    EXPECT_EQ(ChangedBounds(), (Rect{0, 0, 10, 8}));
    ClearScreen();
    emu::gdi::DrawFocusDots(dc, {4, 4, 12, 9});
    const int dots = kWidth * kHeight - CountPixels(kPaper);
    EXPECT_GT(dots, 0);
    emu::gdi::DrawFocusDots(dc, {4, 4, 12, 9});
    EXPECT_EQ(ChangedBounds(), Rect{});
    emu::gdi::InvertRectArea(dc, {0, 0, 1, 1});
    EXPECT_EQ(Pixel(0, 0), ~kPaper & 0xFFFFFFu);
}

// A 32 x 32, 16-colour .ico: the left half palette colour 12 (bright red), the right half
// transparent through its mask, with one inverting (white under the mask) pixel at the top.
std::vector<BYTE> MakeIco()
{
    std::vector<BYTE> b;
    auto u16 = [&](uint32_t v) {
        b.push_back(BYTE(v));
        b.push_back(BYTE(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t size = 40 + 16 * 4 + 32 * 16 + 32 * 4;
    u16(0);
    u16(1);
    u16(1);
    b.push_back(32);
    b.push_back(32);
    b.push_back(16);
    b.push_back(0);
    u16(1);
    u16(4);
    u32(size);
    u32(22);
    u32(40);
    u32(32);
    u32(64);
    u16(1);
    u16(4);
    u32(0);
    u32(32 * 16 + 32 * 4);
    u32(0);
    u32(0);
    u32(16);
    u32(0);
    for (int i = 0; i < 16; ++i) u32(i == 12 ? 0x00FF0000 : i == 15 ? 0x00FFFFFF : 0);  // BGRA in file order
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) b.push_back(x < 8 ? 0xCC : (y == 31 && x == 8 ? 0xF0 : 0x00));
    for (int y = 0; y < 32; ++y) {
        b.push_back(0);
        b.push_back(0);
        b.push_back(0xFF);
        b.push_back(0xFF);
    }
    return b;
}

TEST_F(GdiTest, IconsDrawWithTheirMask)
{
    const std::vector<BYTE> ico = MakeIco();
    const HICON icon = emu::gdi::CreateIconFromIcoFile(ico);
    ASSERT_NE(icon, 0);
    ASSERT_TRUE(DrawIcon(dc, 40, 50, icon));
    EXPECT_EQ(ChangedBounds(), (Rect{40, 50, 57, 82}));
    EXPECT_EQ(Pixel(40, 50), 0xFF0000u);
    EXPECT_EQ(Pixel(55, 81), 0xFF0000u);
    EXPECT_EQ(Pixel(56, 60), kPaper);
    EXPECT_EQ(Pixel(56, 50), kPaper ^ 0xFFFFFFu);  // top row, first masked pixel: inverts
    EXPECT_FALSE(SelectObject(dc, icon));
    EXPECT_FALSE(DeleteObject(icon));
    EXPECT_TRUE(emu::gdi::DestroyIconObject(icon));
    EXPECT_FALSE(DrawIcon(dc, 0, 0, icon));
}

TEST_F(GdiTest, DamagedIconDataIsRefused)
{
    const std::vector<BYTE> ico = MakeIco();
    for (size_t length = 0; length < ico.size(); ++length) {
        ASSERT_EQ(emu::gdi::CreateIconFromIcoFile(std::span(ico.data(), length)), 0) << length;
    }
    std::vector<BYTE> bad = ico;
    bad[18] = 0xFF;  // image offset far past the end
    EXPECT_EQ(emu::gdi::CreateIconFromIcoFile(bad), 0);
    bad = ico;
    bad[22 + 14] = 5;  // no such colour depth
    EXPECT_EQ(emu::gdi::CreateIconFromIcoFile(bad), 0);
    // Random damage: whatever comes of it, it is read within its bytes (the sanitizers watch).
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        bad = ico;
        for (int k = 0; k < 4; ++k) bad[rng() % 80] = static_cast<BYTE>(rng());
        const HICON icon = emu::gdi::CreateIconFromIcoFile(bad);
        if (icon) {
            EXPECT_TRUE(DrawIcon(dc, 0, 0, icon));
            EXPECT_TRUE(emu::gdi::DestroyIconObject(icon));
        }
    }
}

}  // namespace

namespace {

TEST_F(GdiTest, WideAndFarLinesStayQuickAndClipped)
{
    const HPEN wide = CreatePen(PS_SOLID, 30000, RGB(9, 9, 9));
    ASSERT_NE(wide, 0);
    const HGDIOBJ old = SelectObject(dc, wide);
    MoveTo(dc, -32768, -32768);
    ASSERT_TRUE(LineTo(dc, 32767, 32767));  // crosses the screen corner to corner
    EXPECT_EQ(Pixel(100, 100), 0x090909u);
    EXPECT_EQ(Pixel(130, 100), 0x090909u);  // a broad band (pens are at most 64 wide)
    EXPECT_EQ(Pixel(319, 0), kPaper);
    EXPECT_EQ(Pixel(0, 199), kPaper);
    SelectObject(dc, old);
    DeleteObject(wide);
}

}  // namespace
