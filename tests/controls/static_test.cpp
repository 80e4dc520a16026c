// Static text controls as they appear on the screen: alignment, the mnemonic's underline, and
// SS_NOPREFIX showing the '&' itself.
#include "../dialogs/dialog_fixture.h"

namespace {

// Where the dark pixels of a control lie, and how many there are.
struct Ink {
    int left = -1;
    int right = -1;
    int count = 0;
    int width = 0;
};

Ink InkOf(HWND control)
{
    Ink ink;
    RECT r{};
    GetClientRect(control, &r);
    ink.width = r.right;
    HDC dc = GetDC(control);
    for (int x = 0; x < r.right; ++x) {
        for (int y = 0; y < r.bottom; ++y) {
            if (GetPixel(dc, static_cast<int16_t>(x), static_cast<int16_t>(y)) == GetSysColor(COLOR_WINDOWTEXT)) {
                ink.left = ink.left < 0 ? x : ink.left;
                ink.right = x + 1;
                ++ink.count;
            }
        }
    }
    ReleaseDC(control, dc);
    return ink;
}

class StaticTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddTemplate("STATICS", {
                                   Control("Static", "Name", 1, SS_LEFT, 5, 5, 100, 10),
                                   Control("Static", "Name", 2, SS_CENTER, 5, 20, 100, 10),
                                   Control("Static", "Name", 3, SS_RIGHT, 5, 35, 100, 10),
                                   Control("Static", "&Name", 4, SS_LEFT, 5, 50, 100, 10),
                                   Control("Static", "&Name", 5, SS_LEFT | SS_NOPREFIX, 5, 65, 100, 10),
                               });
    }
};

TEST_F(StaticTest, TextIsAlignedAndTheMnemonicUnderlined)
{
    Ink ink[6];
    HWND dialog = 0;
    Script({[&] {
        for (int id = 1; id <= 5; ++id) {
            ink[id] = InkOf(GetDlgItem(dialog, static_cast<int16_t>(id)));
        }
        EndDialog(dialog, 0);
    }});
    RunDialog("STATICS", [&](HWND h, UINT message, WPARAM, LPARAM) -> BOOL {
        if (message == WM_INITDIALOG) {
            dialog = h;
        }
        return FALSE;
    });
    const Ink& left = ink[1];
    const Ink& centre = ink[2];
    const Ink& right = ink[3];
    ASSERT_GT(left.count, 0);
    EXPECT_LE(left.left, 1);
    EXPECT_LE(std::abs((centre.left + centre.right) - centre.width), 2);
    EXPECT_GE(right.right, right.width - 1);
    EXPECT_EQ(centre.count, left.count);
    EXPECT_EQ(right.count, left.count);
    // "&Name": the same letters with a line under the N; SS_NOPREFIX: an '&' before them.
    EXPECT_LE(std::abs((ink[4].right - ink[4].left) - (left.right - left.left)), 1);  // the line spans N's cell
    EXPECT_GT(ink[4].count, left.count);
    EXPECT_GT(ink[5].right - ink[5].left, left.right - left.left + 2);
}

}  // namespace
