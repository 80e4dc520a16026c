// Random MDI operations while a window procedure destroys a window (the child that hears the
// message, another child or the client itself) at a random message: the operations stop where
// their windows went, and nothing uses a window or the client's record after it went (the
// sanitizer build checks that).
#include <random>
#include <set>

#include "mdi_fixture.h"

namespace mditest {
namespace {

class MdiTrap : public MdiTest {
protected:
    // Every listed child is a live window whose parent lists it once.
    static void ExpectWholeTree()
    {
        // One set serves the whole walk, so a window listed under two parents fails as well as one
        // listed twice by the same parent. A looped sibling list ends at its first repeat.
        std::set<HWND> seen;
        std::vector<HWND> stack{GetDesktopWindow()};
        while (!stack.empty()) {
            HWND h = stack.back();
            stack.pop_back();
            for (HWND c = GetWindow(h, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
                ASSERT_TRUE(seen.insert(c).second) << "window listed twice";
                ASSERT_TRUE(IsWindow(c));
                stack.push_back(c);
            }
        }
    }
};

TEST_F(MdiTrap, OperationsWhileAProcedureDestroysAWindowAtAnyMessageLeaveTheTreeWhole)
{
    std::mt19937 rng(20261224);
    auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    struct Trap {
        int countdown = -1;
        size_t relation = 0;
        HWND other = 0;
        int fired = 0;
    } trap;
    Watch() = [this, &trap](HWND hwnd, UINT, WPARAM, LPARAM) {
        // A negative countdown means disarmed. From 2, two messages pass and the third fires. The
        // count is already -1 by then, so messages sent by DestroyWindow itself cannot fire the
        // trap again.
        if (trap.countdown < 0 || trap.countdown-- != 0) {
            return;
        }
        // The frame is swapped for the client because the frame has to outlive every round.
        HWND victims[] = {hwnd == frame ? client : hwnd, client, trap.other};
        ++trap.fired;
        DestroyWindow(victims[trap.relation]);
    };
    int made = 0;
    for (int round = 0; round < 800; ++round) {
        if (!IsWindow(client)) {
            MakeClient();
        }
        std::vector<HWND> kids = Children();
        // At least three children also keep pick from being called with 0, where n - 1 would wrap
        // round.
        while (kids.size() < 3) {
            NewChild("Child " + std::to_string(++made));
            kids = Children();
        }
        HWND any = kids[pick(kids.size())];
        // The countdown starts between 0 and 9. The running total in fired is carried over, as the
        // assignment replaces the whole struct.
        trap = {static_cast<int>(pick(10)), pick(3), kids[pick(kids.size())], trap.fired};
        switch (pick(15)) {
        case 0:
            NewChild("Child " + std::to_string(++made));
            break;
        case 1:
            SendMessage(client, WM_MDIDESTROY, any, 0);
            break;
        case 2:
            SendMessage(client, WM_MDIACTIVATE, any, 0);
            break;
        case 3:
            SendMessage(client, WM_MDINEXT, 0, pick(2));
            break;
        case 4:
            SendMessage(any, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case 5:
            SendMessage(any, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
            break;
        case 6:
            SendMessage(any, WM_SYSCOMMAND, SC_RESTORE, 0);
            break;
        case 7:
            SendMessage(client, WM_MDIMAXIMIZE, any, 0);
            break;
        case 8:
            SendMessage(client, WM_MDIRESTORE, any, 0);
            break;
        case 9:
            SendMessage(client, WM_MDITILE, pick(2) ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
            break;
        case 10:
            SendMessage(client, WM_MDICASCADE, 0, 0);
            break;
        case 11:
            SendMessage(client, WM_MDIICONARRANGE, 0, 0);
            break;
        case 12:
            SendMessage(frame, WM_COMMAND, kFirstChild + pick(kids.size()), 0);
            break;
        case 13:
            SendMessage(client, WM_MDISETMENU, 0, MAKELONG(bar, windowMenu));
            break;
        default:
            SetWindowText(any, "Renamed");
            break;
        }
        Run();
        // Disarmed only after Run, so messages handled there can fire the trap too, while the
        // checks and the next round's setup cannot.
        trap.countdown = -1;
        ASSERT_TRUE(IsWindow(frame));
        ExpectWholeTree();
        // An ASSERT inside ExpectWholeTree returns from that function alone, so the test has to
        // look for the failure itself.
        if (HasFatalFailure()) {
            FAIL() << "round " << round;
        }
    }
    EXPECT_TRUE(emu::Faults().empty());
    // The trap fires at most once a round, and not at all when a round brings too few messages.
    // This floor stops the test from passing with hardly any window destroyed.
    EXPECT_GT(trap.fired, 150);  // the trap went off in a good part of the rounds
}

}  // namespace
}  // namespace mditest
