// The active MDI child stays on top: after the issue's own steps (a minimised active child, a
// cascade, a restore), and after random sequences of every MDI operation a program or a person
// can start.
#include <random>

#include "tests/mdi/mdi_fixture.h"

namespace mditest {
namespace {

// Adds the ordering check that both tests run after their operations, and the lookup that lets
// them double-click a minimised child's icon title.
class MdiZOrder : public MdiTest {
protected:
    // The visible children, icon titles left out, topmost first.
    std::vector<HWND> Shown() const
    {
        std::vector<HWND> out;
        for (HWND h : Children()) {
            if (IsWindowVisible(h)) {
                out.push_back(h);
            }
        }
        return out;
    }

    // What must hold after any operation: a child that is active and open is the topmost one,
    // and a maximised child is the active one.
    void CheckActiveOnTop(const std::string& after)
    {
        HWND active = Active();
        std::vector<HWND> shown = Shown();
        // A minimised active child is exempt, since a cascade may put open children over its icon.
        if (active != 0 && !IsIconic(active)) {
            // This stops the check before front() is called on an empty vector.
            ASSERT_FALSE(shown.empty()) << after;
            // Titles are compared instead of handles so that a failure names the children. That
            // works because the tests give living children different titles.
            EXPECT_EQ(Title(shown.front()), Title(active)) << "after " << after;
        }
        for (HWND h : shown) {
            if (IsZoomed(h)) {
                // Since each maximised child must equal the active one, two maximised children at
                // once also fail here.
                EXPECT_EQ(h, active) << "a maximised child that is not the active one, after " << after;
            }
        }
    }

    // An icon title is a window of its own, tied to its child by ownership, so the match is made
    // on the owner. The result is 0 when no title belongs to the child.
    HWND IconTitleOf(HWND child) const
    {
        for (HWND t : IconTitles()) {
            if (GetWindow(t, GW_OWNER) == child) {
                return t;
            }
        }
        return 0;
    }
};

TEST_F(MdiZOrder, RestoredActiveChildComesBackOverTheOthers)
{
    // Two children, the active one minimised, a cascade, then each way of restoring it.
    struct Way {
        const char* what;
        std::function<void(HWND)> restore;
    };
    // The menu way ignores its argument and sends kFirstChild + 1: A is created first and takes
    // kFirstChild, B takes the next id. This holds only while each pass starts without children.
    const Way ways[] = {
        {"SC_RESTORE", [](HWND b) { SendMessage(b, WM_SYSCOMMAND, SC_RESTORE, 0); }},
        {"WM_MDIRESTORE", [this](HWND b) { SendMessage(client, WM_MDIRESTORE, b, 0); }},
        {"a double click on the icon title", [this](HWND b) { SendMessage(IconTitleOf(b), WM_LBUTTONDBLCLK, 0, 0); }},
        {"its Window menu entry", [this](HWND) { SendMessage(frame, WM_COMMAND, kFirstChild + 1, 0); }},
        {"SC_MAXIMIZE", [](HWND b) { SendMessage(b, WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
        {"WM_MDIMAXIMIZE", [this](HWND b) { SendMessage(client, WM_MDIMAXIMIZE, b, 0); }},
    };
    for (const Way& way : ways) {
        HWND a = NewChild("A");
        HWND b = NewChild("B");
        SendMessage(b, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        // Minimising must leave B active, or the restores below would test activation of another
        // child instead.
        ASSERT_EQ(Active(), b);
        SendMessage(client, WM_MDICASCADE, 0, 0);
        // A has to cover B before the restore, otherwise B being on top afterwards would prove
        // nothing.
        ASSERT_EQ(Shown().front(), a) << "the cascade puts the open child over the icon";
        way.restore(b);
        Run();
        // These are EXPECTs, so one failing way does not keep the others from being tried.
        EXPECT_FALSE(IsIconic(b)) << way.what;
        EXPECT_EQ(Active(), b) << way.what;
        CheckActiveOnTop(way.what);
        SendMessage(client, WM_MDIDESTROY, a, 0);
        SendMessage(client, WM_MDIDESTROY, b, 0);
        // Leftover children would shift the menu ids and the order for the next way.
        ASSERT_TRUE(Children().empty());
    }
}

TEST_F(MdiZOrder, RandomOperationsKeepTheActiveChildOnTop)
{
    std::mt19937 rng(20261224);
    auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    int made = 0;
    for (int i = 0; i < 3; ++i) {
        NewChild("Child " + std::to_string(++made));
    }
    // The index of a name is the operation number in the switch below, and the array's length sets
    // the range drawn. A new operation needs both its name and its case in the same position.
    const char* names[] = {"new",      "destroy",  "activate", "next",       "previous",
                           "minimise", "maximise", "restore",  "mdimax",     "mdirestore",
                           "tile",     "cascade",  "arrange",  "menu entry", "icon double click"};
    for (int round = 0; round < 3000; ++round) {
        std::vector<HWND> kids;
        for (HWND h : Children()) {
            kids.push_back(h);
        }
        size_t op = pick(std::size(names));
        // With no children, pick(0) would wrap n - 1 to a huge range, so the empty list is handled
        // first.
        HWND any = kids.empty() ? 0 : kids[pick(kids.size())];
        // The last child is not destroyed: with one left, "destroy" turns into "new", and the
        // failure text then says "new" too.
        if (kids.size() < 2 && op == 1) {
            op = 0;
        }
        // Eight children is the ceiling. At eight, operation 0 creates nothing and goes to the
        // default case of the switch.
        if (any == 0 || (op == 0 && kids.size() < 8)) {
            NewChild("Child " + std::to_string(++made));
        } else {
            switch (op) {
            case 1:
                SendMessage(client, WM_MDIDESTROY, any, 0);
                break;
            case 2:
                SendMessage(client, WM_MDIACTIVATE, any, 0);
                break;
            case 3:
                SendMessage(client, WM_MDINEXT, 0, 0);
                break;
            case 4:
                SendMessage(client, WM_MDINEXT, 0, 1);
                break;
            case 5:
                SendMessage(any, WM_SYSCOMMAND, SC_MINIMIZE, 0);
                break;
            case 6:
                SendMessage(any, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
                break;
            case 7:
                SendMessage(any, WM_SYSCOMMAND, SC_RESTORE, 0);
                break;
            case 8:
                SendMessage(client, WM_MDIMAXIMIZE, any, 0);
                break;
            case 9:
                SendMessage(client, WM_MDIRESTORE, any, 0);
                break;
            case 10:
                SendMessage(client, WM_MDITILE, pick(2) ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
                break;
            case 11:
                SendMessage(client, WM_MDICASCADE, 0, 0);
                break;
            case 12:
                SendMessage(client, WM_MDIICONARRANGE, 0, 0);
                break;
            case 13:
                // The ids run from kFirstChild to kFirstChild plus the number of children less
                // one, so with three children the offset is 0, 1 or 2.
                SendMessage(frame, WM_COMMAND, kFirstChild + pick(kids.size()), 0);
                break;
            default:
                // A child that is not minimised may have no icon title, and then the round sends
                // nothing.
                if (HWND title = IconTitleOf(any)) {
                    SendMessage(title, WM_LBUTTONDBLCLK, 0, 0);
                }
                break;
            }
        }
        Run();
        ASSERT_TRUE(emu::Faults().empty());
        CheckActiveOnTop(std::string(names[op]) + " in round " + std::to_string(round));
        // HasFailure also sees the EXPECTs in CheckActiveOnTop, which are not fatal. The test
        // stops at the first bad round instead of repeating the same broken order through the rest
        // of the 3000.
        if (HasFailure()) {
            FAIL() << "round " << round;
        }
    }
}

}  // namespace
}  // namespace mditest
