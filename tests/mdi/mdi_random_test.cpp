// Random clicks and keys over a frame with MDI children and a menu bar, also while menus are
// open: no fault, and after every move the window tree is whole.
#include <map>
#include <random>
#include <set>

#include "tests/mdi/mdi_fixture.h"

#include "platform/user/menus/menubar.h"

namespace mditest {
namespace {

// Throws seeded random clicks, drags and keys at a frame with MDI children and checks after a
// round that the window tree, the Window popup and the captions agree. RandomInput injects one
// action, mostly at a point from Aim; Run then dispatches it, and an idle handler supplies more
// input while a modal loop waits. The Watch hook carries out the frame's menu commands, but for
// New it just sets wantNew, and the test body makes the child once Run has returned. The random
// choices all come from rng, so the seed decides them as long as the window state is the same.
class MdiRandom : public MdiTest {
protected:
    void SetUp() override
    {
        MdiTest::SetUp();
        // Must follow the base SetUp, which clears the flag. With it set, FrameProc swallows
        // WM_CLOSE, so input that closes the frame cannot end the test.
        KeepFrame() = true;
        // The frame's menu commands, as a program carries them out.
        Watch() = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
            // The hook sees the children's messages too, as both window procedures go through
            // Record.
            if (hwnd != frame || message != WM_COMMAND) {
                return;
            }
            switch (wParam) {
            case kNew:
                // Just a flag: the child is made outside the window procedure, after the message
                // loop is done.
                wantNew = true;
                break;
            case kTile:
                SendMessage(client, WM_MDITILE, 0, 0);
                break;
            case kCascade:
                SendMessage(client, WM_MDICASCADE, 0, 0);
                break;
            case kArrange:
                SendMessage(client, WM_MDIICONARRANGE, 0, 0);
                break;
            // Other ids, such as a listed child's, are left to DefFrameProc, which FrameProc calls
            // after this hook.
            default:
                break;
            }
        };
        for (int i = 0; i < 3; ++i) {
            Create();
        }
    }

    void Create()
    {
        // The counter goes up even when creation fails and is not reset between seeds, so no title
        // comes twice; CheckWhole relies on that.
        std::string title = "Child " + std::to_string(++made);
        if (NewChild(title) != 0) {
            titles.insert(title);
        }
    }

    // A point somewhere a person would aim: the parts of a child's caption, the bar's entries,
    // an open popup's entries, or anywhere on the screen.
    POINT Aim()
    {
        // Of ten values, 0 to 2 aim at an open popup, 3 and 4 at a child, 5 and 6 at the bar, 7 to
        // 9 anywhere. A missing target falls through to the next kind: with no popup open, 0 to 4
        // all aim at a child.
        std::uniform_int_distribution<int> pick(0, 9);
        int what = pick(rng);
        const auto& t = emu::user::menubar::Tracking();
        std::vector<HWND> kids = Children();
        if (what <= 2 && !t.popups.empty() && !t.popups.back().items.empty()) {
            const auto& items = t.popups.back().items;
            // The distribution includes both bounds, hence size() - 1; the test for empty items
            // above keeps that from wrapping round.
            const auto& b = items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng)];
            return POINT{static_cast<int16_t>((b.rect.left + b.rect.right) / 2),
                         static_cast<int16_t>((b.rect.top + b.rect.bottom) / 2)};
        }
        if (what <= 4 && !kids.empty()) {
            HWND k = kids[std::uniform_int_distribution<size_t>(0, kids.size() - 1)(rng)];
            RECT r;
            GetWindowRect(k, &r);
            int f = GetSystemMetrics(SM_CXFRAME), s = GetSystemMetrics(SM_CXSIZE);
            int y = r.top + f + 4;
            // Points near the left end, on two button places at the right that lie one button
            // width apart, in the middle, and 10 pixels in, which also suits an icon.
            const int xs[] = {r.left + f + 6, r.right - f - 6, r.right - f - s - 6, (r.left + r.right) / 2,
                              r.left + 10};
            int x = xs[std::uniform_int_distribution<int>(0, 4)(rng)];
            return POINT{static_cast<int16_t>(x), static_cast<int16_t>(IsIconic(k) ? r.top + 10 : y)};
        }
        if (what <= 6) {
            // An empty bar would give the distribution an upper bound of -1, below its lower one.
            int n = GetMenuItemCount(GetMenu(frame));
            if (n > 0) {
                auto r = emu::user::menubar::BarItemOnScreen(frame, std::uniform_int_distribution<int>(0, n - 1)(rng));
                if (r) {
                    return POINT{static_cast<int16_t>((r->left + r->right) / 2),
                                 static_cast<int16_t>((r->top + r->bottom) / 2)};
                }
            }
        }
        return POINT{static_cast<int16_t>(std::uniform_int_distribution<int>(0, kWidth - 1)(rng)),
                     static_cast<int16_t>(std::uniform_int_distribution<int>(0, kHeight - 1)(rng))};
    }

    void RandomInput()
    {
        std::uniform_int_distribution<int> pick(0, 15);
        int what = pick(rng);
        // Drawn before the switch, so the key cases use up random numbers for a point as well.
        POINT p = Aim();
        switch (what) {
        case 0:
        case 1:
        case 2:
        case 3:
            emu::InjectClick(p.x, p.y, false, 600);
            break;
        case 4:
            emu::InjectClick(p.x, p.y, false, 600);
            // Follows the first click closely, to make a double click of the two.
            emu::InjectClick(p.x, p.y, false, 40);
            break;
        case 5: {
            // A drag from one aimed point to another, by way of the midpoint, so that the move
            // arrives in two stages.
            POINT q = Aim();
            emu::InjectMouseMove(p.x, p.y, 600);
            emu::InjectMouseButton(p.x, p.y, true, false, 20);
            emu::InjectMouseMove((p.x + q.x) / 2, (p.y + q.y) / 2, 20);
            emu::InjectMouseMove(q.x, q.y, 20);
            emu::InjectMouseButton(q.x, q.y, false, false, 20);
            break;
        }
        case 6:
            emu::InjectKeyStroke(VK_F4, false, true, false);
            break;
        case 7:
            emu::InjectKeyStroke(VK_F6, false, true, false);
            break;
        case 8:
            emu::InjectKeyStroke(VK_OEM_MINUS, false, false, true);
            break;
        case 9:
            emu::InjectKeyStroke(std::uniform_int_distribution<int>(0, 1)(rng) ? VK_MENU : VK_F10);
            break;
        case 10: {
            const WORD keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN, VK_ESCAPE};
            emu::InjectKeyStroke(keys[std::uniform_int_distribution<int>(0, 5)(rng)]);
            break;
        }
        case 11: {
            // Seventeen characters, indices 0 to 16; the terminating null at 17 stays out of
            // range.
            const char letters[] = "FWNOGXTCIRMSAZ123";
            emu::InjectKeyStroke(static_cast<WORD>(letters[std::uniform_int_distribution<int>(0, 16)(rng)]));
            break;
        }
        case 12: {
            const char letters[] = "FWX";
            emu::InjectKeyStroke(static_cast<WORD>(letters[std::uniform_int_distribution<int>(0, 2)(rng)]), false,
                                 false, true);
            break;
        }
        case 13:
            emu::InjectKeyStroke(VK_SPACE, false, false, true);
            break;
        case 14:
            emu::InjectClick(p.x, p.y, true, 600);
            break;
        default:
            emu::InjectKeyStroke(VK_ESCAPE);
            break;
        }
    }

    // The tree as it must be whatever happened.
    void CheckWhole(int round)
    {
        // A failed ASSERT leaves just this method; the test body looks for the failure afterwards.
        ASSERT_TRUE(IsWindow(frame)) << round;
        EXPECT_TRUE(emu::Faults().empty()) << round;
        EXPECT_FALSE(emu::user::menubar::Tracking().active) << round;
        // A modal dialog disables its owner, so a frame still disabled here would mean that one
        // had not ended properly.
        EXPECT_TRUE(IsWindowEnabled(frame)) << round;
        std::vector<HWND> kids = Children();
        std::vector<std::string> listed = ListedChildren();
        ASSERT_EQ(listed.size(), kids.size()) << round;
        std::set<std::string> seen;
        std::map<WORD, HWND> byId;
        for (HWND k : kids) {
            EXPECT_TRUE(IsWindowEnabled(k)) << round;
            WORD id = GetWindowWord(k, GWW_ID);
            EXPECT_GE(id, kFirstChild) << round;
            // Ids within this range and without repeats must be contiguous: three children have
            // exactly 1000, 1001 and 1002.
            EXPECT_LT(id, kFirstChild + kids.size()) << round;
            EXPECT_TRUE(byId.emplace(id, k).second) << "ids once each, round " << round;
            char text[100] = "";
            GetMenuString(windowMenu, id, text, sizeof text, MF_BYCOMMAND);
            std::string entry = text;
            // Cuts the number off: "&1 Child 4" becomes "Child 4".
            EXPECT_EQ(entry.substr(entry.find(' ') + 1), Title(k)) << round;
            EXPECT_TRUE(seen.insert(Title(k)).second) << round;
            EXPECT_EQ((GetMenuState(windowMenu, id, MF_BYCOMMAND) & MF_CHECKED) != 0, k == Active()) << round;
        }
        // Icon titles belong to minimised children, one each.
        std::map<HWND, int> titlesOf;
        for (HWND t : IconTitles()) {
            HWND owner = GetWindow(t, GW_OWNER);
            EXPECT_TRUE(std::find(kids.begin(), kids.end(), owner) != kids.end()) << round;
            EXPECT_TRUE(IsIconic(owner)) << round;
            ++titlesOf[owner];
        }
        int maximised = 0;
        for (HWND k : kids) {
            // Indexing the map adds a zero for a child that has no title window, which is what a
            // child that is not an icon must have.
            EXPECT_EQ(titlesOf[k], IsIconic(k) ? 1 : 0) << Title(k) << " round " << round;
            maximised += IsZoomed(k) ? 1 : 0;
        }
        EXPECT_LE(maximised, 1) << round;
        if (!kids.empty()) {
            EXPECT_TRUE(std::find(kids.begin(), kids.end(), Active()) != kids.end()) << round;
        }
        HWND active = Active();
        if (active != 0 && IsZoomed(active)) {
            EXPECT_EQ(Title(frame), "Frame - [" + Title(active) + "]") << round;
        } else {
            EXPECT_EQ(Title(frame), "Frame") << round;
        }
    }

    std::mt19937 rng;
    int made = 0;
    bool wantNew = false;
    std::set<std::string> titles;
};

TEST_F(MdiRandom, RandomClicksAndKeysKeepTheTreeWhole)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        // Restarts the generator alone. The windows and the title counter carry on from the seed
        // before, so a failure under seed 3 may need seeds 1 and 2 run first.
        rng.seed(seed);
        for (int round = 0; round < 150; ++round) {
            // While a modal loop waits, more random input comes a few times, then Esc until it ends.
            int budget = 8;
            // Counting down from 8, the handler gives random input at 7, 6 and 5, Esc at 4 down to
            // 0, and then returns false: three random inputs and five Escs at most in a round.
            emu::SetIdleHandler([this, &budget] {
                if (--budget < 0) {
                    return false;
                }
                if (budget > 4) {
                    RandomInput();
                } else {
                    emu::InjectKeyStroke(VK_ESCAPE);
                }
                return true;
            });
            RandomInput();
            Run();
            quit = false;
            // The handler holds a reference to budget, which ends with this round, so it must be
            // taken out here.
            emu::SetIdleHandler(nullptr);
            // Keeps at least one child to aim at after the last has been closed.
            if (wantNew || Children().empty()) {
                wantNew = false;
                Create();
            }
            CheckWhole(round);
            // Stops at the first bad round, since later ones would start from a broken tree, and
            // names the seed and round.
            if (HasFatalFailure() || HasFailure()) {
                FAIL() << "seed " << seed << " round " << round;
            }
        }
    }
}

}  // namespace
}  // namespace mditest
