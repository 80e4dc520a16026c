// Random presses, drags, double clicks and keys on a list box with its own bar and on a scroll bar
// control: whatever comes, the list shows a possible first item, its bar says where it is, the
// selection names an item or none, and the control's position stays in its range.
#include <random>

#include "../dialogs/dialog_fixture.h"

namespace {

// Runs one dialog for each of six seeds and compares what the controls report about themselves
// after random input. The dialog procedure fills the list, sets the bar's range and then plays the
// parent's part, moving the bar control when WM_VSCROLL asks for it. The queued steps reach the
// dialog through the handle stored at WM_INITDIALOG; they read the state first and inject new
// input afterwards. The last step ends the dialog, since the procedure does not act on the OK
// button.
constexpr int16_t kList = 100;
constexpr int16_t kBar = 200;
constexpr int kItems = 40;

class ScrollRandomTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddTemplate("SCROLL",
                    {
                        Control("ListBox", "", kList, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 5, 5, 80, 60),
                        Control("ScrollBar", "", kBar, SBS_VERT | WS_TABSTOP, 95, 5, 10, 60),
                        Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 115, 5, 40, 14),
                    });
    }
};

TEST_F(ScrollRandomTest, ListAndBarsStayConsistentUnderRandomInput)
{
    static const WORD kKeys[] = {VK_TAB, VK_UP, VK_DOWN, VK_PRIOR, VK_NEXT, VK_HOME, VK_END, VK_LEFT, VK_RIGHT};
    int checked = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        HWND dialog = 0;
        std::vector<std::string> problems;
        std::vector<std::function<void()>> steps;
        for (int step = 0; step < 100; ++step) {
            steps.push_back([&] {
                if (!IsWindow(dialog)) {
                    return;
                }
                HWND list = GetDlgItem(dialog, kList);
                HWND bar = GetDlgItem(dialog, kBar);
                RECT client{};
                GetClientRect(list, &client);
                // Integer division counts only the rows that fit whole. With ten such rows the
                // last possible first item is 40 - 10 = 30, and a greater top would leave empty
                // space below the last item.
                const int rows = client.bottom / static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
                const auto top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
                const auto selection = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
                if (top < 0 || top > kItems - rows) {
                    problems.push_back("top " + std::to_string(top) + " with " + std::to_string(rows) + " rows");
                }
                // The list keeps its first item and its bar's position as two values; a scroll
                // that updates one without the other shows up here.
                if (GetScrollPos(list, SB_VERT) != top) {
                    problems.push_back("the list's bar says " + std::to_string(GetScrollPos(list, SB_VERT)) +
                                       ", the list shows from " + std::to_string(top));
                }
                // LB_GETCURSEL answers LB_ERR, which is -1, when nothing is selected, so -1 is
                // allowed and 39 is the highest valid index.
                if (selection < -1 || selection >= kItems) {
                    problems.push_back("selection " + std::to_string(selection));
                }
                const int pos = GetScrollPos(bar, SB_CTL);
                if (pos < 0 || pos > 20) {
                    problems.push_back("the bar's position " + std::to_string(pos));
                }
                ++checked;
                RECT area{};
                GetWindowRect(list, &area);
                RECT barArea{};
                GetWindowRect(bar, &barArea);
                for (int n = pick(1, 3); n > 0; --n) {
                    // One time in three the scroll bar control is the target, otherwise the list.
                    // Both variables hold whole window rectangles, so the list's area includes its
                    // own bar.
                    const RECT& r = pick(0, 2) == 0 ? barArea : area;
                    // Mostly at the list's own bar, at its right edge.
                    int x = pick(0, 1) ? pick(r.right - 18, r.right) : pick(r.left - 5, r.right + 5);
                    int y = pick(r.top - 10, r.bottom + 10);
                    switch (pick(0, 4)) {
                    case 0:
                        emu::InjectClick(x, y, false, static_cast<DWORD>(pick(0, 1) * 1000));
                        break;
                    case 1:
                        // A drag: press, one to four moves that may stray 60 pixels outside the
                        // control, then a release within its rectangle. The release belongs to the
                        // same case, so the next event does not start with this button still held.
                        emu::InjectMouseButton(x, y, true, false, 1000);
                        for (int m = pick(1, 4); m > 0; --m) {
                            emu::InjectMouseMove(pick(r.left - 60, r.right + 60), pick(r.top - 60, r.bottom + 60));
                        }
                        emu::InjectMouseButton(pick(r.left, r.right), pick(r.top, r.bottom), false);
                        break;
                    case 2:
                        // Two clicks at one point make the double click; the coordinates must not
                        // be drawn again between them.
                        emu::InjectClick(x, y, false, 1000);
                        emu::InjectClick(x, y);
                        break;
                    case 3:
                        emu::InjectKeyStroke(kKeys[pick(0, static_cast<int>(std::size(kKeys)) - 1)]);
                        break;
                    default:
                        // The letters match the first characters of the items, so typing can move
                        // the selection.
                        emu::InjectChar(static_cast<BYTE>('a' + pick(0, 25)));
                        break;
                    }
                }
            });
        }
        steps.push_back([&] {
            if (IsWindow(dialog)) {
                EndDialog(dialog, 1);
            }
        });
        Script(steps);
        RunDialog("SCROLL", [&](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
            if (message == WM_INITDIALOG) {
                dialog = h;
                // One block serves all forty items, each text written over the one before; that
                // works because the list box stores its own copy of a string.
                FARPTR text = GlobalLock(GlobalAlloc(GMEM_MOVEABLE, 32));
                for (int i = 0; i < kItems; ++i) {
                    // Item 0 is "a0", item 25 "z25" and item 26 "a26". The letters a to n
                    // therefore begin two items each, and o to z one.
                    std::string item(1, static_cast<char>('a' + i % 26));
                    item += std::to_string(i);
                    FarWrite(text, item.c_str(), static_cast<DWORD>(item.size() + 1));
                    SendDlgItemMessage(h, kList, LB_ADDSTRING, 0, static_cast<LPARAM>(text));
                }
                SetScrollRange(GetDlgItem(h, kBar), SB_CTL, 0, 20, FALSE);
                return TRUE;
            }
            // The high word of lParam holds the handle of the scroll bar control, which tells its
            // messages from those of other senders.
            if (message == WM_VSCROLL && HIWORD(lParam) == GetDlgItem(h, kBar)) {
                HWND bar = GetDlgItem(h, kBar);
                int pos = GetScrollPos(bar, SB_CTL);
                switch (wParam) {
                case SB_LINEUP:
                    pos -= 1;
                    break;
                case SB_LINEDOWN:
                    pos += 1;
                    break;
                case SB_PAGEUP:
                    pos -= 5;
                    break;
                case SB_PAGEDOWN:
                    pos += 5;
                    break;
                case SB_TOP:
                    pos = 0;
                    break;
                case SB_BOTTOM:
                    pos = 20;
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    // For the two thumb codes the low word carries the position; it is read as a
                    // signed 16-bit value.
                    pos = static_cast<int16_t>(LOWORD(lParam));
                    break;
                default:
                    break;
                }
                // The new position is passed on unclamped: SB_LINEUP at 0 gives -1 and SB_PAGEDOWN
                // at 18 gives 23. The steps' check of 0 to 20 thus tests that SetScrollPos keeps
                // to the range.
                SetScrollPos(bar, SB_CTL, static_cast<int16_t>(pos), TRUE);
                return TRUE;
            }
            return FALSE;
        });
        EXPECT_TRUE(problems.empty()) << "seed " << seed << ": " << problems.front();
        EXPECT_FALSE(IsWindow(dialog));
    }
    // Six seeds of 100 steps give at most 600 checks; more than half must have found the dialog
    // open.
    EXPECT_GT(checked, 6 * 50);
}

}  // namespace
