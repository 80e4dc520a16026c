// The MDI client and the default procedures: the message orders programs rely on, pinned as
// tables; the window popup's list; arranging; maximising, minimising and restoring by every way a
// person has; the frame's caption and menu bar while a child is maximised; the MDI keys.
#include "tests/mdi/mdi_fixture.h"

#include "platform/user/menus/menu.h"
#include "platform/user/menus/menubar.h"

namespace mditest {
namespace {

using testsupport::FollowsOrder;
using testsupport::MessageOrder;
using testsupport::Sent;

// The messages of the order tables (the lParams of WM_CREATE, WM_SIZE and WM_DESTROY left out).
const std::vector<UINT> kOrderMessages = {WM_CREATE, WM_SIZE, WM_MDIACTIVATE, WM_DESTROY};

// The second child is the interesting one: A's deactivation has to come after B's WM_CREATE and
// WM_SIZE, and all of it before the WM_MDICREATE call returns.
TEST_F(MdiTest, CreateSendsCreateSizeAndActivationInsideTheCall)
{
    HWND a = NewChild("A");
    ASSERT_NE(a, 0);
    // The placement the client chose, as the child saw it in WM_CREATE.
    RECT placed{};
    // The hook stays in place for the whole test, so making C further down overwrites placed; B's
    // checks have to come before that.
    Watch() = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
        if (message == WM_CREATE && GetParent(hwnd) == client) {
            FarPtr<CREATESTRUCT> cs(static_cast<FARPTR>(lParam));
            // CREATESTRUCT holds a size, while InParent returns edges, so the right and bottom are
            // worked out here for the comparison.
            placed = RECT{cs->x, cs->y, static_cast<int16_t>(cs->x + cs->cx), static_cast<int16_t>(cs->y + cs->cy)};
        }
    };
    // Drops what A's creation logged, so that the table below holds B's creation alone.
    Log().clear();
    HWND b = NewChild("B");
    ASSERT_NE(b, 0);
    // Both activation messages carry the same lParam, the child gaining activation in the low word
    // and the one losing it in the high word; wParam tells the receiver which of the two it is.
    EXPECT_TRUE(FollowsOrder(Picked(kOrderMessages), {
                                                         Sent(b, WM_CREATE, 0),
                                                         Sent(b, WM_SIZE, SIZENORMAL),
                                                         Sent(a, WM_MDIACTIVATE, FALSE, MAKELONG(b, a)),
                                                         Sent(b, WM_MDIACTIVATE, TRUE, MAKELONG(b, a)),
                                                     }));
    EXPECT_EQ(InParent(b).left, placed.left);
    EXPECT_EQ(InParent(b).top, placed.top);
    EXPECT_EQ(InParent(b).right, placed.right);
    EXPECT_EQ(InParent(b).bottom, placed.bottom);
    // A default place lies inside the client, below and right of the first child's.
    RECT area;
    GetClientRect(client, &area);
    EXPECT_GT(placed.left, InParent(a).left);
    EXPECT_GT(placed.top, InParent(a).top);
    EXPECT_LE(placed.right, area.right);
    EXPECT_LE(placed.bottom, area.bottom);
    EXPECT_EQ(Active(), b);
    EXPECT_EQ(GetWindow(client, GW_CHILD), b) << "the active child is on top";
    EXPECT_EQ(GetFocus(), b);

    // A given placement is taken as it is.
    HWND c = NewChild("C", 10, 20, 200, 150);
    // The size is added to the position: 10 + 200 = 210 on the right, 20 + 150 = 170 at the
    // bottom.
    EXPECT_EQ(InParent(c).left, 10);
    EXPECT_EQ(InParent(c).top, 20);
    EXPECT_EQ(InParent(c).right, 210);
    EXPECT_EQ(InParent(c).bottom, 170);
}

// A failed creation must leave no trace: the child list, the popup, the active child and the
// message log are all as they were with A alone.
TEST_F(MdiTest, CreateReturnsZeroWhenTheWindowCannotBeMade)
{
    HWND a = NewChild("A");
    ASSERT_NE(a, 0);
    Log().clear();
    // Set after A is made, so the failure hits the creation of B.
    emu::FailNthCall("CreateWindow", 1);
    EXPECT_EQ(NewChild("B"), 0);
    EXPECT_EQ(Children(), std::vector<HWND>{a});
    EXPECT_EQ(ListedChildren(), std::vector<std::string>{"&1 A"});
    EXPECT_EQ(Active(), a);
    EXPECT_TRUE(Picked({WM_MDIACTIVATE}).empty());
    // The next one is made and numbered on.
    HWND b = NewChild("B");
    ASSERT_NE(b, 0);
    // B gets 1001, right after A's 1000, so the failed attempt used up no id.
    EXPECT_EQ(GetWindowWord(b, GWW_ID), kFirstChild + 1);
}

// Destroys B, C and A in that order, which covers an inactive child, the active one with another
// to follow, and the last one.
TEST_F(MdiTest, DestroyActivatesTheNextAndTheLastLeavesNone)
{
    HWND a = NewChild("A");
    HWND b = NewChild("B");
    HWND c = NewChild("C");
    ASSERT_EQ(Active(), c);
    struct Step {
        HWND victim;
        MessageOrder expected;
        HWND activeAfter;
    };
    // Hides the fixture's member of the same name, which holds input steps for modal loops and is
    // not used here. The rows depend on their order, since each starts from the children the one
    // before left.
    const std::vector<Step> steps = {
        // A child that is not active goes without a word to the others.
        {b, {Sent(b, WM_DESTROY, 0)}, c},
        // The active one hears of its deactivation, then the next one of its activation.
        {c,
         {Sent(c, WM_MDIACTIVATE, FALSE, MAKELONG(a, c)), Sent(a, WM_MDIACTIVATE, TRUE, MAKELONG(a, c)),
          Sent(c, WM_DESTROY, 0)},
         a},
        // The last one is deactivated with nobody to take over.
        {a, {Sent(a, WM_MDIACTIVATE, FALSE, MAKELONG(0, a)), Sent(a, WM_DESTROY, 0)}, 0},
    };
    for (const Step& s : steps) {
        // Cleared in each pass, so a row is compared with the messages of its own destruction.
        Log().clear();
        SendMessage(client, WM_MDIDESTROY, s.victim, 0);
        EXPECT_TRUE(FollowsOrder(Picked(kOrderMessages), s.expected)) << Title(s.victim);
        EXPECT_FALSE(IsWindow(s.victim));
        EXPECT_EQ(Active(), s.activeAfter);
    }
    EXPECT_TRUE(ListedChildren().empty());
    // Three are the fixture's own Tile, Cascade and Arrange Icons; a separator left behind would
    // make four.
    EXPECT_EQ(GetMenuItemCount(windowMenu), 3) << "the separator went with the last child";
}

// B is active as the later of the two, so activating A has to send a pair of messages, the loser's
// first, and put A on top of the z-order.
TEST_F(MdiTest, ActivationDeactivatesTheOldChildFirst)
{
    HWND a = NewChild("A");
    HWND b = NewChild("B");
    Log().clear();
    SendMessage(client, WM_MDIACTIVATE, a, 0);
    EXPECT_TRUE(FollowsOrder(Picked({WM_MDIACTIVATE}), {
                                                           Sent(b, WM_MDIACTIVATE, FALSE, MAKELONG(a, b)),
                                                           Sent(a, WM_MDIACTIVATE, TRUE, MAKELONG(a, b)),
                                                       }));
    EXPECT_EQ(Active(), a);
    EXPECT_EQ(GetWindow(client, GW_CHILD), a);
    // Activating the active one again says nothing.
    Log().clear();
    SendMessage(client, WM_MDIACTIVATE, a, 0);
    EXPECT_TRUE(Picked({WM_MDIACTIVATE}).empty());
}

TEST_F(MdiTest, WindowPopupListsTheChildrenWithContiguousIdsAndChecksTheActiveOne)
{
    std::vector<HWND> kids;
    for (const char* t : {"One", "Two", "Three", "Four"}) {
        kids.push_back(NewChild(t));
    }
    EXPECT_EQ(ListedChildren(), (std::vector<std::string>{"&1 One", "&2 Two", "&3 Three", "&4 Four"}));
    // Four, the last one made, is active and has id 1003.
    EXPECT_TRUE(GetMenuState(windowMenu, kFirstChild + 3, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(windowMenu, kFirstChild, MF_BYCOMMAND) & MF_CHECKED);
    // Removing the second of four closes the gap: Three moves from 1002 to 1001 and Four from 1003
    // to 1002. A program therefore cannot keep a child's id across a destruction.
    SendMessage(client, WM_MDIDESTROY, kids[1], 0);
    EXPECT_EQ(ListedChildren(), (std::vector<std::string>{"&1 One", "&2 Three", "&3 Four"}));
    EXPECT_EQ(GetWindowWord(kids[2], GWW_ID), kFirstChild + 1);
    EXPECT_EQ(GetWindowWord(kids[3], GWW_ID), kFirstChild + 2);
    // GetMenuState returns -1 for an item that does not exist, so this shows that the last id is
    // gone.
    EXPECT_EQ(GetMenuState(windowMenu, kFirstChild + 3, MF_BYCOMMAND), static_cast<UINT>(-1));
    // A retitled child is listed under its new title.
    SetWindowText(kids[0], "First");
    EXPECT_EQ(ListedChildren()[0], "&1 First");
    // Choosing an entry (the frame's default handling) activates that child.
    SendMessage(frame, WM_COMMAND, kFirstChild + 1, 0);
    EXPECT_EQ(Active(), kids[2]);
    EXPECT_TRUE(GetMenuState(windowMenu, kFirstChild + 1, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(windowMenu, kFirstChild + 2, MF_BYCOMMAND) & MF_CHECKED);
}

// Six steps over three children must meet each of them twice, which fails if the walk swaps
// between two and leaves the third out.
TEST_F(MdiTest, NextWalksEveryChild)
{
    std::vector<HWND> kids = {NewChild("A"), NewChild("B"), NewChild("C")};
    std::vector<HWND> seen;
    for (int i = 0; i < 6; ++i) {
        SendMessage(client, WM_MDINEXT, 0, 0);
        seen.push_back(Active());
    }
    for (HWND k : kids) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), k), 2) << Title(k);
    }
    // The braced list is evaluated from left to right, so C was made last and is active at the
    // start; the first step has to leave it.
    EXPECT_NE(seen[0], kids[2]);
}

// Three facts together prove an exact tiling: the tiles stay inside the client, no two overlap,
// and their areas add up to the client's.
TEST_F(MdiTest, TileSharesTheClientAndCascadeStepsDownWithTheActiveOnTop)
{
    std::vector<HWND> kids = {NewChild("A"), NewChild("B"), NewChild("C"), NewChild("D"), NewChild("E")};
    RECT area;
    GetClientRect(client, &area);
    SendMessage(client, WM_MDITILE, 0, 0);
    long covered = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        RECT r = InParent(kids[i]);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, area.right);
        EXPECT_LE(r.bottom, area.bottom);
        covered += static_cast<long>(r.right - r.left) * (r.bottom - r.top);
        for (size_t j = 0; j < i; ++j) {
            RECT o = InParent(kids[j]);
            // Right and bottom edges are exclusive, so tiles that merely share an edge do not
            // count as overlapping.
            bool overlap = r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom;
            EXPECT_FALSE(overlap) << i << " overlaps " << j;
        }
    }
    EXPECT_EQ(covered, static_cast<long>(area.right) * area.bottom) << "the tiles fill the client";
    EXPECT_EQ(Active(), kids.back()) << "tiling keeps the active child";

    SendMessage(client, WM_MDICASCADE, 0, 0);
    // Taken after the cascade, front to back, so the last element is the bottom window, where the
    // steps begin.
    std::vector<HWND> z = Children();
    ASSERT_EQ(z.size(), kids.size());
    EXPECT_EQ(z.front(), Active());
    // From the bottom of the z-order up, each one a step further right and down, all one size.
    RECT first = InParent(z.back());
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
    int step = 0;
    for (size_t k = 1; k < z.size(); ++k) {
        // Counts back from the end: with five children and k = 1 this is z[3], compared with z[4]
        // below it.
        RECT r = InParent(z[z.size() - 1 - k]);
        RECT prev = InParent(z[z.size() - k]);
        if (k == 1) {
            // The first pair sets the step, and the other pairs must repeat it. The vertical step
            // is held to the same number as the horizontal one.
            step = r.left - prev.left;
            EXPECT_GT(step, 0);
        }
        EXPECT_EQ(r.left - prev.left, step);
        EXPECT_EQ(r.top - prev.top, step);
        EXPECT_EQ(r.right - r.left, first.right - first.left);
        EXPECT_EQ(r.bottom - r.top, first.bottom - first.top);
        EXPECT_LE(r.right, area.right);
        EXPECT_LE(r.bottom, area.bottom);
    }
}

// An icon's title is a window of its own among the client's children, owned by the minimised
// child. The owner is how the fixture tells the two apart and how a title is matched to its icon
// here.
TEST_F(MdiTest, IconsHaveTitlesOwnedByThemAndLineUpAtTheBottom)
{
    std::vector<HWND> kids = {NewChild("Alpha"), NewChild("Beta"), NewChild("Gamma with a long title")};
    for (HWND k : kids) {
        Log().clear();
        SendMessage(k, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(IsIconic(k));
        std::vector<Received> sizes = Picked({WM_SIZE});
        ASSERT_FALSE(sizes.empty());
        // The first WM_SIZE logged must be the minimised child's own; others may follow it.
        EXPECT_EQ(sizes.front().hwnd, k);
        EXPECT_EQ(sizes.front().wParam, static_cast<WPARAM>(SIZEICONIC));
    }
    std::vector<HWND> titles = IconTitles();
    ASSERT_EQ(titles.size(), kids.size());
    RECT area;
    GetClientRect(client, &area);
    std::vector<HWND> owners;
    for (HWND t : titles) {
        HWND owner = GetWindow(t, GW_OWNER);
        owners.push_back(owner);
        RECT icon = InParent(owner), title = InParent(t);
        EXPECT_EQ(icon.right - icon.left, GetSystemMetrics(SM_CXICON));
        EXPECT_EQ(icon.bottom - icon.top, GetSystemMetrics(SM_CYICON));
        // The bottom edge is exclusive, so a title that starts directly at icon.bottom passes.
        EXPECT_GT(title.top, icon.bottom - 1) << "the title is below its icon";
        EXPECT_EQ((title.left + title.right) / 2, (icon.left + icon.right) / 2);
        EXPECT_LE(title.bottom, area.bottom);
        EXPECT_TRUE(IsWindowVisible(t));
    }
    // The titles come in z-order, not in order of creation, so both lists are sorted before they
    // are compared.
    std::sort(owners.begin(), owners.end());
    std::vector<HWND> sorted = kids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(owners, sorted);
    // Every other child has no owner.
    for (HWND k : kids) {
        EXPECT_EQ(GetWindow(k, GW_OWNER), 0);
    }
    // Icons go side by side from the bottom left, without overlapping.
    SetWindowPos(kids[0], 0, 300, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessage(client, WM_MDIICONARRANGE, 0, 0);
    for (size_t i = 0; i < kids.size(); ++i) {
        RECT r = InParent(kids[i]);
        EXPECT_EQ(r.top, InParent(kids[0]).top);
        EXPECT_GT(r.top, area.bottom / 2);
        if (i > 0) {
            // The icons must run left to right in order of creation, with a gap between
            // neighbours, as touching edges would fail.
            EXPECT_GT(r.left, InParent(kids[i - 1]).right);
        }
        // The title follows its icon.
        for (HWND t : IconTitles()) {
            if (GetWindow(t, GW_OWNER) == kids[i]) {
                EXPECT_EQ((InParent(t).left + InParent(t).right) / 2, (r.left + r.right) / 2);
            }
        }
    }
    // Restoring takes the title away.
    SendMessage(kids[1], WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(kids[1]));
    EXPECT_EQ(IconTitles().size(), 2u);
    // Restoring also makes the child the active one.
    EXPECT_EQ(Active(), kids[1]);
}

// Maximising one child must also tell the other open child that it is covered, and restoring that
// it shows again. The expected lists hold no message for the minimised child.
TEST_F(MdiTest, MaximiseAndRestoreTellTheChildAndTheOthers)
{
    HWND a = NewChild("A");
    HWND b = NewChild("B");
    HWND icon = NewChild("Icon");
    SendMessage(icon, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // Minimising worked on the newest child, so B is made active explicitly before the commands go
    // to it.
    SendMessage(client, WM_MDIACTIVATE, b, 0);
    struct Case {
        WORD command;
        MessageOrder sizes;  // WM_SIZE wParams to each window
    };
    // The order matters: the second row restores what the first has maximised.
    const std::vector<Case> cases = {
        {SC_MAXIMIZE, {Sent(b, WM_SIZE, SIZEFULLSCREEN), Sent(a, WM_SIZE, SIZEZOOMHIDE)}},
        {SC_RESTORE, {Sent(b, WM_SIZE, SIZENORMAL), Sent(a, WM_SIZE, SIZEZOOMSHOW)}},
    };
    for (const Case& c : cases) {
        Log().clear();
        SendMessage(b, WM_SYSCOMMAND, c.command, 0);
        EXPECT_TRUE(FollowsOrder(Picked({WM_SIZE}), c.sizes)) << std::hex << c.command;
    }
    EXPECT_FALSE(IsZoomed(b));
}

// Follows a maximised state through its three changes of place: from B to A by activation, from
// the old bar to a new one, and back to an ordinary child window.
TEST_F(MdiTest, MaximisedChildJoinsTheFrameAndSurvivesANewMenu)
{
    HWND a = NewChild("A");
    HWND b = NewChild("B");
    // Counted before maximising, so this is the plain number, 2 (File and Window); the later
    // counts are built on it.
    int items = GetMenuItemCount(bar);
    SendMessage(client, WM_MDIMAXIMIZE, b, 0);
    ASSERT_TRUE(IsZoomed(b));
    EXPECT_EQ(Title(frame), "Frame - [B]");
    // The high word of the WM_MDIGETACTIVE result is the maximised flag, the low word the child.
    EXPECT_EQ(HIWORD(SendMessage(client, WM_MDIGETACTIVE, 0, 0)), 1);
    // Its client area covers the MDI client's exactly.
    RECT area, inner;
    GetClientRect(client, &area);
    GetClientRect(b, &inner);
    EXPECT_EQ(inner.right, area.right);
    EXPECT_EQ(inner.bottom, area.bottom);
    // Equal sizes alone would not show that the areas coincide, so their origins are compared on
    // the screen too.
    POINT o1{0, 0}, o2{0, 0};
    ClientToScreen(b, &o1);
    ClientToScreen(client, &o2);
    EXPECT_EQ(o1.x, o2.x);
    EXPECT_EQ(o1.y, o2.y);
    // The bar gains two items, the system menu in front and the restore button at the end: 2 plain
    // items make 4, with the button at position 3. The ASSERT leaves the lambda alone, not the
    // test.
    auto checkBar = [&](HMENU m, int plain) {
        ASSERT_EQ(GetMenuItemCount(m), plain + 2);
        EXPECT_EQ(GetSubMenu(m, 0), GetSystemMenu(b, FALSE)) << "the child's system menu box leads the bar";
        EXPECT_EQ(GetMenuItemID(m, static_cast<int16_t>(plain + 1)), static_cast<UINT>(SC_RESTORE));
    };
    checkBar(bar, items);

    // Another child taking the activation takes the maximised state.
    SendMessage(client, WM_MDIACTIVATE, a, 0);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_FALSE(IsZoomed(b));
    EXPECT_EQ(Title(frame), "Frame - [A]");
    // Still two extra items, so B's were replaced by A's rather than A's being added to them.
    ASSERT_EQ(GetMenuItemCount(bar), items + 2);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(a, FALSE));

    // A new bar: the items move with the list of children, the old bar keeps nothing of the
    // client's (its caller destroys it).
    HMENU newWindow = 0;
    HMENU newBar = MakeBar(newWindow);
    AppendMenu(newBar, MF_STRING, 300, "&Help");
    // The low word of lParam is the new bar and the high word its Window popup; the old bar comes
    // back as the result.
    HMENU old = static_cast<HMENU>(SendMessage(client, WM_MDISETMENU, 0, MAKELONG(newBar, newWindow)));
    EXPECT_EQ(old, bar);
    EXPECT_EQ(GetMenu(frame), newBar);
    EXPECT_EQ(GetMenuItemCount(old), items);
    EXPECT_TRUE(ListedChildren(windowMenu).empty());
    EXPECT_EQ(GetMenuItemCount(windowMenu), 3);
    EXPECT_EQ(ListedChildren(newWindow), (std::vector<std::string>{"&1 A", "&2 B"}));
    // The new bar has Help as a third plain item, so with the two added ones it holds items + 3 =
    // 5, and the restore button is at position 4.
    ASSERT_EQ(GetMenuItemCount(newBar), items + 3);
    EXPECT_EQ(GetSubMenu(newBar, 0), GetSystemMenu(a, FALSE));
    EXPECT_EQ(GetMenuItemID(newBar, static_cast<int16_t>(items + 2)), static_cast<UINT>(SC_RESTORE));
    // DestroyMenu takes attached submenus with it, so the child's system menu survives only if it
    // was detached from the old bar before.
    DestroyMenu(old);
    EXPECT_TRUE(emu::user::IsMenu(GetSystemMenu(a, FALSE))) << "the child's system menu stays its own";
    // The old handles are dead now, and ListedChildren uses windowMenu by default, so the members
    // must name the new menus.
    bar = newBar;
    windowMenu = newWindow;

    // The restore button in the bar brings the child back and the frame its own caption and bar.
    SendMessage(frame, WM_COMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(a));
    EXPECT_EQ(Title(frame), "Frame");
    // Three are left, the new bar's own File, Window and Help.
    EXPECT_EQ(GetMenuItemCount(newBar), items + 1);
}

TEST_F(MdiTest, ClosingAMaximisedChildMaximisesTheNext)
{
    HWND a = NewChild("A");
    HWND b = NewChild("B");
    SendMessage(client, WM_MDIMAXIMIZE, b, 0);
    // Counted while B is maximised, so it includes the two added items: 4 here, still 4 when A
    // takes over, and 2 once no child is left.
    int items = GetMenuItemCount(bar);
    SendMessage(client, WM_MDIDESTROY, b, 0);
    EXPECT_EQ(Active(), a);
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_EQ(Title(frame), "Frame - [A]");
    EXPECT_EQ(GetMenuItemCount(bar), items);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(a, FALSE));
    SendMessage(client, WM_MDIDESTROY, a, 0);
    EXPECT_EQ(Title(frame), "Frame");
    EXPECT_EQ(GetMenuItemCount(bar), items - 2);
}

// The fixture makes the client with no size at all, so the area it has here comes from the frame's
// own handling of its size.
TEST_F(MdiTest, FrameFitsItsClientAndClosesOnSystemClose)
{
    MoveWindow(frame, 10, 10, 500, 300, TRUE);
    RECT fc, cc;
    GetClientRect(frame, &fc);
    GetClientRect(client, &cc);
    EXPECT_EQ(cc.right, fc.right);
    EXPECT_EQ(cc.bottom, fc.bottom);
    HWND a = NewChild("A");
    SendMessage(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    NewChild("B");
    // The entry of a minimised child restores it.
    SendMessage(frame, WM_COMMAND, kFirstChild, 0);
    EXPECT_FALSE(IsIconic(a));
    EXPECT_EQ(Active(), a);
    // KeepFrame is off in this test, so WM_CLOSE reaches the default procedure and the frame is
    // destroyed along with the windows inside it.
    SendMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_FALSE(IsWindow(a));
}

// The caption buttons, the system menu and double clicks, as a person uses them.
TEST_F(MdiTest, ButtonsMenusAndDoubleClicksMinimiseMaximiseAndRestore)
{
    // The offset of 100 and 60 leaves A's caption uncovered by B, so that later clicks can reach
    // it.
    HWND a = NewChild("A", 0, 0, 300, 200);
    HWND b = NewChild("B", 100, 60, 300, 200);
    Run();
    // An act mostly just queues input, and holds is asked after Run has dispatched it.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool()> holds;
    };
    auto click = [&](HWND w, int hit) {
        POINT p = PointOn(w, hit);
        emu::InjectClick(p.x, p.y, false, 20);
    };
    // The long pause before the first click keeps it from pairing with an earlier one; the short
    // pause before the second makes the double click.
    auto dblclick = [&](POINT p) {
        emu::InjectClick(p.x, p.y, false, 600);
        emu::InjectClick(p.x, p.y, false, 50);
    };
    auto restoreButton = [&]() -> POINT {
        // The button is the last item in the bar, and its place is unknown if the bar has no such
        // item, hence the optional result.
        auto r = emu::user::menubar::BarItemOnScreen(frame, static_cast<size_t>(GetMenuItemCount(bar) - 1));
        EXPECT_TRUE(r.has_value());
        return r ? POINT{static_cast<int16_t>((r->left + r->right) / 2), static_cast<int16_t>((r->top + r->bottom) / 2)}
                 : POINT{0, 0};
    };
    // One continuous session, so the rows cannot be reordered. B is maximised, restored, minimised
    // and opened again; then A is maximised, restored, minimised, maximised from its icon and
    // closed.
    const std::vector<Case> cases = {
        {"maximise button", [&] { click(b, HTMAXBUTTON); }, [&] { return IsZoomed(b) != 0; }},
        {"restore button in the bar",
         [&] {
             // Looked up when the row runs, not when the table is built, as the button is in the
             // bar just while a child is maximised.
             POINT p = restoreButton();
             emu::InjectClick(p.x, p.y, false, 20);
         },
         [&] { return !IsZoomed(b) && !IsIconic(b); }},
        {"minimise button", [&] { click(b, HTMINBUTTON); }, [&] { return IsIconic(b) != 0; }},
        {"double click on the icon",
         [&] {
             RECT r;
             GetWindowRect(b, &r);
             dblclick(POINT{static_cast<int16_t>(r.left + 10), static_cast<int16_t>(r.top + 10)});
         },
         [&] { return !IsIconic(b) && !IsZoomed(b); }},
        {"double click on the caption", [&] { dblclick(PointOn(a, HTCAPTION)); }, [&] { return IsZoomed(a) != 0; }},
        {"system menu of the maximised child: Restore",
         [&] {
             // Alt+minus opens the active child's system menu, and the letter typed next picks the
             // entry by its mnemonic.
             emu::InjectKeyStroke(VK_OEM_MINUS, false, false, true);
             emu::InjectChar('r');
         },
         [&] { return !IsZoomed(a) && !IsIconic(a); }},
        {"system menu: Minimize",
         [&] {
             emu::InjectKeyStroke(VK_OEM_MINUS, false, false, true);
             emu::InjectChar('n');
         },
         [&] { return IsIconic(a) != 0; }},
        {"system menu of the icon: Maximize",
         [&] {
             emu::InjectKeyStroke(VK_OEM_MINUS, false, false, true);
             emu::InjectChar('x');
         },
         [&] { return IsZoomed(a) != 0 && GetMenuItemCount(bar) == 4; }},
        {"double click on the system menu box closes",
         [&] {
             // The row before left A maximised, with its system menu box in the frame's bar.
             // Restoring first gives A a caption of its own, in which PointOn can find the box.
             SendMessage(frame, WM_COMMAND, SC_RESTORE, 0);
             dblclick(PointOn(a, HTSYSMENU));
         },
         [&] { return !IsWindow(a); }},
    };
    for (const Case& c : cases) {
        c.act();
        Run();
        EXPECT_TRUE(c.holds()) << c.what;
        // The frame posts the quit message when it is destroyed, so this shows that closing a
        // child did not take the frame along.
        EXPECT_FALSE(quit) << c.what;
        EXPECT_FALSE(emu::user::menubar::Tracking().active) << c.what;
    }
}

// Uses the real message loop, since Ctrl+F6, Alt+minus and Ctrl+F4 are handled by
// TranslateMDISysAccel in Run before ordinary dispatch.
TEST_F(MdiTest, MdiKeysCloseSwitchAndOpenTheChildsSystemMenu)
{
    HWND a = NewChild("A");
    HWND b = NewChild("B");
    HWND c = NewChild("C");
    Run();
    emu::InjectKeyStroke(VK_F6, false, true, false);
    Run();
    EXPECT_NE(Active(), c);
    HWND second = Active();
    emu::InjectKeyStroke(VK_F6, false, true, false);
    Run();
    EXPECT_NE(Active(), second);
    // Different from both C and the second one, so two presses have gone through all three
    // children.
    EXPECT_NE(Active(), c);

    // Alt+minus opens the active child's system menu, its entries greyed as the child's state says.
    HWND target = Active();
    bool looked = false;
    // Runs from the idle handler while the menu's modal loop waits inside Run, the one moment at
    // which the open popup can be looked at.
    steps.push_back([&] {
        const auto& t = emu::user::menubar::Tracking();
        // A failed ASSERT leaves this lambda alone; looked then stays false, and the check after
        // Run reports it as well.
        ASSERT_TRUE(t.active);
        ASSERT_EQ(t.popups.size(), 1u);
        EXPECT_EQ(t.popups[0].menu, GetSystemMenu(target, FALSE));
        // The child has its normal size, so Restore has nothing to do and is greyed, while
        // Minimize is available.
        EXPECT_TRUE(GetMenuState(t.popups[0].menu, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_FALSE(GetMenuState(t.popups[0].menu, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED);
        looked = true;
        // Esc must be the step's last act: it ends the menu loop, so that Run can return.
        emu::InjectKeyStroke(VK_ESCAPE);
    });
    emu::InjectKeyStroke(VK_OEM_MINUS, false, false, true);
    Run();
    EXPECT_TRUE(looked);
    EXPECT_TRUE(IsWindow(target));

    // Ctrl+F4 closes the active child, also when it is an icon.
    SendMessage(target, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_EQ(Active(), target);
    emu::InjectKeyStroke(VK_F4, false, true, false);
    Run();
    EXPECT_FALSE(IsWindow(target));
    EXPECT_EQ(Children().size(), 2u);
    (void)a;
    (void)b;
    EXPECT_FALSE(quit);
}

}  // namespace
}  // namespace mditest

namespace mditest {
namespace {

// Press and release in one place opens the icon's system menu, but a press followed by movement
// drags the icon instead. The two halves of the test tell these apart.
TEST_F(MdiTest, AClickOnAnIconOpensItsSystemMenuAboveIt)
{
    HWND a = NewChild("A");
    NewChild("B");
    SendMessage(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Run();
    RECT icon;
    GetWindowRect(a, &icon);
    bool looked = false;
    steps.push_back([&] {
        const auto& t = emu::user::menubar::Tracking();
        ASSERT_EQ(t.popups.size(), 1u);
        EXPECT_EQ(t.popups[0].menu, GetSystemMenu(a, FALSE));
        RECT r;
        GetWindowRect(t.popups[0].window, &r);
        EXPECT_LE(r.bottom, icon.top) << "above the icon";
        // The reverse of a child at normal size: the icon can be restored, but not minimised
        // again.
        EXPECT_FALSE(GetMenuState(t.popups[0].menu, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_TRUE(GetMenuState(t.popups[0].menu, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED);
        looked = true;
        // Picks Restore by its mnemonic, which both closes the menu and opens the icon.
        emu::InjectKeyStroke('R');
    });
    emu::InjectClick(icon.left + 10, icon.top + 10, false, 600);
    Run();
    EXPECT_TRUE(looked);
    EXPECT_FALSE(IsIconic(a));
    EXPECT_EQ(Active(), a);
    // Dragged, the icon moves and no menu opens.
    SendMessage(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    // Measured again, because the child has been restored and minimised since the first reading.
    GetWindowRect(a, &icon);
    emu::InjectMouseMove(icon.left + 10, icon.top + 10, 600);
    emu::InjectMouseButton(icon.left + 10, icon.top + 10, true, false, 20);
    // From (+10, +10) to (+60, -40) is 50 pixels right and 50 up; the horizontal part is checked
    // below.
    emu::InjectMouseMove(icon.left + 60, icon.top - 40, 20);
    emu::InjectMouseButton(icon.left + 60, icon.top - 40, false, false, 20);
    Run();
    RECT moved;
    GetWindowRect(a, &moved);
    EXPECT_EQ(moved.left - icon.left, 50);
    EXPECT_TRUE(IsIconic(a));
    EXPECT_FALSE(quit) << "no menu was left waiting for input";
    // One title is left, as B is not minimised, and it must be centred under the icon's new place.
    for (HWND t : IconTitles()) {
        EXPECT_EQ((InParent(t).left + InParent(t).right) / 2, (InParent(a).left + InParent(a).right) / 2);
    }
}

}  // namespace
}  // namespace mditest

namespace mditest {
namespace {

// The click has two things to change at once: the active program window, from the other one to the
// frame, and the active child, from Beta to the minimised Alpha.
TEST_F(MdiTest, AClickOnAnIconTitleActivatesTheFrameAndItsChild)
{
    HWND a = NewChild("Alpha");
    HWND b = NewChild("Beta");
    SendMessage(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    SendMessage(client, WM_MDIACTIVATE, b, 0);
    // Another program's window is active, away from the frame.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "Plain";
    ASSERT_NE(RegisterClass(&wc), 0);
    // Placed at the top right, clear of the icon title near the bottom left that is about to be
    // clicked. Being created visible makes it the active window.
    HWND other = CreateWindow("Plain", "Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 0, 200, 100, 0, 0, instance, 0);
    Run();
    ASSERT_EQ(GetActiveWindow(), other);
    std::vector<HWND> titles = IconTitles();
    ASSERT_EQ(titles.size(), 1u);
    RECT r;
    GetWindowRect(titles[0], &r);
    emu::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, false, 600);
    Run();
    EXPECT_EQ(GetActiveWindow(), frame);
    EXPECT_EQ(Active(), a);
    // A single click activates the icon but leaves it an icon.
    EXPECT_TRUE(IsIconic(a));
    // A double click on it opens the window.
    emu::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, false, 600);
    emu::InjectClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, false, 50);
    Run();
    EXPECT_FALSE(IsIconic(a));
    EXPECT_TRUE(IconTitles().empty());
}

}  // namespace
}  // namespace mditest

namespace mditest {
namespace {

// Covers the style field of MDICREATESTRUCT, which can ask for a minimised or maximised child, and
// then what the frame's caption does when the child or the frame is retitled.
TEST_F(MdiTest, CreateStylesAndANewChildBesideAMaximisedOne)
{
    HWND icon = NewChild("Icon", CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, WS_MINIMIZE);
    ASSERT_NE(icon, 0);
    EXPECT_TRUE(IsIconic(icon));
    EXPECT_EQ(IconTitles().size(), 1u);
    HWND big = NewChild("Big", CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, WS_MAXIMIZE);
    ASSERT_NE(big, 0);
    EXPECT_TRUE(IsZoomed(big));
    EXPECT_EQ(Title(frame), "Frame - [Big]");
    // A child made while one is maximised comes up maximised in its place.
    HWND next = NewChild("Next");
    EXPECT_TRUE(IsZoomed(next));
    EXPECT_FALSE(IsZoomed(big));
    EXPECT_EQ(Active(), next);
    EXPECT_EQ(Title(frame), "Frame - [Next]");
    // Retitled, the maximised child renames the frame's caption and its popup entry.
    SetWindowText(next, "Renamed");
    EXPECT_EQ(Title(frame), "Frame - [Renamed]");
    // Third in order of creation, hence number 3, although it is the active child.
    EXPECT_EQ(ListedChildren().back(), "&3 Renamed");
    // The program retitles its frame: the child's part stays.
    SetWindowText(frame, "Program");
    // The frame's own title and the child's part are kept apart: a new text replaces the first and
    // the bracketed part is added again. Restoring the child then leaves "Program" and not the old
    // "Frame".
    EXPECT_EQ(Title(frame), "Program - [Renamed]");
    SendMessage(client, WM_MDIRESTORE, next, 0);
    EXPECT_EQ(Title(frame), "Program");
}

}  // namespace
}  // namespace mditest

namespace mditest {
namespace {

// The joined caption as the screen shows it: the run of caption-text pixels between the system
// menu box and the buttons is as wide as "Frame - [B]" is in the system font.
TEST_F(MdiTest, MaximisedChildsTitleIsDrawnInTheFramesCaptionInBrackets)
{
    NewChild("A");
    HWND b = NewChild("B");
    SendMessage(client, WM_MDIMAXIMIZE, b, 0);
    Run();
    ASSERT_EQ(Title(frame), "Frame - [B]");
    RECT r;
    GetWindowRect(frame, &r);
    int border = GetSystemMetrics(SM_CXFRAME), box = GetSystemMetrics(SM_CYCAPTION);
    COLORREF text = GetSysColor(COLOR_CAPTIONTEXT);
    int first = -1, last = -1;
    // Scans the caption inside the frame border, leaving out one box width on the left for the
    // system menu and two on the right for the buttons, whose pixels might have the text colour
    // too.
    for (int y = r.top + border; y < r.top + border + box - 1; ++y) {
        for (int x = r.left + border + box; x < r.right - border - 2 * box; ++x) {
            if (emu::ScreenPixel(x, y) == text) {
                // Keeps the leftmost and rightmost text column over all rows, as a single row may
                // miss the ends of the outer letters.
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    ASSERT_GE(first, 0) << "no caption text on the screen";
    HDC dc = GetDC(frame);
    int joined = LOWORD(GetTextExtent(dc, "Frame - [B]", 11));
    int plain = LOWORD(GetTextExtent(dc, "Frame - B", 9));
    ReleaseDC(frame, dc);
    // Checks the test's own premise: the brackets must add more than 4 pixels, or a tolerance of 2
    // could not tell the title with them from the one without.
    ASSERT_GT(joined - plain, 4);
    // Both end columns count, hence + 1. The tolerance allows for blank columns at the sides of
    // the outer characters, which belong to the text extent but draw no pixels.
    EXPECT_NEAR(last - first + 1, joined, 2);
}

}  // namespace
}  // namespace mditest
