// The menu bar and its popups on the screen: layout and wrapping, the keyboard interface (Alt,
// F10, arrows, mnemonics, Enter, Esc), the mouse, system menus, the messages sent before a menu
// shows, what a popup leaves on the screen, and a loop whose input runs out.
#include "tests/mdi/mdi_fixture.h"

#include "platform/user/menus/menubar.h"
#include "platform/user/windows/window.h"

namespace mditest {
namespace {

using emu::user::menubar::Tracking;

// Gives the point the tests click to hit an entry. Halves round toward zero, so edges 10 and 41
// give 25. The casts are needed because a braced POINT with 16-bit members does not accept an int
// expression without one.
POINT Centre(const emu::gdi::Rect& r)
{
    return POINT{static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2)};
}

// Adds to the MDI fixture the two things the menu tests share: points to aim the mouse at, taken
// from the menu code's own layout rather than from fixed coordinates, and a record of the commands
// that reach the frame. The record grows until a test clears it, so tests that loop over cases
// reset it at the top of the loop.
class MenuBarTest : public MdiTest {
protected:
    // Asks for the entry's rectangle at the time of the call, so a point fetched before the frame
    // moves or the bar changes is stale. An index with no rectangle records a failure and yields
    // (0, 0), which lets the test go on but is no entry's centre.
    POINT BarItem(size_t index)
    {
        auto r = emu::user::menubar::BarItemOnScreen(frame, index);
        EXPECT_TRUE(r.has_value()) << index;
        return r ? Centre(*r) : POINT{0, 0};
    }
    // The centre of an entry of the innermost open popup.
    static POINT PopupItem(size_t index)
    {
        const auto& t = Tracking();
        // ASSERT macros return void and cannot be used in a function that returns a POINT. The
        // EXPECT records the failure and the test below it keeps back() from being called on an
        // empty vector.
        EXPECT_FALSE(t.popups.empty());
        if (t.popups.empty()) {
            return POINT{0, 0};
        }
        // The match is on the index stored with the entry, not on its place in the items vector,
        // so callers pass menu positions with separators counted: in the File popup 1 is kOpen, 3
        // the greyed entry and 4 kExit.
        for (const auto& b : t.popups.back().items) {
            if (b.index == index) {
                return Centre(b.rect);
            }
        }
        ADD_FAILURE() << "no entry " << index;
        return POINT{0, 0};
    }
    // The commands the frame received, WM_COMMAND and WM_SYSCOMMAND, with whether a menu was
    // still being tracked when each came.
    void WatchCommands()
    {
        // Takes over the fixture's single watch function, so a test that calls this cannot install
        // another one and still record commands. The two system commands left out are those that
        // start menu tracking, not results of a choice. SC_MOUSEMENU is compared without its low
        // four bits, which can carry a hit code: 0xF093 masks to 0xF090.
        Watch() = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
            if (hwnd == frame && (message == WM_COMMAND || message == WM_SYSCOMMAND) && wParam != SC_KEYMENU &&
                (wParam & 0xFFF0) != SC_MOUSEMENU) {
                commands.push_back({message, wParam});
                // Sticky: one command that arrives while the menu is still tracked keeps this true
                // through later ones, until a test sets it back to false.
                duringTracking = duringTracking || Tracking().active;
            }
        };
    }

    // What is compared when a test checks its commands: the message and its wParam. The defaulted
    // equality is what lets whole vectors of these go through EXPECT_EQ, so order and count are
    // checked as well as content.
    struct Command {
        UINT message;
        WPARAM id;
        friend bool operator==(const Command&, const Command&) = default;
    };
    std::vector<Command> commands;
    bool duringTracking = false;
};

TEST_F(MenuBarTest, BarLaysOutInOneLineAndWrapsWhenNarrow)
{
    // Four more popups beside the fixture's File and Window make the six entries asserted below.
    for (const char* t : {"&Edit", "&View", "&Options", "&Help"}) {
        HMENU p = CreatePopupMenu();
        AppendMenu(p, MF_STRING, 500, "&Item");
        AppendMenu(bar, MF_POPUP, p, t);
    }
    DrawMenuBar(frame);
    const int line = GetSystemMetrics(SM_CYMENU);
    auto items = emu::user::menubar::LayoutBar(bar, {0, 0, 600, line});
    ASSERT_EQ(items.size(), 6u);
    for (size_t i = 1; i < items.size(); ++i) {
        EXPECT_EQ(items[i].rect.top, 0);
        EXPECT_EQ(items[i].rect.left, items[i - 1].rect.right) << "side by side";
    }
    // The layout starts at x 0, so the right edge of the last entry is the width that one line
    // needs. The rest of the test uses it as the border between fitting (width + 5) and wrapping
    // (width / 2).
    int width = items.back().rect.right;
    EXPECT_EQ(emu::user::menubar::BarHeight(frame, bar, width + 5), line);
    // A bar narrower than its entries breaks into lines; no entry is cut.
    auto narrow = emu::user::menubar::LayoutBar(bar, {0, 0, width / 2, line});
    EXPECT_GT(narrow.back().rect.top, 0);
    for (const auto& b : narrow) {
        // An entry may pass the bar's edge when it is wider than the bar by itself. With a bar of
        // 100, an entry 120 wide at x 0 may end at 120, while a 60 wide one must end by 100.
        EXPECT_LE(b.rect.right, std::max(width / 2, b.rect.width()));
    }
    EXPECT_EQ(emu::user::menubar::BarHeight(frame, bar, width / 2), narrow.back().rect.bottom);

    // The frame gives the bar the room it needs: its client area starts lower when narrow.
    RECT wide;
    GetClientRect(frame, &wide);
    POINT wideOrigin{0, 0};
    ClientToScreen(frame, &wideOrigin);
    // The frame gets half the width the entries need, and its borders take some of that, so the
    // bar needs at least one line more. The origin of the client area must drop by that much; more
    // lines are allowed, hence the greater-or-equal check below.
    MoveWindow(frame, 0, 0, static_cast<int16_t>(width / 2), 300, TRUE);
    POINT narrowOrigin{0, 0};
    ClientToScreen(frame, &narrowOrigin);
    EXPECT_GE(narrowOrigin.y - wideOrigin.y, line);
    RECT cc;
    GetClientRect(client, &cc);
    RECT fc;
    GetClientRect(frame, &fc);
    EXPECT_EQ(cc.bottom, fc.bottom) << "the MDI client follows";
}

// These stand in for a bar index in the table of expected states. Being negative they cannot be
// taken for an entry, and kSystem has the value that the tracking state's hot field holds while
// the system menu is open.
constexpr int kSystem = -1;     // the system menu is open instead of a bar entry's popup
constexpr int kEnded = -2;      // the loop has ended
constexpr int kSystemBox = -3;  // the system menu box is highlighted, its menu not open

// One stop on the walk: the keys to inject and the state expected once they have been handled.
struct KeyRow {
    const char* what;
    std::function<void()> keys;
    int barHot;  // the highlighted bar entry, kSystem or kEnded
    int popups;  // popups open
};

// Drives one long walk through the menus from a table, then repeats it with the other key that
// enters the bar. The rows depend on each other: each starts in the state the one before it left,
// so a row added or removed in the middle changes what the later ones should expect.
TEST_F(MenuBarTest, KeyboardWalksTheBarAndThePopups)
{
    auto key = [](WORD vk) { return [vk] { emu::InjectKeyStroke(vk); }; };
    // The fixture's bar has entries 0 and 1. For moves inside a popup the table checks just that
    // the same popup count and bar entry remain; which entry is highlighted there is checked from
    // WM_MENUSELECT in PopupHighlightFollowsTheArrowsOverTheEntries.
    const std::vector<KeyRow> rows = {
        {"Right", key(VK_RIGHT), 1, 0},
        {"Right from the last entry goes to the system menu box", key(VK_RIGHT), kSystemBox, 0},
        {"Right from the box goes to the first entry", key(VK_RIGHT), 0, 0},
        {"Left from the first entry goes to the box", key(VK_LEFT), kSystemBox, 0},
        {"Down on the box opens the system menu", key(VK_DOWN), kSystem, 1},
        {"Esc goes back to the box", key(VK_ESCAPE), kSystemBox, 0},
        {"Enter on the box opens the system menu", key(VK_RETURN), kSystem, 1},
        {"Esc", key(VK_ESCAPE), kSystemBox, 0},
        {"Left from the box goes to the last entry", key(VK_LEFT), 1, 0},
        {"Left", key(VK_LEFT), 0, 0},
        {"Down opens", key(VK_DOWN), 0, 1},
        {"Down", key(VK_DOWN), 0, 1},
        {"Down skips the separator", key(VK_DOWN), 0, 1},
        {"Down", key(VK_DOWN), 0, 1},
        {"Down wraps", key(VK_DOWN), 0, 1},
        {"Up wraps", key(VK_UP), 0, 1},
        {"Up", key(VK_UP), 0, 1},
        {"Up skips the separator", key(VK_UP), 0, 1},
        {"Right opens the next popup", key(VK_RIGHT), 1, 1},
        {"Right from the last one opens the system menu", key(VK_RIGHT), kSystem, 1},
        {"Right from the system menu opens the first popup", key(VK_RIGHT), 0, 1},
        {"Left goes back to the system menu", key(VK_LEFT), kSystem, 1},
        {"Left from the system menu opens the last popup", key(VK_LEFT), 1, 1},
        {"Esc closes the popup", key(VK_ESCAPE), 1, 0},
        {"Enter opens it again", key(VK_RETURN), 1, 1},
        {"Esc", key(VK_ESCAPE), 1, 0},
        {"a second Esc leaves", key(VK_ESCAPE), kEnded, 0},
    };
    for (WORD start : {static_cast<WORD>(VK_MENU), static_cast<WORD>(VK_F10)}) {
        size_t next = 0;
        bool inBarMode = false;
        auto check = [&](const KeyRow* row) {
            const auto& t = Tracking();
            // No row has run yet: this is the state right after Alt or F10, with the first entry
            // highlighted and no popup open. It is stored and checked after Run, so a step that
            // never ran also fails the test.
            if (row == nullptr) {
                inBarMode = t.active && t.hot == 0 && t.popups.empty();
                return;
            }
            // Once the loop has ended the other fields describe no menu, so the remaining checks
            // are skipped.
            if (row->barHot == kEnded) {
                EXPECT_FALSE(t.active) << row->what;
                return;
            }
            EXPECT_TRUE(t.active) << row->what;
            EXPECT_EQ(t.systemBoxHot, row->barHot == kSystemBox || row->barHot == kSystem) << row->what;
            // The field hot is -1 both for the highlighted box and for the open system menu.
            // kSystem is already -1, while kSystemBox (-3) has to be mapped; the popup count then
            // tells the two states apart.
            EXPECT_EQ(t.hot, row->barHot == kSystemBox ? -1 : row->barHot) << row->what;
            // An ASSERT here leaves just the lambda, not the test. It is enough to keep popups[0]
            // below from being read when the count is wrong.
            ASSERT_EQ(static_cast<int>(t.popups.size()), row->popups) << row->what;
            if (row->popups > 0) {
                bool system = t.popups[0].menu == GetSystemMenu(frame, FALSE);
                EXPECT_EQ(system, row->barHot == kSystem) << row->what;
            }
        };
        // Each idle moment checks the row just carried out and gives the next one's keys.
        std::function<void()> step = [&] {
            // With next at 3, rows[2] is the row whose keys were handled last, so it is checked
            // before rows[3] is injected.
            check(next == 0 ? nullptr : &rows[next - 1]);
            if (next < rows.size()) {
                rows[next++].keys();
                // Queues a copy of itself for the next idle moment, which is why it is a
                // std::function and not a plain lambda. After the last row it runs once more to
                // check that row and then queues nothing. The copies refer to locals of this loop
                // pass, so they must be used up before it ends.
                steps.push_back(step);
            }
        };
        steps.push_back(step);
        emu::InjectKeyStroke(start);
        Run();
        EXPECT_TRUE(inBarMode) << "the first entry is highlighted";
        EXPECT_EQ(next, rows.size());
        EXPECT_FALSE(Tracking().active);
        // Tells an ending by Esc from one where the input ran out with the menu open, which sets
        // quit, as LoopEndsCleanlyWhenTheInputEnds shows.
        EXPECT_FALSE(quit);
    }
}

// With a maximised child the bar leads with the child's system menu and ends with its restore
// button. The keyboard starts on the first menu name and goes round: Left from it to the child's
// system menu beside it, on to the frame's box, then to the last name; the restore button is no
// stop.
TEST_F(MenuBarTest, WithAMaximisedChildTheKeyboardGoesByBothSystemMenus)
{
    HWND child = NewChild("Doc");
    SendMessage(client, WM_MDIMAXIMIZE, child, 0);
    Run();
    // Fixes the positions the table relies on: 0 is the child's system menu, 1 File, 2 Window and
    // 3 the restore button, which no row lands on.
    ASSERT_EQ(GetMenuItemCount(bar), 4) << "child's system menu, File, Window, restore";
    const HMENU childMenu = GetSystemMenu(child, FALSE);
    const HMENU frameMenu = GetSystemMenu(frame, FALSE);
    const HMENU file = GetSubMenu(bar, 1), window = GetSubMenu(bar, 2);
    struct Row {
        const char* what;
        WORD vk;
        int hot;      // the highlighted bar entry, -1 for the frame's box
        HMENU popup;  // the popup open, 0 for none
    };
    const std::vector<Row> rows = {
        {"Left from the first name goes to the child's system menu", VK_LEFT, 0, 0},
        {"and on to the frame's box", VK_LEFT, -1, 0},
        {"then to the last name, not the restore button", VK_LEFT, 2, 0},
        {"Right goes back to the frame's box", VK_RIGHT, -1, 0},
        {"Right to the child's system menu", VK_RIGHT, 0, 0},
        {"Right to the first name", VK_RIGHT, 1, 0},
        {"Down opens it", VK_DOWN, 1, file},
        {"Left opens the child's system menu", VK_LEFT, 0, childMenu},
        {"Left opens the frame's", VK_LEFT, -1, frameMenu},
        {"Left opens the last popup", VK_LEFT, 2, window},
        {"Right opens the frame's again", VK_RIGHT, -1, frameMenu},
        {"Right the child's", VK_RIGHT, 0, childMenu},
        {"Right the first popup", VK_RIGHT, 1, file},
        {"Esc", VK_ESCAPE, 1, 0},
    };
    size_t next = 0;
    // Neither a bar index nor the -1 of the frame's box, so the check after Run fails if the step
    // never ran.
    int startHot = -2;
    std::function<void()> step = [&] {
        const auto& t = Tracking();
        // The first call comes after Alt alone, before a row has been injected, so it just notes
        // where the highlight starts.
        if (next == 0) {
            startHot = t.hot;
        } else {
            const Row& row = rows[next - 1];
            // A failed ASSERT returns before the step queues itself again, so the walk stops at
            // the first row that lost the menu or has the wrong popup count instead of failing on
            // the rows after it.
            ASSERT_TRUE(t.active) << row.what;
            EXPECT_EQ(t.hot, row.hot) << row.what;
            EXPECT_EQ(t.systemBoxHot, row.hot == -1) << row.what;
            ASSERT_EQ(t.popups.size(), row.popup != 0 ? 1u : 0u) << row.what;
            if (row.popup != 0) {
                EXPECT_EQ(t.popups[0].menu, row.popup) << row.what;
            }
        }
        if (next < rows.size()) {
            emu::InjectKeyStroke(rows[next++].vk);
            steps.push_back(step);
        } else {
            // One Esc is enough to leave: the last row's Esc has already closed the popup and left
            // the highlight on the bar.
            emu::InjectKeyStroke(VK_ESCAPE);
        }
    };
    steps.push_back(step);
    emu::InjectKeyStroke(VK_MENU);
    Run();
    EXPECT_EQ(startHot, 1) << "Alt starts on the first menu name";
    EXPECT_EQ(next, rows.size());
    EXPECT_FALSE(Tracking().active);
    // The walk opened the child's system menu but chose nothing from it, so the child must still
    // be maximised.
    EXPECT_TRUE(IsZoomed(child));
}

// The frame's system menu box shows inverted while it is chosen from the keyboard, and as it was
// once the menu has ended.
TEST_F(MenuBarTest, TheChosenSystemMenuBoxShowsInverted)
{
    RECT r;
    GetWindowRect(frame, &r);
    int border = GetSystemMetrics(SM_CXFRAME), box = GetSystemMetrics(SM_CYCAPTION) - 1;
    // Reads the screen at the moment of the call, over the box inside the frame's border. The last
    // column is left out: with a caption height of 20, box is 19 and the area is 19 rows of 18
    // pixels.
    auto boxPixels = [&] {
        std::vector<COLORREF> out;
        for (int y = r.top + border; y < r.top + border + box; ++y) {
            for (int x = r.left + border; x < r.left + border + box - 1; ++x) {
                out.push_back(emu::ScreenPixel(x, y));
            }
        }
        return out;
    };
    const std::vector<COLORREF> plain = boxPixels();
    std::vector<COLORREF> chosen;
    // Left and the reading are separate steps because an injected key is handled after the step
    // returns; read in the same step, the box would still look as it did before. Left goes from
    // the first entry to the box.
    steps.push_back([] { emu::InjectKeyStroke(VK_LEFT); });
    steps.push_back([&] {
        chosen = boxPixels();
        emu::InjectKeyStroke(VK_ESCAPE);
    });
    emu::InjectKeyStroke(VK_F10);
    Run();
    // Also fails when the second step never ran and chosen is empty, and keeps the loop below
    // within both vectors.
    ASSERT_EQ(chosen.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        // The exclusive or flips the bits of the three colour channels, so 0xC0C0C0 must have
        // become 0x3F3F3F.
        ASSERT_EQ(chosen[i], plain[i] ^ 0xFFFFFF) << "pixel " << i;
    }
    EXPECT_EQ(boxPixels(), plain);
}

TEST_F(MenuBarTest, PopupHighlightFollowsTheArrowsOverTheEntries)
{
    // What the open popup highlights, read from WM_MENUSELECT: the arrows land on every entry
    // but the separator, greyed ones included.
    std::vector<WPARAM> selected;
    Watch() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
        if (hwnd == frame && message == WM_MENUSELECT) {
            selected.push_back(wParam);
        }
    };
    // Opening the popup already highlights its first entry, so five Downs give six selections:
    // New, then Open, the greyed entry, Exit, and round again to New and Open. The first Esc
    // closes the popup and the second leaves the bar.
    steps.push_back([] {
        for (int i = 0; i < 5; ++i) {
            emu::InjectKeyStroke(VK_DOWN);
        }
        emu::InjectKeyStroke(VK_ESCAPE);
        emu::InjectKeyStroke(VK_ESCAPE);
    });
    emu::InjectKeyStroke('F', false, false, true);
    Run();
    std::vector<WPARAM> expected = {kNew, kOpen, kGreyed, kExit, kNew, kOpen};
    std::vector<WPARAM> items;
    // WM_MENUSELECT also reports things other than these four commands, such as an entry that
    // opens a popup or the end of the menu. They are dropped so that the order of the commands can
    // be compared by itself.
    for (WPARAM w : selected) {
        if (w == kNew || w == kOpen || w == kGreyed || w == kExit) {
            items.push_back(w);
        }
    }
    EXPECT_EQ(items, expected);
    EXPECT_FALSE(Tracking().active);
}

// Runs key sequences that are injected whole, before Run, so the menu loop takes them from the
// queue with no step in between. The command must come once, and after tracking has ended, so that
// a handler may open a dialog or a window of its own without the menu in the way.
TEST_F(MenuBarTest, MnemonicsAndEnterChooseAndTheCommandComesAfterTheLoop)
{
    WatchCommands();
    struct Case {
        const char* what;
        std::function<void()> keys;
        std::vector<Command> expected;
    };
    const std::vector<Case> cases = {
        {"Alt+F then O",
         [] {
             emu::InjectKeyStroke('F', false, false, true);
             emu::InjectKeyStroke('O');
         },
         {{WM_COMMAND, kOpen}}},
        {"Alt+W then T",
         [] {
             emu::InjectKeyStroke('W', false, false, true);
             emu::InjectKeyStroke('T');
         },
         {{WM_COMMAND, kTile}}},
        {"Alt, Right, Enter, Down, Enter",
         [] {
             emu::InjectKeyStroke(VK_MENU);
             emu::InjectKeyStroke(VK_RIGHT);
             // Enter opens the Window popup with its first entry highlighted, so one Down reaches
             // the second, Cascade, and the next Enter chooses it.
             emu::InjectKeyStroke(VK_RETURN);
             emu::InjectKeyStroke(VK_DOWN);
             emu::InjectKeyStroke(VK_RETURN);
         },
         {{WM_COMMAND, kCascade}}},
        {"a greyed entry cannot be chosen by its letter or by Enter",
         [] {
             emu::InjectKeyStroke('F', false, false, true);
             emu::InjectKeyStroke('G');
             // The letter G leaves the popup open with New still highlighted. Up wraps to Exit,
             // the second Up lands on the greyed entry, and Enter there sends nothing. The two
             // Escs then close the popup and leave the bar.
             emu::InjectKeyStroke(VK_UP);
             emu::InjectKeyStroke(VK_UP);
             emu::InjectKeyStroke(VK_RETURN);
             emu::InjectKeyStroke(VK_ESCAPE);
             emu::InjectKeyStroke(VK_ESCAPE);
         },
         {}},
        {"Alt+Space opens the system menu; N minimises",
         [] {
             // Has to stay the last case: it leaves the frame minimised, which the check after the
             // loop relies on.
             emu::InjectKeyStroke(VK_SPACE, false, false, true);
             emu::InjectKeyStroke('N');
         },
         {{WM_SYSCOMMAND, SC_MINIMIZE}}},
    };
    for (const Case& c : cases) {
        commands.clear();
        duringTracking = false;
        c.keys();
        Run();
        EXPECT_EQ(commands, c.expected) << c.what;
        EXPECT_FALSE(duringTracking) << c.what;
        EXPECT_FALSE(Tracking().active) << c.what;
        EXPECT_FALSE(quit) << c.what;
    }
    EXPECT_TRUE(IsIconic(frame));
}

// Opens a popup by a click on the bar, then lets the case act from a step that runs while the
// popup is open. A greyed entry closes the menu here, unlike Enter on one from the keyboard, which
// leaves it open.
TEST_F(MenuBarTest, MouseOpensChoosesAndClosesElsewhere)
{
    WatchCommands();
    struct Case {
        const char* what;
        size_t barEntry;
        std::function<void()> then;  // runs with the popup open
        std::vector<Command> expected;
    };
    const std::vector<Case> cases = {
        {"an entry",
         0,
         [] {
             POINT p = PopupItem(1);
             emu::InjectClick(p.x, p.y, false, 30);
         },
         {{WM_COMMAND, kOpen}}},
        {"a greyed entry closes the menu and does nothing",
         0,
         [] {
             POINT p = PopupItem(3);
             emu::InjectClick(p.x, p.y, false, 30);
         },
         {}},
        {"a click elsewhere closes", 1, [] { emu::InjectClick(620, 470, false, 30); }, {}},
        {"another bar entry opens its popup",
         0,
         [this] {
             POINT w = BarItem(1);
             emu::InjectClick(w.x, w.y, false, 30);
             // The Window popup opens after this step returns, so its entries can be looked up no
             // earlier than in the next one.
             steps.push_back([] {
                 ASSERT_EQ(Tracking().popups.size(), 1u);
                 EXPECT_EQ(Tracking().hot, 1);
                 POINT p = PopupItem(2);
                 emu::InjectClick(p.x, p.y, false, 30);
             });
         },
         {{WM_COMMAND, kArrange}}},
    };
    for (const Case& c : cases) {
        commands.clear();
        duringTracking = false;
        bool opened = false;
        // Runs at the first idle moment after the click on the bar. It notes whether exactly the
        // expected popup was open before the case injects its own input.
        steps.push_back([&] {
            opened =
                Tracking().active && Tracking().popups.size() == 1 && Tracking().hot == static_cast<int>(c.barEntry);
            c.then();
        });
        POINT p = BarItem(c.barEntry);
        emu::InjectClick(p.x, p.y, false, 600);
        Run();
        EXPECT_TRUE(opened) << c.what;
        EXPECT_EQ(commands, c.expected) << c.what;
        EXPECT_FALSE(duringTracking) << c.what;
        EXPECT_FALSE(Tracking().active) << c.what;
        EXPECT_FALSE(quit) << c.what;
        // A step left over from a case that went wrong would run in the next one, and it holds
        // references to this pass's locals.
        steps.clear();
    }
}

// The button goes down on File and comes up on Exit, with no click in between. The step runs while
// it is still held, and PopupItem(4) is Exit.
TEST_F(MenuBarTest, PressOnTheBarDragAndReleaseOnAnEntryChoosesIt)
{
    WatchCommands();
    bool opened = false;
    steps.push_back([&] {
        opened = Tracking().popups.size() == 1;
        POINT p = PopupItem(4);
        // Two moves, first to a point 10 above the target and then onto it, so the popup sees a
        // drag over its entries before the release.
        emu::InjectMouseMove(p.x, p.y - 10, 20);
        emu::InjectMouseMove(p.x, p.y, 20);
        emu::InjectMouseButton(p.x, p.y, false, false, 20);
    });
    POINT bar0 = BarItem(0);
    emu::InjectMouseMove(bar0.x, bar0.y, 600);
    emu::InjectMouseButton(bar0.x, bar0.y, true, false, 20);
    Run();
    EXPECT_TRUE(opened);
    EXPECT_EQ(commands, (std::vector<Command>{{WM_COMMAND, kExit}}));
    EXPECT_FALSE(Tracking().active);
}

TEST_F(MenuBarTest, SystemMenuGreysWhatTheStateForbidsAndPostsSystemCommands)
{
    WatchCommands();
    struct Case {
        const char* what;
        std::function<void()> before;
        std::vector<std::pair<UINT, bool>> enabled;
        WORD letter;
        Command expected;
    };
    // The order matters. The first case maximises the frame by choosing X, and that is the state
    // the second one expects, so neither needs anything done beforehand; R in the second restores
    // it.
    const std::vector<Case> cases = {
        {"normal",
         [] {},
         {{SC_RESTORE, false}, {SC_MOVE, true}, {SC_SIZE, true}, {SC_MINIMIZE, true}, {SC_MAXIMIZE, true}},
         'X',
         {WM_SYSCOMMAND, SC_MAXIMIZE}},
        {"maximised",
         [] {},
         {{SC_RESTORE, true}, {SC_MOVE, false}, {SC_SIZE, false}, {SC_MINIMIZE, true}, {SC_MAXIMIZE, false}},
         'R',
         {WM_SYSCOMMAND, SC_RESTORE}},
    };
    for (const Case& c : cases) {
        commands.clear();
        c.before();
        bool looked = false;
        steps.push_back([&] {
            const auto& t = Tracking();
            ASSERT_EQ(t.popups.size(), 1u);
            HMENU sys = t.popups[0].menu;
            EXPECT_EQ(sys, GetSystemMenu(frame, FALSE));
            // The popup is open at this point, so these are the states the user would see. The
            // letter is injected after they have been read, as it ends the menu.
            for (auto [id, on] : c.enabled) {
                EXPECT_EQ((GetMenuState(sys, id, MF_BYCOMMAND) & MF_GRAYED) == 0, on)
                    << c.what << " " << std::hex << id;
            }
            looked = true;
            emu::InjectKeyStroke(c.letter);
        });
        emu::InjectKeyStroke(VK_SPACE, false, false, true);
        Run();
        EXPECT_TRUE(looked) << c.what;
        EXPECT_EQ(commands, std::vector<Command>{c.expected}) << c.what;
    }
    EXPECT_FALSE(IsZoomed(frame));

    // A click on the system menu box opens it too; a click on Close closes the frame.
    steps.push_back([] {
        ASSERT_EQ(Tracking().popups.size(), 1u);
        const auto& items = Tracking().popups[0].items;
        for (const auto& b : items) {
            // Close is found by its command id, so the test does not depend on where it stands in
            // the system menu.
            if (GetMenuItemID(Tracking().popups[0].menu, static_cast<int16_t>(b.index)) == SC_CLOSE) {
                POINT p = Centre(b.rect);
                emu::InjectClick(p.x, p.y, false, 30);
            }
        }
    });
    // This part comes last because the frame is gone after it.
    POINT box = PointOn(frame, HTSYSMENU);
    emu::InjectClick(box.x, box.y, false, 600);
    Run();
    EXPECT_FALSE(IsWindow(frame));
}

// A press on the empty part of the bar opens the system menu too, but only a press on the box
// itself makes a double click, which closes the window, with a second press of the same (left)
// button there soon after.
TEST_F(MenuBarTest, OnlyTwoPressesOnTheSystemMenuBoxCloseTheWindow)
{
    const size_t entries = static_cast<size_t>(GetMenuItemCount(GetMenu(frame)));
    const auto last = emu::user::menubar::BarItemOnScreen(frame, entries - 1);
    ASSERT_TRUE(last.has_value());
    RECT frameRect;
    GetWindowRect(frame, &frameRect);
    // Halfway between the end of the last entry and the right edge of the frame, at the height of
    // the entries: with edges at 100 and 500, x is 300.
    const POINT emptyBar{static_cast<int16_t>((last->right + frameRect.right) / 2), Centre(*last).y};
    const POINT box = PointOn(frame, HTSYSMENU);
    struct Case {
        const char* what;
        POINT first;
        bool secondRight;
        bool closes;
    };
    const Case cases[] = {
        {"the empty bar, then the box", emptyBar, false, false},
        {"the box, then the box with the right button", box, true, false},
        {"the box twice", box, false, true},  // last: the frame goes
    };
    for (const Case& c : cases) {
        bool opened = false;
        // The first press must have opened the system menu. The second click then arrives while it
        // is tracked, which is where the double click has to be told from an ordinary click. The
        // Esc queued after it ends a menu that is still open, so the next case starts without one.
        steps.push_back([&] {
            opened = Tracking().popups.size() == 1 && Tracking().popups[0].menu == GetSystemMenu(frame, FALSE);
            emu::InjectClick(box.x, box.y, c.secondRight, 30);
            steps.push_back([] { emu::InjectKeyStroke(VK_ESCAPE); });
        });
        emu::InjectClick(c.first.x, c.first.y, false, 600);
        Run();
        // Where the window closed, the Esc step may not have been used; it must not stay behind.
        steps.clear();
        EXPECT_TRUE(opened) << c.what;
        EXPECT_EQ(!IsWindow(frame), c.closes) << c.what;
    }
}

// Records the messages sent before a menu shows, first for two bar popups opened one after the
// other and then for the system menu, and compares them with the expected order.
TEST_F(MenuBarTest, InitMessagesComeBeforeThePopupShows)
{
    std::vector<Received> got;
    Watch() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
        if (hwnd == frame && (message == WM_INITMENU || message == WM_INITMENUPOPUP)) {
            got.push_back(Log().back());  // as logged, with how it came
            // While WM_INITMENUPOPUP is handled, its popup must not yet be the innermost open one,
            // so that a program can still change the entries before they are laid out and drawn.
            EXPECT_TRUE(Tracking().popups.empty() || Tracking().popups.back().menu != static_cast<HMENU>(wParam))
                << "not shown yet";
        }
    };
    steps.push_back([] { emu::InjectKeyStroke(VK_RIGHT); });
    steps.push_back([] {
        emu::InjectKeyStroke(VK_ESCAPE);
        emu::InjectKeyStroke(VK_ESCAPE);
    });
    emu::InjectKeyStroke('F', false, false, true);
    Run();
    using testsupport::Sent;
    // The low word of WM_INITMENUPOPUP's lParam is the popup's position and the high word is 1 for
    // a system menu. File is therefore (0, 0) and Window (1, 0). WM_INITMENU is listed once, as
    // moving by Right stays in the same menu session.
    testsupport::MessageOrder expected = {
        Sent(frame, WM_INITMENU, bar, 0),
        Sent(frame, WM_INITMENUPOPUP, GetSubMenu(bar, 0), MAKELONG(0, 0)),
        Sent(frame, WM_INITMENUPOPUP, GetSubMenu(bar, 1), MAKELONG(1, 0)),
    };
    EXPECT_TRUE(testsupport::FollowsOrder(got, expected));
    // The second session is compared by itself, so what the first one recorded has to go.
    got.clear();
    steps.push_back([] { emu::InjectKeyStroke(VK_ESCAPE); });
    emu::InjectKeyStroke(VK_SPACE, false, false, true);
    Run();
    HMENU sys = GetSystemMenu(frame, FALSE);
    // WM_INITMENU still names the bar when Alt+Space opens the system menu; the 1 in the high word
    // of the next message is what marks the popup as a system menu.
    expected = {Sent(frame, WM_INITMENU, bar, 0), Sent(frame, WM_INITMENUPOPUP, sys, MAKELONG(0, 1))};
    EXPECT_TRUE(testsupport::FollowsOrder(got, expected));
}

// Compares the whole kWidth by kHeight area before and after a menu session, and in between
// samples single pixels of the popup and the bar. The child lies under the place where the popup
// opens, so its repainting is covered too.
TEST_F(MenuBarTest, PopupsDrawOnTopAndTheWindowsBelowRepaintAfterwards)
{
    HWND child = NewChild("Below", 0, 0, 400, 300);
    ASSERT_NE(child, 0);
    Run();
    auto shot = [](const emu::gdi::Rect& r) {
        std::vector<COLORREF> px;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                px.push_back(emu::ScreenPixel(x, y));
            }
        }
        return px;
    };
    emu::gdi::Rect area{0, 0, kWidth, kHeight};
    std::vector<COLORREF> before = shot(area);
    emu::gdi::Rect popup;
    bool drawn = false;
    steps.push_back([&] {
        ASSERT_EQ(Tracking().popups.size(), 1u);
        popup = emu::gdi::Rect{};
        HWND w = Tracking().popups[0].window;
        RECT r;
        GetWindowRect(w, &r);
        popup = {r.left, r.top, r.right, r.bottom};
        // The popup's frame and its face in the menu colours, over the child.
        drawn = emu::ScreenPixel(popup.left, popup.top + 5) == GetSysColor(COLOR_WINDOWFRAME) &&
                emu::ScreenPixel(popup.right - 3, popup.bottom - 3) == GetSysColor(COLOR_MENU);
        // GW_CHILD of the desktop is the window at the top of the Z order.
        EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), w) << "the popup is the topmost window";
        // The bar shows its open entry highlighted, the others in the menu colour.
        auto open = emu::user::menubar::BarItemOnScreen(frame, 0);
        auto other = emu::user::menubar::BarItemOnScreen(frame, 1);
        ASSERT_TRUE(open && other);
        EXPECT_EQ(emu::ScreenPixel(open->left + 1, open->top + 1), GetSysColor(COLOR_HIGHLIGHT));
        EXPECT_EQ(emu::ScreenPixel(other->left + 1, other->top + 1), GetSysColor(COLOR_MENU));
        emu::InjectKeyStroke(VK_ESCAPE);
        emu::InjectKeyStroke(VK_ESCAPE);
    });
    emu::InjectKeyStroke('F', false, false, true);
    Run();
    EXPECT_TRUE(drawn);
    // Stays empty if the step never got as far as reading the popup's rectangle.
    EXPECT_FALSE(popup.empty());
    EXPECT_TRUE(shot(area) == before) << "the screen is as it was before the menu opened";
}

TEST_F(MenuBarTest, LoopEndsCleanlyWhenTheInputEnds)
{
    // Noted before the menu opens; the same window on top afterwards shows that the popup's window
    // is gone.
    HWND top = GetWindow(GetDesktopWindow(), GW_CHILD);
    // No step is queued, so once Alt+F has opened the popup there is no more input. The menu loop
    // has to end by itself, without an Esc or a choice.
    emu::InjectKeyStroke('F', false, false, true);
    Run();
    EXPECT_FALSE(Tracking().active);
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), top) << "no popup left behind";
    EXPECT_TRUE(quit) << "the session's end reaches the program's loop";
    EXPECT_TRUE(IsWindowEnabled(frame));
    // The menu must also give back the mouse, or later clicks would go to the wrong window.
    EXPECT_EQ(GetCapture(), 0);
}

}  // namespace
}  // namespace mditest
