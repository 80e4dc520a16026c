// GDI objects: stock objects, selection, deletion, colours and modes, and handles that name
// nothing.
#include "gdi_fixture.h"

namespace {

// Exercises handles through what the calls give back: selecting yields the previous object,
// setters yield the previous value, and zero means refusal. Most tests work on the fixture's
// device context, which starts with default colours, brush, pen and font. An object that is
// selected can't be deleted, so the tests put the old one back first. The last test boots the
// machine itself to see which objects outlive a second boot.
TEST_F(GdiTest, DefaultsOfANewDeviceContext)
{
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    // What is selected shows in what SelectObject gives back.
    EXPECT_EQ(SelectObject(dc, GetStockObject(OEM_FIXED_FONT)), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, GetStockObject(GRAY_BRUSH)), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), GetStockObject(BLACK_PEN));
}

TEST_F(GdiTest, SelectObjectReturnsThePreviousObjectOfTheSameKind)
{
    const HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    ASSERT_NE(brush, 0);
    ASSERT_NE(pen, 0);
    // The three kinds are selected in one order and restored in another, so a single shared slot
    // for the previous object would show up.
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    // Selecting one kind leaves the others as they were.
    EXPECT_EQ(SelectObject(dc, oldFont), GetStockObject(OEM_FIXED_FONT));
    EXPECT_EQ(SelectObject(dc, oldBrush), brush);
    EXPECT_EQ(SelectObject(dc, oldPen), pen);
    // Both deletions succeed only because the lines above deselected the objects.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(GdiTest, StockObjectsSurviveDeleteAndSelectedObjectsAreKept)
{
    for (int16_t stock :
         {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN,
          OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT}) {
        const HGDIOBJ object = GetStockObject(stock);
        ASSERT_NE(object, 0) << stock;
        // Deleting a stock object reports success but does nothing: the next lines get the same
        // handle and can still select it.
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetStockObject(stock), object);
        EXPECT_NE(SelectObject(dc, object), 0) << stock;
    }
    // Index 9 is a gap between NULL_PEN (8) and OEM_FIXED_FONT (10); the other two lie outside the
    // range.
    EXPECT_EQ(GetStockObject(9), 0);
    EXPECT_EQ(GetStockObject(-1), 0);
    EXPECT_EQ(GetStockObject(200), 0);

    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    // The loop above selected each stock brush in turn, so this is NULL_BRUSH rather than the
    // default white one.
    const HGDIOBJ old = SelectObject(dc, brush);
    EXPECT_FALSE(DeleteObject(brush));  // still drawn with
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));  // already gone
    // A stale handle is refused and leaves the current selection in place.
    EXPECT_EQ(SelectObject(dc, brush), 0);
}

TEST_F(GdiTest, ColourAndModeSettersGiveThePreviousValue)
{
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // Zero can't be mistaken for a previous mode, since TRANSPARENT is 1 and OPAQUE is 2.
    EXPECT_EQ(SetBkMode(dc, 7), 0);  // no such mode: refused, nothing changed
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    EXPECT_EQ(CreatePen(9, 1, 0), 0);
}

TEST_F(GdiTest, NoHandleValueCrashesOrNamesTheWrongKind)
{
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and the loop would
    // not end.
    for (int value = 0; value <= 0xFFFF; ++value) {
        const auto h = static_cast<WORD>(value);
        TEXTMETRIC tm;
        // Live device contexts, such as the fixture's own, would accept these calls and draw.
        if (emu::gdi::IsDeviceContext(h)) continue;
        ASSERT_FALSE(TextOut(h, 0, 0, "x", 1)) << h;
        ASSERT_FALSE(GetTextMetrics(h, &tm));
        ASSERT_EQ(SetBkMode(h, OPAQUE), 0);
        ASSERT_FALSE(PatBlt(h, 0, 0, 5, 5, PATCOPY));
        ASSERT_FALSE(DrawIcon(h, 0, 0, brush));
        // A nonzero result means the value named a real drawing object. Its kind isn't known here,
        // so all three defaults are put back.
        if (h != brush && SelectObject(dc, h) != 0) {
            // Only real brushes, pens and fonts may be selected; put the default back.
            SelectObject(dc, GetStockObject(WHITE_BRUSH));
            SelectObject(dc, GetStockObject(BLACK_PEN));
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
        }
    }
    EXPECT_EQ(SelectObject(dc, dc), 0);  // a device context is not a drawing object
    EXPECT_FALSE(DeleteObject(dc));
    EXPECT_TRUE(emu::gdi::IsDeviceContext(dc));
    // None of the refused calls touched the screen.
    EXPECT_EQ(ChangedBounds(), emu::gdi::Rect{});
    DeleteObject(brush);
}

TEST_F(GdiTest, DeletedDeviceContextIsGone)
{
    // Created directly rather than with MakeDC, which would have TearDown delete it again.
    const HDC other = emu::gdi::CreateDeviceContext({0, 0, emu::gdi::Region(emu::gdi::Rect{0, 0, 10, 10})});
    ASSERT_TRUE(emu::gdi::IsDeviceContext(other));
    EXPECT_TRUE(emu::gdi::DeleteDeviceContext(other));
    EXPECT_FALSE(emu::gdi::DeleteDeviceContext(other));
    EXPECT_FALSE(TextOut(other, 0, 0, "x", 1));
    // A valid handle of another kind is refused as well.
    EXPECT_FALSE(emu::gdi::DeleteDeviceContext(GetStockObject(WHITE_BRUSH)));
}

}  // namespace

namespace {

// Uses no fixture, because it controls booting itself and needs no screen.
TEST(GdiMachine, ABootLeavesOnlyTheStockObjects)
{
    emu::Boot();
    const HGDIOBJ stock = GetStockObject(GRAY_BRUSH);
    const HBRUSH made = CreateSolidBrush(RGB(3, 3, 3));
    ASSERT_NE(made, 0);
    // Boots again with no Shutdown in between; stock handles must keep their values while created
    // objects vanish.
    emu::Boot();
    EXPECT_EQ(GetStockObject(GRAY_BRUSH), stock);
    EXPECT_FALSE(DeleteObject(made));  // gone with the machine that made it
    emu::Shutdown();
}

}  // namespace
