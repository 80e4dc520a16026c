// Text drawing agrees with the metrics and extents the fonts report.
#include <random>
#include <string>
#include <vector>

#include "gdi_fixture.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"

namespace {

using emu::gdi::Rect;

// Draws text with TextOut and the emulator's own line drawer, reads the screen back and holds it
// against what GetTextExtent, GetTextMetrics and the font's bit rows predict. The tests on
// TextTest run once for each stock font listed at the instantiation, selecting it from their
// int16_t parameter; the tests on GdiTest choose a font themselves or keep the one already in the
// context. Expected positions are screen coordinates, so a context's origin is added to the text
// position before comparing. Rectangles leave out their right and bottom edges.
class TextTest : public GdiTest, public ::testing::WithParamInterface<int16_t> {};

TEST_P(TextTest, OpaqueTextFillsExactlyItsExtent)
{
    SelectObject(dc, GetStockObject(GetParam()));
    // No SetBkMode call is made here, so the test relies on opaque being the mode in force: this
    // grey fills each cell around the black ink, and the empty margins count as changed.
    SetBkColor(dc, RGB(192, 192, 192));
    const std::string text = "Heap gjy|W_-";
    ASSERT_TRUE(TextOut(dc, 7, 11, text.data(), static_cast<int16_t>(text.size())));
    const DWORD extent = GetTextExtent(dc, text.data(), static_cast<int16_t>(text.size()));
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(HIWORD(extent), tm.tmHeight);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The box starts at the text position and ends one extent further on, exclusive: an extent 90
    // wide would give right = 97.
    EXPECT_EQ(ChangedBounds(), (Rect{7, 11, 7 + LOWORD(extent), 11 + tm.tmHeight}));
    // Both the text colour and the background colour are there.
    EXPECT_GT(CountPixels(0x000000), 0);
    EXPECT_GT(CountPixels(0xC0C0C0), 0);
}

TEST_P(TextTest, TransparentInkStaysInsideTheCellsAndReachesBothLines)
{
    SelectObject(dc, GetStockObject(GetParam()));
    SetBkMode(dc, TRANSPARENT);
    // COLORREF keeps red in its low byte while a screen pixel keeps it in the high one, so this
    // colour is counted below as 0xFF0000.
    SetTextColor(dc, RGB(255, 0, 0));
    const std::string text = "Hg";
    TextOut(dc, 20, 30, text.data(), 2);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const Rect ink = ChangedBounds();
    const int width = LOWORD(GetTextExtent(dc, text.data(), 2));
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 20 + width);
    // The capital reaches above the middle of the ascent, the descender below the baseline.
    EXPECT_LE(ink.top, 30 + tm.tmAscent / 2);
    // Row 30 + tmAscent is the first one below the baseline. As bottom is exclusive, one row of
    // descender ink already gives 30 + tmAscent + 1.
    EXPECT_GE(ink.bottom, 30 + tm.tmAscent + 1);
    EXPECT_LE(ink.bottom, 30 + tm.tmHeight);
    // Ink and paper together account for the whole screen, so no background colour or blended
    // shade has been drawn.
    EXPECT_EQ(CountPixels(0xFF0000) + CountPixels(kPaper), kWidth * kHeight);
}

// Random text (every byte value) at random places in random clips and origins, opaque and
// transparent: each pixel is what the font's bits make it inside the clip, and untouched outside.
TEST_P(TextTest, ClippedTextIsTheFontsBitsPixelForPixel)
{
    // Seeding with the font's index gives each font its own sequence, and the same one on every
    // run, so a failing round can be repeated.
    std::mt19937 rng(static_cast<unsigned>(GetParam()));
    auto coord = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    constexpr COLORREF kInk = RGB(200, 0, 0), kBack = RGB(0, 0, 200);
    for (int round = 0; round < 40; ++round) {
        ClearScreen();
        emu::gdi::Region clip;
        for (int k = coord(1, 4); k > 0; --k) {
            // A rectangle may begin up to 20 pixels off the screen and may overlap the others, so
            // the clip is often an irregular shape.
            const int l = coord(-20, kWidth), t = coord(-20, kHeight);
            clip.unite(Rect{l, t, l + coord(1, 160), t + coord(1, 60)});
        }
        const int originX = coord(-40, 40), originY = coord(-40, 40);
        const HDC drawn = MakeDC(clip, originX, originY);
        SelectObject(drawn, GetStockObject(GetParam()));
        const bool opaque = coord(0, 1) != 0;
        SetBkMode(drawn, opaque ? OPAQUE : TRANSPARENT);
        SetTextColor(drawn, kInk);
        SetBkColor(drawn, kBack);
        // A length of 0 is possible: TextOut must then succeed and leave only paper.
        std::string text(static_cast<size_t>(coord(0, 40)), ' ');
        for (char& c : text) c = static_cast<char>(coord(1, 255));
        const int x = coord(-60, kWidth), y = coord(-20, kHeight);
        ASSERT_TRUE(TextOut(drawn, static_cast<int16_t>(x), static_cast<int16_t>(y), text.data(),
                            static_cast<int16_t>(text.size())));

        std::vector<uint32_t> expected(static_cast<size_t>(kWidth * kHeight), kPaper);
        const emu::gdi::FontData& font = emu::gdi::SelectedFont(drawn);
        // The position passed to TextOut is relative to the context's origin; the expected picture
        // is built in screen coordinates.
        int cellLeft = x + originX;
        for (char c : text) {
            const auto code = static_cast<unsigned char>(c);
            // The glyph table is indexed by the character code itself, not by its distance from
            // firstChar; codes below firstChar take the default character's glyph.
            const emu::gdi::FontGlyph& glyph = font.glyphs[code < font.firstChar ? font.defaultChar : code];
            for (int row = 0; row < font.height; ++row) {
                // A glyph's rows lie one after another from firstRow, one word each, with bit 0 as
                // the leftmost column.
                const uint32_t bits = font.rows[glyph.firstRow + static_cast<uint32_t>(row)];
                for (int column = 0; column < glyph.advance; ++column) {
                    const int px = cellLeft + column, py = y + originY + row;
                    // Pixels off the screen or outside the clip keep the paper colour that
                    // expected was filled with.
                    if (px < 0 || px >= kWidth || py < 0 || py >= kHeight || !clip.contains(px, py)) continue;
                    if (bits >> column & 1u) {
                        expected[static_cast<size_t>(py * kWidth + px)] = emu::gdi::ToPixel(kInk);
                    } else if (opaque) {
                        expected[static_cast<size_t>(py * kWidth + px)] = emu::gdi::ToPixel(kBack);
                    }
                }
            }
            cellLeft += glyph.advance;
        }
        // The whole screen is compared, not just the text's box, so a stray pixel outside the clip
        // fails too.
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px)
                ASSERT_EQ(Pixel(px, py), expected[static_cast<size_t>(py * kWidth + px)])
                    << "round " << round << " pixel " << px << "," << py;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFont, TextTest,
                         ::testing::Values(SYSTEM_FONT, OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT,
                                           SYSTEM_FIXED_FONT));

TEST_F(GdiTest, OemFixedFontHasOnePitchAndSystemFontMany)
{
    SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth);
    // All 256 codes are tried, including those the font has no glyph of its own for: they must
    // still take one full pitch.
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        ASSERT_EQ(LOWORD(GetTextExtent(dc, &ch, 1)), tm.tmAveCharWidth) << "code " << c;
    }
    const std::string rule(49, '-');
    // Widths simply add up; nothing is put between characters or after the last one.
    EXPECT_EQ(LOWORD(GetTextExtent(dc, rule.data(), 49)), 49 * tm.tmAveCharWidth);

    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    GetTextMetrics(dc, &tm);
    EXPECT_LT(LOWORD(GetTextExtent(dc, "i", 1)), LOWORD(GetTextExtent(dc, "W", 1)));
    EXPECT_GE(tm.tmWeight, 700);
    EXPECT_TRUE(tm.tmPitchAndFamily & 1);  // set: variable pitch
}

TEST_F(GdiTest, TransparentTextLeavesTheBackground)
{
    SetBkMode(dc, TRANSPARENT);
    // The background colour is set on purpose: transparent mode must ignore it, so no green may
    // appear.
    SetBkColor(dc, RGB(0, 255, 0));
    TextOut(dc, 0, 0, "Mode", 4);
    EXPECT_EQ(CountPixels(0x00FF00), 0);
    EXPECT_GT(CountPixels(0x000000), 0);
}

TEST_F(GdiTest, TextIsClippedToTheRegionAndShiftedByTheOrigin)
{
    emu::gdi::Region clip(Rect{50, 40, 70, 60});
    clip.unite(Rect{90, 40, 100, 48});
    const HDC clipped = MakeDC(clip, 30, 35);
    SelectObject(clipped, GetStockObject(OEM_FIXED_FONT));
    // This background makes every pixel of a cell differ from the paper, so the count below
    // measures covered area and not just ink.
    SetBkColor(clipped, RGB(1, 2, 3));
    const std::string text(40, 'X');
    TextOut(clipped, 0, 0, text.data(), 40);  // reaches from x = 30 to 350 on the screen
    // Text rows 35 to 46 meet both clip rectangles in rows 40 to 46. That is 7 rows of 20 and 7 of
    // 10 pixels, 210 in all.
    int inside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (Pixel(x, y) != kPaper) {
                ASSERT_TRUE(clip.contains(x, y)) << x << "," << y;
                ++inside;
            }
    // The text's cells cover the clip region wherever they reach it (screen rows 35 to 46).
    EXPECT_EQ(inside, 20 * 7 + 10 * 7);
    // What changed is marked for the display.
    const emu::gdi::Region dirty = emu::display::Screen().takeDirty();
    for (const Rect& r : clip.rects()) {
        EXPECT_TRUE(dirty.contains(r.left, r.top));
    }
    // The text's cells cross this point, just left of the clip, so the dirty region must be the
    // clipped area and not the text's full box.
    EXPECT_FALSE(dirty.contains(49, 40));
}

TEST_F(GdiTest, MnemonicTextUnderlinesTheMarkedCharacter)
{
    const int plain = emu::gdi::TextLineWidth(dc, "Alloc", false);
    EXPECT_EQ(emu::gdi::TextLineWidth(dc, "&Alloc", true), plain);
    // With marks on, a doubled ampersand stands for one literal ampersand; with them off, a single
    // one is already literal.
    EXPECT_EQ(emu::gdi::TextLineWidth(dc, "A&&B", true), emu::gdi::TextLineWidth(dc, "A&B", false));
    const int drawn = emu::gdi::DrawTextLine(dc, 0, 0, "A&lloc", RGB(0, 0, 255), true);
    EXPECT_EQ(drawn, plain);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    // The underline is a full row under the 'l' cell and nowhere else.
    const int aWidth = LOWORD(GetTextExtent(dc, "A", 1));
    const int lWidth = LOWORD(GetTextExtent(dc, "l", 1));
    // Row tmAscent lies just below the baseline, where none of these letters has ink, so blue
    // there can only be the underline.
    for (int x = 0; x < plain; ++x) {
        const bool underlined = x >= aWidth && x < aWidth + lWidth;
        EXPECT_EQ(Pixel(x, tm.tmAscent) == 0x0000FF, underlined) << x;
    }
}

TEST_F(GdiTest, BadArgumentsFailWithoutDrawing)
{
    TEXTMETRIC tm;
    EXPECT_FALSE(TextOut(0, 0, 0, "x", 1));
    EXPECT_FALSE(TextOut(dc, 0, 0, nullptr, 3));
    EXPECT_FALSE(TextOut(dc, 0, 0, "x", -1));
    // 0x4321 names no context. The extent call has no separate failure result, so it reports 0.
    EXPECT_EQ(GetTextExtent(0x4321, "x", 1), 0u);
    EXPECT_FALSE(GetTextMetrics(0x4321, &tm));
    EXPECT_FALSE(GetTextMetrics(dc, nullptr));
    EXPECT_TRUE(TextOut(dc, -30000, 30000, "x", 1));  // nothing of it on screen
    // One check at the end covers all the calls above: the refused ones and the one far off the
    // screen changed no pixel.
    EXPECT_EQ(ChangedBounds(), Rect{});
}

}  // namespace
