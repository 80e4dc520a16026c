// Menu objects: LoadMenu, the Win16 menu calls by position and by command, and bad handles.
#include <gtest/gtest.h>

#include <string>

#include "platform/user/menus/menu.h"
#include "platform/user/windows/window.h"
#include "platform/win16.h"
#include "support/booted_machine.h"

namespace {

// Boots a machine with the program's module and resources for each test, so LoadMenu can find
// menus 4 and 5. The tests rely on their layout: menu 4 has two popups with "&Window" at position
// 1, and menu 5 has three with "&Window" at position 2.
class Menus : public testsupport::BootedMachine {
protected:
    Menus() : BootedMachine({.module = emu::ProgramModuleDefinition(), .resources = &emu::ProgramResources()}) {}

    // Returns an item's text including its & marks. A failed lookup and an empty text both come
    // back as "", so a test that must tell them apart has to call GetMenuString itself.
    static std::string Text(HMENU menu, UINT item, UINT flags)
    {
        char buffer[64];
        int16_t n = GetMenuString(menu, item, buffer, sizeof buffer, flags);
        return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : n));
    }
};

TEST_F(Menus, LoadMenuGivesAFreshCopyEveryTime)
{
    HMENU a = LoadMenu(instance, MAKEINTRESOURCE(4));
    HMENU b = LoadMenu(instance, MAKEINTRESOURCE(4));
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    // The popup handles are taken now because they cannot be fetched through `a` once it is
    // destroyed.
    HMENU windowA = GetSubMenu(a, 1);
    HMENU windowB = GetSubMenu(b, 1);
    EXPECT_NE(windowA, 0);
    EXPECT_NE(windowA, windowB);
    // A change to one copy is not seen in the other.
    EXPECT_TRUE(AppendMenu(windowA, MF_STRING, 772, "&1 Heap"));
    // The Window popup has four entries in the resource. The added one makes five here and must
    // not show up in the second copy.
    EXPECT_EQ(GetMenuItemCount(windowA), 5);
    EXPECT_EQ(GetMenuItemCount(windowB), 4);
    // Destroying one copy takes its popups with it and leaves the other alone.
    HMENU heapA = GetSubMenu(a, 0);
    EXPECT_TRUE(DestroyMenu(a));
    // A count of -1 means the handle is no menu any more, whereas an empty menu gives 0.
    EXPECT_EQ(GetMenuItemCount(a), -1);
    EXPECT_EQ(GetMenuItemCount(windowA), -1);
    EXPECT_EQ(GetMenuItemCount(heapA), -1);
    EXPECT_FALSE(DestroyMenu(a));
    EXPECT_EQ(GetMenuItemCount(b), 2);
    EXPECT_EQ(Text(GetSubMenu(b, 1), 769, MF_BYCOMMAND), "&Cascade");
    EXPECT_TRUE(DestroyMenu(b));
}

TEST_F(Menus, TheWindowPopupStandsAtTheStateNumber)
{
    // As the frame switches menus: position 1 of menu 4, position 2 of menu 5.
    for (WORD state : {1, 2}) {
        // State 1 goes with menu 4 and state 2 with menu 5, so the state number doubles as the
        // position of the Window popup.
        HMENU bar = LoadMenu(instance, MAKEINTRESOURCE(state == 1 ? 4 : 5));
        HMENU window = GetSubMenu(bar, static_cast<int16_t>(state));
        ASSERT_NE(window, 0);
        EXPECT_EQ(Text(bar, state, MF_BYPOSITION), "&Window");
        EXPECT_EQ(GetMenuItemID(window, 0), 768u);
        EXPECT_EQ(GetMenuItemCount(bar), state == 1 ? 2 : 3);
        DestroyMenu(bar);
    }
    // Three ways to find nothing: an id without a menu, a name without a menu, and a null
    // instance.
    EXPECT_EQ(LoadMenu(instance, MAKEINTRESOURCE(6)), 0);
    EXPECT_EQ(LoadMenu(instance, "Frame"), 0);
    EXPECT_EQ(LoadMenu(0, MAKEINTRESOURCE(4)), 0);
    // Makes the next LoadMenu fail. The same arguments succeeded in the loop above, so the null
    // result can come only from this.
    emu::FailNthCall("LoadMenu", 1);
    EXPECT_EQ(LoadMenu(instance, MAKEINTRESOURCE(4)), 0);
}

TEST_F(Menus, IdsStatesAndStringsByPositionAndByCommand)
{
    HMENU bar = LoadMenu(instance, MAKEINTRESOURCE(5));
    HMENU heap = GetSubMenu(bar, 0);
    HMENU action = GetSubMenu(bar, 1);
    // 0xFFFF is the answer both for a popup entry and for a position with no entry. GetSubMenu is
    // what tells the two apart.
    EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFu);  // a popup
    EXPECT_EQ(GetMenuItemID(heap, 1), 0u);      // the separator
    EXPECT_EQ(GetMenuItemID(heap, 2), 260u);
    EXPECT_EQ(GetMenuItemID(heap, 6), 0xFFFFu);
    EXPECT_EQ(GetMenuItemID(heap, -1), 0xFFFFu);
    EXPECT_EQ(GetSubMenu(heap, 0), 0);
    EXPECT_EQ(GetSubMenu(bar, 3), 0);

    EXPECT_EQ(GetMenuState(heap, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(bar, 520, MF_BYCOMMAND), 0u);  // found inside "&Action"
    // For a popup the high byte is its number of entries and the low byte its flags: 8 << 8 | 0x10
    // is 0x810. Eight entries set the same bit as MF_SEPARATOR (0x800), so MF_POPUP has to be
    // tested before the other bits are read.
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION), static_cast<UINT>(8 << 8 | MF_POPUP));
    // A missing item gives 0xFFFF, as 0 is already the state of a plain enabled, unchecked item.
    EXPECT_EQ(GetMenuState(bar, 515, MF_BYCOMMAND), 0xFFFFu);
    EXPECT_EQ(GetMenuState(bar, 9, MF_BYPOSITION), 0xFFFFu);

    EXPECT_EQ(Text(bar, 519, MF_BYCOMMAND), "&ReAlloc...");
    EXPECT_EQ(Text(action, 0, MF_BYPOSITION), "&Allocate...");
    EXPECT_EQ(Text(bar, 0, MF_BYPOSITION), "&Heap");
    char small[5];
    // Five bytes take four characters and the terminator, and the & counts as a character. The
    // return value leaves the terminator out, hence 4 for "&ReA".
    EXPECT_EQ(GetMenuString(bar, 519, small, sizeof small, MF_BYCOMMAND), 4);
    EXPECT_STREQ(small, "&ReA");
    // Both an unknown command and a buffer size of zero give length 0.
    EXPECT_EQ(GetMenuString(bar, 517, small, sizeof small, MF_BYCOMMAND), 0);
    EXPECT_EQ(GetMenuString(bar, 519, small, 0, MF_BYCOMMAND), 0);
    DestroyMenu(bar);
}

TEST_F(Menus, CheckEnableAndHiliteReturnThePreviousState)
{
    HMENU bar = LoadMenu(instance, MAKEINTRESOURCE(5));
    HMENU action = GetSubMenu(bar, 1);
    // Each call returns the state from before it, so repeating the same call shows whether the
    // first one took effect.
    EXPECT_EQ(CheckMenuItem(bar, 513, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(bar, 513, MF_BYCOMMAND | MF_CHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(action, 1, MF_BYPOSITION), static_cast<UINT>(MF_CHECKED));
    // Position 1 of the Action popup is the same item as command 513 looked up through the bar, so
    // a change made one way is seen the other way.
    EXPECT_EQ(CheckMenuItem(action, 1, MF_BYPOSITION | MF_UNCHECKED), MF_CHECKED);

    EXPECT_EQ(EnableMenuItem(bar, 514, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    // Grey and disabled replace each other rather than add up: the state read next is exactly
    // MF_DISABLED, with no MF_GRAYED left over.
    EXPECT_EQ(EnableMenuItem(bar, 514, MF_BYCOMMAND | MF_DISABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(action, 2, MF_BYPOSITION), static_cast<UINT>(MF_DISABLED));
    EXPECT_EQ(EnableMenuItem(action, 2, MF_BYPOSITION | MF_ENABLED), MF_DISABLED);
    // Popups are enabled and greyed by position in the bar.
    EXPECT_EQ(EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    // The mask drops the high byte, which holds the popup's entry count.
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) & 0xFF, static_cast<UINT>(MF_POPUP | MF_GRAYED));

    EXPECT_TRUE(HiliteMenuItem(0, bar, 0, MF_BYPOSITION | MF_HILITE));
    // Entry 0 is a popup, so its state also carries MF_POPUP and an entry count; masking leaves
    // just the highlight bit.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_HILITE, static_cast<UINT>(MF_HILITE));
    EXPECT_TRUE(HiliteMenuItem(0, bar, 0, MF_BYPOSITION | MF_UNHILITE));
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION) & MF_HILITE, 0u);

    // A missing item gives -1, because 0 would read as a valid previous state, unchecked or
    // enabled.
    EXPECT_EQ(CheckMenuItem(bar, 517, MF_BYCOMMAND | MF_CHECKED), -1);
    EXPECT_EQ(EnableMenuItem(bar, 7, MF_BYPOSITION | MF_GRAYED), -1);
    EXPECT_FALSE(HiliteMenuItem(0, bar, 7, MF_BYPOSITION | MF_HILITE));
    DestroyMenu(bar);
}

TEST_F(Menus, WindowEntriesComeAndGoAsMdiAddsThem)
{
    HMENU bar = LoadMenu(instance, MAKEINTRESOURCE(4));
    HMENU window = GetSubMenu(bar, 1);
    // The Window popup starts with four entries, so the separator lands at position 4 and the two
    // window entries at 5 and 6, seven in all.
    EXPECT_TRUE(AppendMenu(window, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenu(window, MF_STRING | MF_CHECKED, 772, "&1 Heap 1E47"));
    EXPECT_TRUE(AppendMenu(window, MF_STRING, 773, "&2 Heap 2B47"));
    EXPECT_EQ(GetMenuItemCount(window), 7);
    EXPECT_EQ(GetMenuState(bar, 772, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    // The command is found inside the popup although the call names the bar. For a moment two
    // entries carry id 772, the old one at position 5 and this one at 6, so the next line deletes
    // by position to hit the right one.
    EXPECT_TRUE(ModifyMenu(bar, 773, MF_BYCOMMAND | MF_STRING, 772, "&1 Heap 2B47"));
    EXPECT_TRUE(DeleteMenu(window, 5, MF_BYPOSITION));
    // The entry that was at position 6 has moved down to 5.
    EXPECT_EQ(Text(window, 5, MF_BYPOSITION), "&1 Heap 2B47");
    EXPECT_EQ(GetMenuItemID(window, 5), 772u);
    EXPECT_TRUE(RemoveMenu(bar, 772, MF_BYCOMMAND));
    // With both window entries gone the separator is last, at position 4. Removing it restores the
    // original four entries.
    EXPECT_TRUE(DeleteMenu(window, 4, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(window), 4);
    // Fails because no entry with id 772 is left.
    EXPECT_FALSE(DeleteMenu(window, 772, MF_BYCOMMAND));
    DestroyMenu(bar);
}

TEST_F(Menus, InsertAppendsPastTheEndAndFindsByCommandInPopups)
{
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(popup, MF_STRING, 10, "ten"));
    ASSERT_TRUE(AppendMenu(bar, MF_POPUP, popup, "&Pop"));
    EXPECT_TRUE(InsertMenu(bar, 10, MF_BYCOMMAND | MF_STRING, 9, "nine"));  // before 10, in the popup
    // A position past the end appends instead of failing.
    EXPECT_TRUE(InsertMenu(bar, 0xFFFF, MF_BYPOSITION | MF_STRING, 20, "twenty"));
    EXPECT_TRUE(InsertMenu(bar, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, 1, "one"));
    // By command there is no such fallback: if the id is not found, nothing is inserted.
    EXPECT_FALSE(InsertMenu(bar, 99, MF_BYCOMMAND | MF_STRING, 2, "two"));
    // The bar now holds "one", the popup and "twenty". "nine" is not counted because it went into
    // the popup, in front of command 10.
    EXPECT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(GetMenuItemID(bar, 0), 1u);
    EXPECT_EQ(GetMenuItemID(bar, 2), 20u);
    EXPECT_EQ(GetMenuItemID(popup, 0), 9u);
    EXPECT_EQ(GetMenuItemID(popup, 1), 10u);
    // A popup answers to its handle as a command.
    EXPECT_EQ(GetMenuState(bar, popup, MF_BYCOMMAND), static_cast<UINT>(2 << 8 | MF_POPUP));
    DestroyMenu(bar);
    EXPECT_EQ(GetMenuItemCount(popup), -1);
}

TEST_F(Menus, DeleteDestroysAPopupRemoveAndModifyToTheSamePopupDoNot)
{
    HMENU bar = LoadMenu(instance, MAKEINTRESOURCE(5));
    HMENU heap = GetSubMenu(bar, 0);
    HMENU action = GetSubMenu(bar, 1);
    HMENU window = GetSubMenu(bar, 2);
    // The new entry names the popup already in place, so the popup must survive with its four
    // entries and just the text changes.
    EXPECT_TRUE(ModifyMenu(bar, 2, MF_BYPOSITION | MF_POPUP, window, "&Windows"));
    EXPECT_EQ(GetMenuItemCount(window), 4);
    EXPECT_EQ(Text(bar, 2, MF_BYPOSITION), "&Windows");
    // Removing position 1 moves the Window popup from 2 to 1, and deleting position 0 below moves
    // it on to 0. That is why the later ModifyMenu at position 0 hits it.
    EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(action), 8);  // still alive, now nobody's
    EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(heap), -1);
    // Replacing a popup entry by a plain one destroys the popup.
    EXPECT_TRUE(ModifyMenu(bar, 0, MF_BYPOSITION | MF_STRING, 99, "plain"));
    EXPECT_EQ(GetMenuItemCount(window), -1);
    EXPECT_EQ(GetMenuItemID(bar, 0), 99u);
    // Once removed, this popup belongs to no menu, so destroying the bar would not take it along.
    EXPECT_TRUE(DestroyMenu(action));
    DestroyMenu(bar);
}

TEST_F(Menus, AMenuCannotHoldItself)
{
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    // Builds the chain bar, popup, inner, which the refused calls below try to close into a ring.
    ASSERT_TRUE(AppendMenu(bar, MF_POPUP, popup, "a"));
    ASSERT_TRUE(AppendMenu(popup, MF_POPUP, inner, "b"));
    // The refusals cover a menu put into itself, into a menu two levels down, and into its own
    // direct child. Looking at the direct parent alone would miss the second.
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, bar, "self"));
    EXPECT_FALSE(AppendMenu(inner, MF_POPUP, bar, "loop"));
    EXPECT_FALSE(InsertMenu(inner, 0, MF_BYPOSITION | MF_POPUP, popup, "loop"));
    // This would replace the entry that holds `inner`. The refusal has to come before the old
    // entry is dropped, or `inner` would be destroyed; the count of 0 further down shows it is
    // still alive.
    EXPECT_FALSE(ModifyMenu(popup, 0, MF_BYPOSITION | MF_POPUP, popup, "loop"));
    EXPECT_FALSE(AppendMenu(bar, MF_POPUP, 0x7777, "no such menu"));
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetMenuItemCount(inner), 0);
    DestroyMenu(bar);
    // `inner` now dies with the bar, which shows that the refused calls left the chain in place.
    EXPECT_EQ(GetMenuItemCount(inner), -1);
}

TEST_F(Menus, EveryCallFailsCleanlyOnAHandleThatIsNoMenu)
{
    // A handle that was once valid, next to the null and made-up ones in the list below.
    HMENU dead = CreateMenu();
    DestroyMenu(dead);
    // Known contents show whether a failing GetMenuString writes anything, even a terminator.
    char buffer[8] = "keep";
    for (HMENU bad : {HMENU(0), HMENU(0x1234), HMENU(0xFFFF), dead}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DestroyMenu(bad));
        EXPECT_EQ(GetSubMenu(bad, 0), 0);
        EXPECT_EQ(GetMenuItemCount(bad), -1);
        EXPECT_EQ(GetMenuItemID(bad, 0), 0xFFFFu);
        EXPECT_EQ(GetMenuState(bad, 0, MF_BYPOSITION), 0xFFFFu);
        EXPECT_EQ(GetMenuString(bad, 0, buffer, sizeof buffer, MF_BYPOSITION), 0);
        EXPECT_FALSE(AppendMenu(bad, MF_STRING, 1, "x"));
        EXPECT_FALSE(InsertMenu(bad, 0, MF_BYPOSITION, 1, "x"));
        EXPECT_FALSE(ModifyMenu(bad, 0, MF_BYPOSITION, 1, "x"));
        EXPECT_FALSE(DeleteMenu(bad, 0, MF_BYPOSITION));
        EXPECT_FALSE(RemoveMenu(bad, 0, MF_BYPOSITION));
        EXPECT_EQ(CheckMenuItem(bad, 0, MF_BYPOSITION), -1);
        EXPECT_EQ(EnableMenuItem(bad, 0, MF_BYPOSITION), -1);
        EXPECT_FALSE(HiliteMenuItem(0, bad, 0, MF_BYPOSITION));
    }
    EXPECT_EQ(std::string(buffer), "keep");  // untouched
}

TEST_F(Menus, ANewMachineHasNoMenus)
{
    HMENU bar = LoadMenu(instance, MAKEINTRESOURCE(4));
    // Confirms the handle is live first, so the false result at the end is due to the restart.
    ASSERT_TRUE(emu::user::IsMenu(bar));
    emu::Shutdown();
    emu::Boot();
    EXPECT_FALSE(emu::user::IsMenu(bar));
}

// Uses no fixture and boots no machine, since these helpers work on the text alone.
TEST(MenuText, MnemonicsAndShownText)
{
    // `underline` is an index into the shown text, not the source text, and -1 means nothing is
    // underlined.
    struct Case {
        const char* text;
        char mnemonic;
        const char* shown;
        int underline;
    };
    // In "R&&D &x" the pair && becomes one literal & and gives no mnemonic. The shown text is "R&D
    // x", where x stands at index 4, and the mnemonic is reported in upper case as 'X'. A lone &
    // at the end is dropped and marks nothing.
    const Case cases[] = {
        {"&New Heap", 'N', "New Heap", 0},
        {"A&bout...", 'B', "About...", 1},
        {"Close &All", 'A', "Close All", 6},
        {"R&&D &x", 'X', "R&D x", 4},
        {"none", 0, "none", -1},
        {"end&", 0, "end", -1},
        {"&&", 0, "&", -1},
        {"", 0, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(emu::user::MenuItemMnemonic(c.text), c.mnemonic);
        // Starts at a value no case expects, so the check fails if the function leaves it
        // unwritten, also when the answer is -1.
        int underline = 99;
        EXPECT_EQ(emu::user::MenuItemDisplayText(c.text, &underline), c.shown);
        EXPECT_EQ(underline, c.underline);
    }
}

}  // namespace
