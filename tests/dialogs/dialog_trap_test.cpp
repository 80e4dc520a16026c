// Dialogs driven by random keys and clicks while the dialog procedure destroys a window (the
// dialog, one of its controls or its owner) at a random message: the dialog manager stops where
// its windows went, the modal loop ends, and nothing uses a window after it went (the sanitizer
// build checks that).
#include <random>
#include <set>
#include <vector>

#include "dialog_fixture.h"

namespace {

// Runs one dialog 120 times while random keys and clicks drive it, and destroys a window in the
// middle of some message. Script queues the input steps, RunDialog then blocks in the modal loop,
// and its hook counts messages down to the one where the trap fires. The locals are captured by
// reference, so Script and RunDialog have to stay in the same pass of the loop. Afterwards the
// dialog must be gone, a surviving owner enabled, and the fault list empty.
TEST_F(DialogTest, DialogsWhoseWindowsAreDestroyedAtAnyMessageEndCleanly)
{
    AddTemplate("TRAP", {
                            Control("Static", "&Name:", -1, SS_LEFT, 5, 5, 30, 10),
                            Control("Edit", "hello", 100, WS_BORDER | WS_TABSTOP, 40, 5, 60, 12),
                            Control("Button", "&Check", 101, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 20, 60, 10),
                            Control("Button", "One", 201, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 70, 20, 40, 10),
                            Control("Button", "Two", 202, BS_AUTORADIOBUTTON, 70, 30, 40, 10),
                            Control("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 5, 60, 40, 14),
                            Control("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 50, 60, 40, 14),
                            Control("Button", "&Apply", 103, BS_PUSHBUTTON, 95, 60, 40, 14),
                        });
    std::mt19937 rng(20261224);
    // Both bounds are inclusive, so pick(40) gives 0 to 39; n must be at least 1, as n - 1 would
    // wrap at zero.
    auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const WORD keys[] = {VK_TAB, VK_RETURN, VK_ESCAPE, VK_SPACE, VK_LEFT, VK_DOWN, 'C', 'N', 'A', 'x'};
    int fired = 0;
    for (int run = 0; run < 120; ++run) {
        HWND owner =
            CreateWindow("Static", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0, instance, 0);
        ASSERT_NE(owner, 0);
        HWND dialog = 0;
        int countdown = static_cast<int>(pick(40));
        size_t relation = pick(3);
        std::vector<std::function<void()>> steps;
        for (int n = 0; n < 12; ++n) {
            steps.push_back([&, n] {
                if (!IsWindow(dialog)) {
                    return;
                }
                if (n % 3 == 2) {
                    // GetDlgItem gives 0 once the trap has destroyed that control; the click then
                    // goes to the middle of the dialog.
                    HWND control =
                        GetDlgItem(dialog, std::vector<int16_t>{100, 101, 201, 202, IDOK, IDCANCEL, 103}[pick(7)]);
                    POINT p = CentreOf(control != 0 ? control : dialog);
                    emu::InjectClick(p.x, p.y, false, 1000);
                } else {
                    emu::InjectKeyStroke(keys[pick(std::size(keys))], pick(4) == 0, false, pick(4) == 0);
                }
            });
        }
        Script(steps);
        RunDialog(
            "TRAP",
            [&](HWND h, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
                if (message == WM_INITDIALOG) {
                    dialog = h;
                }
                // A countdown of 2 fires at the third message and is left at -1. The first test
                // then stops it, so the messages sent by DestroyWindow itself cannot fire it
                // again.
                if (countdown >= 0 && countdown-- == 0) {
                    HWND victims[] = {h, GetFocus() != 0 && IsChild(h, GetFocus()) ? GetFocus() : GetDlgItem(h, 100),
                                      owner};
                    ++fired;
                    DestroyWindow(victims[relation]);
                }
                if (message == WM_COMMAND && HIWORD(lParam) == BN_CLICKED && (wParam == IDOK || wParam == IDCANCEL)) {
                    EndDialog(h, static_cast<int16_t>(wParam));
                }
                return message == WM_INITDIALOG ? TRUE : FALSE;
            },
            owner);
        EXPECT_FALSE(IsWindow(dialog)) << "run " << run;
        // With relation 2 the owner may already be gone; otherwise the modal loop must have
        // enabled it again.
        if (IsWindow(owner)) {
            EXPECT_TRUE(IsWindowEnabled(owner)) << "run " << run;
            DestroyWindow(owner);
        }
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_TRUE(emu::Faults().empty());
    // Without this a countdown too long for the dialogs would let the test pass with nothing
    // destroyed.
    EXPECT_GT(fired, 40);  // the trap went off in a good part of the runs
}

}  // namespace
