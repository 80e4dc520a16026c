// Random keys and clicks into a dialog that holds every kind of control: whatever comes, the
// dialog stays whole (the focus inside it, the edit within its limit) until a click or Space
// chooses OK or Cancel (or the test ends it), and the dialog manager ends it cleanly.
#include <random>

#include "../dialogs/dialog_fixture.h"

namespace {

// Feeds seeded random input to a dialog, running it once for each of twelve seeds. SetUp adds the
// template; the test then queues its steps with Script before RunDialog opens the dialog, and the
// dialog procedure stores the handle those steps share by reference. A step first checks the state
// that earlier input left, then injects one to three more events. Findings gather in a list that
// is judged once RunDialog has returned.
constexpr int16_t kEdit = 100;

class RandomInputTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddTemplate("ALL",
                    {
                        Control("Static", "&Size", -1, SS_LEFT, 5, 5, 25, 10),
                        Control("Edit", "", kEdit, WS_BORDER | WS_TABSTOP, 35, 5, 60, 12),
                        Control("Button", "&Plain", 101, BS_CHECKBOX | WS_TABSTOP, 5, 20, 60, 10),
                        Control("Button", "&Auto", 102, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 30, 60, 10),
                        Control("Button", "Group", -1, BS_GROUPBOX | WS_GROUP, 70, 18, 80, 40),
                        Control("Button", "&One", 103, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 75, 28, 60, 10),
                        Control("Button", "&Two", 104, BS_AUTORADIOBUTTON, 75, 40, 60, 10),
                        Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 5, 70, 40, 14),
                        Control("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 50, 70, 40, 14),
                    });
    }
};

TEST_F(RandomInputTest, TheDialogStaysWholeUntilItIsEnded)
{
    static const WORD kKeys[] = {VK_TAB,    VK_LEFT,  VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_BACK,
                                 VK_DELETE, VK_SPACE, 'S',      'P',   'A',     'O',     'T'};
    int totalSteps = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        // The engine yields the same sequence for the same seed, and the failure messages name the
        // seed, so a failing run can be repeated.
        std::mt19937 random(seed);
        HWND dialog = 0;
        std::vector<std::string> problems;
        int stepsSeen = 0;
        RECT area{};
        std::vector<std::function<void()>> steps;
        for (int step = 0; step < 80; ++step) {
            steps.push_back([&] {
                // Earlier input may have ended the dialog; a step that still runs then does
                // nothing and is not counted in stepsSeen.
                if (!IsWindow(dialog)) {
                    return;
                }
                ++stepsSeen;
                HWND focus = GetFocus();
                if (focus != dialog && !IsChild(dialog, focus)) {
                    problems.push_back("the focus left the dialog");
                }
                if (GetWindowTextLength(GetDlgItem(dialog, kEdit)) > 40) {
                    problems.push_back("the edit passed its limit");
                }
                GetWindowRect(dialog, &area);
                for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n) {
                    // Ten equal chances: 0 to 3 type a character, 4 to 7 press a key from kKeys, 8
                    // and 9 click, which makes 40, 40 and 20 percent.
                    int what = std::uniform_int_distribution<int>(0, 9)(random);
                    if (what < 4) {
                        // Starting at 0x20 leaves out control characters such as Enter and Escape;
                        // going up to 0xFF takes in the characters above ASCII.
                        emu::InjectChar(static_cast<BYTE>(std::uniform_int_distribution<int>(0x20, 0xFF)(random)));
                    } else if (what < 8) {
                        WORD vk = kKeys[std::uniform_int_distribution<size_t>(0, std::size(kKeys) - 1)(random)];
                        bool shift = std::uniform_int_distribution<int>(0, 3)(random) == 0;
                        bool alt = std::uniform_int_distribution<int>(0, 5)(random) == 0;
                        emu::InjectKeyStroke(vk, shift, false, alt);
                    } else {
                        // The range reaches ten pixels past the dialog on both sides, so some
                        // clicks land on the frame or miss the window.
                        int x = std::uniform_int_distribution<int>(area.left - 10, area.right + 10)(random);
                        int y = std::uniform_int_distribution<int>(area.top - 10, area.bottom + 10)(random);
                        emu::InjectClick(x, y);
                    }
                }
            });
        }
        steps.push_back([&] {
            if (IsWindow(dialog)) {
                EndDialog(dialog, 1);  // still open after all the input: end it here
            }
        });
        Script(steps);
        int16_t result = RunDialog("ALL", [&](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                dialog = h;
                SendDlgItemMessage(h, kEdit, EM_LIMITTEXT, 40, 0);
                return TRUE;
            }
            if (message == WM_COMMAND && HIWORD(lParam) == BN_CLICKED && (wParam == IDOK || wParam == IDCANCEL)) {
                // IDOK is 1 and IDCANCEL is 2, so a chosen button gives 11 or 12. Without the
                // added 10, OK would return the same 1 as the closing step.
                EndDialog(h, static_cast<int16_t>(wParam + 10));
            }
            return FALSE;
        });
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(problems.empty()) << "seed " << seed << ": " << problems.front();
        EXPECT_TRUE(result == 1 || result == IDOK + 10 || result == IDCANCEL + 10) << "seed " << seed;
        EXPECT_FALSE(IsWindow(dialog));
        totalSteps += stepsSeen;
    }
    // Twelve seeds of 80 steps give at most 960; more than 120 must have found their dialog open,
    // an average above ten for a seed.
    EXPECT_GT(totalSteps, 12 * 10) << "the dialogs ended too soon to have been tried";
}

}  // namespace
