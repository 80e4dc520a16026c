// Buttons under the mouse and the keyboard: what a click does to each kind of button (a plain
// check box only reports it), the pressed look while the mouse is down, and Space.
#include "../dialogs/dialog_fixture.h"

namespace {

constexpr int16_t kBox = 300;

// Runs a two-button dialog and drives it from steps handed to Script before RunButtons is called.
// RunButtons returns once a step calls EndDialog, so the last step of a script must do so.
class ButtonTest : public DialogTest {
protected:
    int16_t RunButtons(DWORD boxStyle)
    {
        // The template name is reused, so the earlier one goes first; otherwise a second run in
        // the same test could find a box of the previous style.
        resources.dialogs.clear();
        AddTemplate("BUTTONS", {
                                   Control("Button", "&Box", kBox, boxStyle | WS_TABSTOP, 5, 5, 80, 10),
                                   Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 30, 40, 14),
                               });
        return RunDialog("BUTTONS", [this](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                dialog = h;
                // TRUE leaves the initial focus to the dialog manager, which gives it to the first
                // tab stop, the box. The Space test depends on that.
                return TRUE;
            }
            // The high word of lParam is the notification code and wParam the control id. Clicks
            // on OK are recorded too, so a list holding only kBox also shows that OK was not
            // pressed.
            if (message == WM_COMMAND && HIWORD(lParam) == BN_CLICKED) {
                clicks.push_back(static_cast<int16_t>(wParam));
            }
            return FALSE;
        });
    }

    HWND Box() const { return GetDlgItem(dialog, kBox); }

    HWND dialog = 0;
    // Grows over successive dialogs, so a test that runs several clears it before each.
    std::vector<int16_t> clicks;
};

TEST_F(ButtonTest, AClickChangesOnlyAutomaticButtonsAndAlwaysReportsIt)
{
    struct Case {
        const char* what;
        DWORD style;
        UINT afterOneClick;
        UINT afterTwoClicks;
    };
    const Case cases[] = {
        {"plain check box", BS_CHECKBOX, 0, 0},       {"automatic check box", BS_AUTOCHECKBOX, 1, 0},
        {"plain radio button", BS_RADIOBUTTON, 0, 0}, {"automatic radio button", BS_AUTORADIOBUTTON, 1, 1},
        {"push button", BS_PUSHBUTTON, 0, 0},
    };
    for (const Case& c : cases) {
        clicks.clear();
        // 9 is no check state, so a step that never ran shows up as a mismatch with 0 or 1.
        UINT one = 9, two = 9;
        Script({
            [&] {
                POINT p = CentreOf(Box());
                emu::InjectClick(p.x, p.y);
            },
            [&] {
                one = IsDlgButtonChecked(dialog, kBox);
                POINT p = CentreOf(Box());
                emu::InjectClick(p.x, p.y);
            },
            [&] {
                two = IsDlgButtonChecked(dialog, kBox);
                EndDialog(dialog, 0);
            },
        });
        RunButtons(c.style);
        EXPECT_EQ(one, c.afterOneClick) << c.what;
        EXPECT_EQ(two, c.afterTwoClicks) << c.what;
        EXPECT_EQ(clicks, (std::vector<int16_t>{kBox, kBox})) << c.what;
    }
}

TEST_F(ButtonTest, APlainCheckBoxChangesThroughCheckDlgButton)
{
    std::vector<UINT> states;
    Script({
        [&] {
            // Sets the mark without a click notification: in the whole script only Space adds to
            // clicks, leaving one entry.
            CheckDlgButton(dialog, kBox, 1);
            states.push_back(IsDlgButtonChecked(dialog, kBox));
            emu::InjectKeyStroke(VK_SPACE);  // the box has the focus: Space is a click
        },
        [&] {
            states.push_back(IsDlgButtonChecked(dialog, kBox));
            CheckDlgButton(dialog, kBox, 0);
            states.push_back(IsDlgButtonChecked(dialog, kBox));
            EndDialog(dialog, 0);
        },
    });
    RunButtons(BS_CHECKBOX);
    EXPECT_EQ(states, (std::vector<UINT>{1, 1, 0}));
    EXPECT_EQ(clicks, std::vector<int16_t>{kBox});
}

TEST_F(ButtonTest, APushButtonLooksPressedWhileTheMouseIsDownOverIt)
{
    std::vector<bool> pressed;
    // Bit 0x0004 of the button state is the pressed look; the mask drops the check and focus bits.
    auto look = [&] { pressed.push_back((SendMessage(Box(), BM_GETSTATE, 0, 0) & 0x0004) != 0); };
    Script({
        [&] {
            POINT p = CentreOf(Box());
            emu::InjectMouseButton(p.x, p.y, true);
        },
        [&] {
            look();
            POINT p = CentreOf(dialog);
            // The mouse button stays down, so the look must clear on leaving and come back on
            // return without a new press.
            emu::InjectMouseMove(p.x, p.y + 200);
        },  // away
        [&] {
            look();
            POINT p = CentreOf(Box());
            emu::InjectMouseMove(p.x, p.y);
        },  // back
        [&] {
            look();
            POINT p = CentreOf(dialog);
            emu::InjectMouseButton(p.x, p.y + 200, false);
        },
        [&] {
            look();
            EndDialog(dialog, 0);
        },
    });
    RunButtons(BS_PUSHBUTTON);
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(clicks.empty());  // released away from the button: no click
}

TEST_F(ButtonTest, TheCheckMarkIsDrawnInTheBox)
{
    // A check box with its mark shows more dark pixels in the box than one without.
    auto darkInBox = [&] {
        HDC dc = GetDC(Box());
        RECT r{};
        GetClientRect(Box(), &r);
        int dark = 0;
        for (int y = 0; y < r.bottom; ++y) {
            // x also stops at the height: the square at the left edge holds the box, and the label
            // to its right would add dark pixels of its own.
            for (int x = 0; x < r.bottom; ++x) {
                dark += GetPixel(dc, static_cast<int16_t>(x), static_cast<int16_t>(y)) == GetSysColor(COLOR_WINDOWTEXT);
            }
        }
        ReleaseDC(Box(), dc);
        return dark;
    };
    int unchecked = 0, checked = 0;
    Script({
        [&] {
            unchecked = darkInBox();
            CheckDlgButton(dialog, kBox, 1);
        },
        [&] {
            checked = darkInBox();
            EndDialog(dialog, 0);
        },
    });
    RunButtons(BS_CHECKBOX);
    EXPECT_GT(unchecked, 0);  // the frame
    // The margin asks for at least nine more dark pixels: with a frame of 40, 48 fails and 49
    // passes.
    EXPECT_GT(checked, unchecked + 8);
}

}  // namespace
