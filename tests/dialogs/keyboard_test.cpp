// The dialog keyboard interface, driven by injected keys: the first focus, Tab and Shift+Tab,
// Enter, Esc, Space, mnemonics, arrows within a group, and the default button's border.
#include <vector>

#include "dialog_fixture.h"

namespace {

// Opens dialogs from four templates, plays injected keys into them and checks where the focus,
// selection, check marks and default border end up. A test calls Script first, because
// RunUntilChosen does not return until the dialog has closed. A step runs when the system waits
// for input, so keys injected by one step have been handled when the next one looks. Steps store
// what they see in locals, and most checks follow after the dialog is gone.
constexpr int16_t kEdit = 100;
constexpr int16_t kCheck = 101;
constexpr int16_t kOff = 102;
constexpr int16_t kApply = 103;

// The dialog procedure fills `dialog` at WM_INITDIALOG, before a step can need it, and appends to
// `commands`. A second run in the same test overwrites the first and adds to the second.
class KeyboardTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The Tab ring is edit, check box, OK, Cancel, so Shift+Tab from the edit lands on Cancel.
        // Changing the order or the WS_TABSTOP flags changes what several tests expect.
        AddTemplate("KEYS", {
                                Control("Static", "&Name:", -1, SS_LEFT, 5, 5, 30, 10),
                                Control("Edit", "hello", kEdit, WS_BORDER | WS_TABSTOP, 40, 5, 60, 12),
                                Control("Button", "&Check", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 20, 60, 10),
                                Control("Button", "Off", kOff, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 5, 35, 40, 14),
                                Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 5, 60, 40, 14),
                                Control("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 50, 60, 40, 14),
                                Control("Button", "&Apply", kApply, BS_PUSHBUTTON, 95, 60, 40, 14),
                            });
        // No button here has BS_DEFPUSHBUTTON or the id IDOK, so an IDOK command can't come from a
        // control.
        AddTemplate("NODEFAULT", {
                                     Control("Edit", "", kEdit, WS_BORDER | WS_TABSTOP, 5, 5, 60, 12),
                                     Control("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 5, 30, 40, 14),
                                 });
        // WS_GROUP on 201 starts the group and WS_GROUP on OK ends it, which keeps the arrows
        // within 201 to 203.
        AddTemplate("RADIOS",
                    {
                        Control("Button", "One", 201, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 5, 5, 50, 10),
                        Control("Button", "Two", 202, BS_AUTORADIOBUTTON, 5, 15, 50, 10),
                        Control("Button", "Three", 203, BS_AUTORADIOBUTTON, 5, 25, 50, 10),
                        Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 5, 40, 40, 14),
                    });
        // The static sits inside the group, between the two check boxes, so an arrow key has to
        // step across it.
        AddTemplate("LABELLED",
                    {
                        Control("Button", "A", 301, BS_CHECKBOX | WS_TABSTOP | WS_GROUP, 5, 5, 50, 10),
                        Control("Static", "label", -1, SS_LEFT, 5, 15, 50, 10),
                        Control("Button", "B", 302, BS_CHECKBOX | WS_TABSTOP, 5, 25, 50, 10),
                        Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 5, 40, 40, 14),
                    });
    }

    // Runs a dialog whose procedure ends it with the id of the first button chosen (a BN_CLICKED
    // command), returning that id; the steps see the dialog in `dialog`.
    int16_t RunUntilChosen(LPCSTR name, std::function<void(HWND)> init = nullptr)
    {
        // `init` runs inside WM_INITDIALOG, so what it sets is in place before the first key.
        // Returning TRUE there leaves the first focus to the dialog manager.
        return RunDialog(name, [this, init](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                dialog = h;
                if (init) {
                    init(h);
                }
                return TRUE;
            }
            // The notification code is in the high word of lParam; testing it keeps the edit's own
            // notifications out of `commands`. Check box and radio clicks are recorded but leave
            // the dialog open, so those tests end it from a step.
            if (message == WM_COMMAND && HIWORD(lParam) == BN_CLICKED) {
                commands.push_back(static_cast<int16_t>(wParam));
                if (wParam == IDOK || wParam == IDCANCEL || wParam == kApply) {
                    EndDialog(h, static_cast<int16_t>(wParam));
                }
            }
            return FALSE;
        });
    }

    int16_t FocusId() const { return GetDlgCtrlID(GetFocus()); }

    HWND dialog = 0;
    std::vector<int16_t> commands;
};

// The result 5 is neither a button id the procedure ends with nor the 0 of a cancelled dialog, so
// it proves that the step ended it. EM_GETSEL packs the start in the low word and the end in the
// high word: 0 and 5 cover "hello".
TEST_F(KeyboardTest, FocusStartsAtTheFirstTabStopWithItsTextSelected)
{
    int16_t focus = 0;
    DWORD selection = 0;
    Script({[&] {
        focus = FocusId();
        selection = static_cast<DWORD>(SendDlgItemMessage(dialog, kEdit, EM_GETSEL, 0, 0));
        EndDialog(dialog, 5);
    }});
    EXPECT_EQ(RunUntilChosen("KEYS"), 5);
    EXPECT_EQ(focus, kEdit);
    EXPECT_EQ(selection, static_cast<DWORD>(MAKELONG(0, 5)));
}

TEST_F(KeyboardTest, TabAndShiftTabVisitTheTabStopsInTemplateOrder)
{
    // The static, the disabled button and Apply (no WS_TABSTOP) are passed over; both ends wrap.
    struct Case {
        bool shift;
        std::vector<int16_t> visited;
    };
    const Case cases[] = {
        {false, {kEdit, kCheck, IDOK, IDCANCEL, kEdit}},
        {true, {kEdit, IDCANCEL, IDOK, kCheck, kEdit}},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> visited;
        std::vector<std::function<void()>> steps;
        for (size_t i = 0; i < c.visited.size(); ++i) {
            // `i` is captured by value because the step runs after the loop has finished; the
            // references stay valid because RunUntilChosen is called within the same case.
            steps.push_back([&, i] {
                visited.push_back(FocusId());
                // Five expected stops need four Tabs: the last step records the focus and closes
                // the dialog instead of moving on.
                if (i + 1 < c.visited.size()) {
                    emu::InjectKeyStroke(VK_TAB, c.shift);
                } else {
                    EndDialog(dialog, 0);
                }
            });
        }
        Script(steps);
        RunUntilChosen("KEYS");
        EXPECT_EQ(visited, c.visited) << (c.shift ? "Shift+Tab" : "Tab");
    }
}

// The edit opens with "hello" selected, so 'x' replaces it and 'y' makes "xy". Four Tabs go
// through the check box, OK and Cancel back to the edit, where the selection must be 0 to 2.
TEST_F(KeyboardTest, TabIntoAnEditSelectsAllOfItsText)
{
    DWORD selection = 0;
    Script({
        [&] {
            // Type over the selection, then go round to the edit again.
            emu::InjectChar('x');
            emu::InjectChar('y');
            for (int i = 0; i < 4; ++i) {
                emu::InjectKeyStroke(VK_TAB);
            }
        },
        [&] {
            selection = static_cast<DWORD>(SendDlgItemMessage(dialog, kEdit, EM_GETSEL, 0, 0));
            EndDialog(dialog, 0);
        },
    });
    RunUntilChosen("KEYS");
    EXPECT_EQ(selection, static_cast<DWORD>(MAKELONG(0, 2)));
}

struct ChoiceCase {
    const char* what;
    const char* dialog;
    std::vector<std::pair<WORD, bool>> keys;  // virtual key, with Shift
    // Held for the whole key list, unlike Shift, which is set key by key.
    bool alt;
    WORD defaultId;  // DM_SETDEFID at start; 0: the template's
    // The id that the procedure passes to EndDialog and DialogBox returns.
    int16_t chosen;
};

class ChoiceTest : public KeyboardTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The keys go in as one step. If they choose nothing, the script runs out and the dialog ends as
// cancelled with 0, which matches no expected id, so a wrong key path fails instead of hanging.
TEST_P(ChoiceTest, KeysChooseTheButtonThePlatformChooses)
{
    const ChoiceCase& c = GetParam();
    Script({
        [&] {
            for (auto [vk, shift] : c.keys) {
                emu::InjectKeyStroke(vk, shift, false, c.alt);
            }
        },
    });
    int16_t result = RunUntilChosen(c.dialog, [&](HWND h) {
        if (c.defaultId != 0) {
            SendMessage(h, DM_SETDEFID, c.defaultId, 0);
        }
    });
    EXPECT_EQ(result, c.chosen) << c.what;
}

// Where the keys begin with Shift+Tab, the focus goes from the edit back to Cancel. Enter must
// then give IDCANCEL although OK is the template's default button.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"Enter in an edit: the default button", "KEYS", {{VK_RETURN, false}}, false, 0, IDOK},
        ChoiceCase{
            "Enter on a push button: that button", "KEYS", {{VK_TAB, true}, {VK_RETURN, false}}, false, 0, IDCANCEL},
        ChoiceCase{"Esc: IDCANCEL", "KEYS", {{VK_ESCAPE, false}}, false, 0, IDCANCEL},
        ChoiceCase{"Enter after DM_SETDEFID", "KEYS", {{VK_RETURN, false}}, false, IDCANCEL, IDCANCEL},
        ChoiceCase{"Space on a push button", "KEYS", {{VK_TAB, true}, {VK_SPACE, false}}, false, 0, IDCANCEL},
        ChoiceCase{"Alt+mnemonic clicks a push button", "KEYS", {{'A', false}}, true, 0, kApply},
        ChoiceCase{"Enter without a default button: IDOK", "NODEFAULT", {{VK_RETURN, false}}, false, 0, IDOK}));

// A static can't take the focus, so Alt+N has to pass it on to the edit that follows. The Tab
// beforehand puts the focus on the check box, otherwise landing on the edit would prove nothing.
TEST_F(KeyboardTest, MnemonicOfALabelMovesToTheControlAfterIt)
{
    int16_t afterLabel = 0;
    bool checked = false;
    Script({
        [&] { emu::InjectKeyStroke(VK_TAB); },  // away from the edit first
        [&] { emu::InjectKeyStroke('N', false, false, true); },
        [&] {
            afterLabel = FocusId();
            emu::InjectKeyStroke('C', false, false, true);  // a check box: focus and click
        },
        [&] {
            checked = IsDlgButtonChecked(dialog, kCheck) != 0;
            EndDialog(dialog, 0);
        },
    });
    RunUntilChosen("KEYS");
    EXPECT_EQ(afterLabel, kEdit);
    EXPECT_TRUE(checked);
    // A single entry shows that Alt+C clicked once and that neither Tab nor the label's mnemonic
    // clicked a button.
    EXPECT_EQ(commands, std::vector<int16_t>{kCheck});
}

// The focus starts on 201, the first tab stop. Three Downs visit 202, 203 and 201 again, and Up
// from there wraps to 203; at each stop the focused radio button is checked and the other two are
// clear.
TEST_F(KeyboardTest, ArrowsMoveWithinTheGroupAndChooseRadioButtons)
{
    struct Seen {
        int16_t focus;
        UINT one, two, three;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        seen.push_back({FocusId(), IsDlgButtonChecked(dialog, 201), IsDlgButtonChecked(dialog, 202),
                        IsDlgButtonChecked(dialog, 203)});
    };
    Script({
        [&] { emu::InjectKeyStroke(VK_DOWN); },
        [&] {
            look();
            emu::InjectKeyStroke(VK_DOWN);
        },
        [&] {
            look();
            emu::InjectKeyStroke(VK_DOWN);
        },  // past the last: back to the first
        [&] {
            look();
            emu::InjectKeyStroke(VK_UP);
        },
        [&] {
            look();
            EndDialog(dialog, 0);
        },
    });
    RunUntilChosen("RADIOS");
    // Stops here if a step did not run, since the loop below indexes `expected` by the size of
    // `seen`.
    ASSERT_EQ(seen.size(), 4u);
    const Seen expected[] = {{202, 0, 1, 0}, {203, 0, 0, 1}, {201, 1, 0, 0}, {203, 0, 0, 1}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].focus, expected[i].focus) << "step " << i;
        EXPECT_EQ(seen[i].one, expected[i].one) << "step " << i;
        EXPECT_EQ(seen[i].two, expected[i].two) << "step " << i;
        EXPECT_EQ(seen[i].three, expected[i].three) << "step " << i;
    }
}

// Down from 301 must reach 302 in one press, and Up must come back the same way.
TEST_F(KeyboardTest, ArrowsPassOverLabels)
{
    std::vector<int16_t> visited;
    Script({
        [&] {
            visited.push_back(FocusId());
            emu::InjectKeyStroke(VK_DOWN);
        },
        [&] {
            visited.push_back(FocusId());
            emu::InjectKeyStroke(VK_UP);
        },
        [&] {
            visited.push_back(FocusId());
            EndDialog(dialog, 0);
        },
    });
    RunUntilChosen("LABELLED");
    EXPECT_EQ(visited, (std::vector<int16_t>{301, 302, 301}));
    EXPECT_TRUE(commands.empty());  // moving onto a check box does not click it
}

// Checks the default button twice over, by its style and by its pixels, since a style change
// without a repaint would leave the old border on screen. Looking from a step works because
// pending paints are delivered before the system waits for input.
TEST_F(KeyboardTest, TheDefaultBorderFollowsTheFocusedPushButton)
{
    struct Look {
        UINT ok;
        UINT cancel;
        bool okThick;
        bool cancelThick;
    };
    // The low four bits of a button's style hold its type; the mask drops the window flags above
    // them.
    auto typeOf = [&](int16_t id) {
        return static_cast<UINT>(GetWindowLong(GetDlgItem(dialog, id), GWL_STYLE) & 0x0F);
    };
    // The second frame line, one pixel in from the left edge, is black only on the default button.
    auto thick = [&](int16_t id) {
        HWND button = GetDlgItem(dialog, id);
        RECT r{};
        GetClientRect(button, &r);
        HDC dc = GetDC(button);
        // Halfway down the left edge the sample is clear of the corners and of the top and bottom
        // frame lines.
        COLORREF c = GetPixel(dc, 1, static_cast<int16_t>(r.bottom / 2));
        ReleaseDC(button, dc);
        return c == GetSysColor(COLOR_WINDOWFRAME);
    };
    std::vector<Look> looks;
    auto look = [&] { looks.push_back({typeOf(IDOK), typeOf(IDCANCEL), thick(IDOK), thick(IDCANCEL)}); };
    Script({
        [&] {
            look();
            emu::InjectKeyStroke(VK_TAB, true);
        },  // to Cancel
        [&] {
            look();
            emu::InjectKeyStroke(VK_TAB);
        },  // to the edit
        [&] {
            look();
            EndDialog(dialog, 0);
        },
    });
    RunUntilChosen("KEYS");
    ASSERT_EQ(looks.size(), 3u);
    // With the focus in the edit, OK has the border as the template's default. Shift+Tab to Cancel
    // moves it there, and Tab back to the edit returns it to OK.
    const Look expected[] = {{BS_DEFPUSHBUTTON, BS_PUSHBUTTON, true, false},
                             {BS_PUSHBUTTON, BS_DEFPUSHBUTTON, false, true},
                             {BS_DEFPUSHBUTTON, BS_PUSHBUTTON, true, false}};
    for (size_t i = 0; i < looks.size(); ++i) {
        EXPECT_EQ(looks[i].ok, expected[i].ok) << "step " << i;
        EXPECT_EQ(looks[i].cancel, expected[i].cancel) << "step " << i;
        EXPECT_EQ(looks[i].okThick, expected[i].okThick) << "step " << i;
        EXPECT_EQ(looks[i].cancelThick, expected[i].cancelThick) << "step " << i;
    }
}

}  // namespace
