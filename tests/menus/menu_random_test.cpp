// Random runs of the menu calls on live, dead and made-up handles: nothing crashes, no menu ever
// holds itself, and destroying a menu takes every popup under it along.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "platform/user/menus/menu.h"
#include "platform/win16.h"

namespace {

// Every popup under `menu`, at any depth, found through the public calls.
void Reach(HMENU menu, std::set<HMENU>& found)
{
    // A handle that is no menu gives a count of -1, so the loop does not run and nothing is added.
    int16_t count = GetMenuItemCount(menu);
    for (int16_t i = 0; i < count; ++i) {
        HMENU popup = GetSubMenu(menu, i);
        // Recursing just on a first insertion keeps the walk finite even if menus form a ring. In
        // that case the starting menu turns up in `found`, which is what the check for
        // self-holding menus looks for.
        if (popup && found.insert(popup).second) Reach(popup, found);
    }
}

TEST(MenuRandom, RandomRunsKeepTheInvariants)
{
    emu::Boot();
    // The fixed seed makes a failing run repeatable with the same build. Adding or removing a
    // random() call changes everything that follows it.
    std::mt19937 random(20261222);
    // The first three entries are a null handle and two made-up ones, and they stay in the pool
    // for the whole run. Handles of destroyed menus stay as well until trimmed, so dead handles
    // keep being picked.
    std::vector<HMENU> pool = {0, 0x1234, 0xFFFF};
    auto pick = [&] { return pool[random() % pool.size()]; };
    // Three times in four the number is 0 to 7, small enough to hit real positions and ids.
    // Otherwise it is drawn from the full 16-bit range.
    auto pickNumber = [&] { return static_cast<UINT>(random() % 4 == 0 ? random() % 0x10000 : random() % 8); };
    // Entries without MF_BYPOSITION make InsertMenu and ModifyMenu read their number as a command
    // id.
    const UINT kFlags[] = {MF_STRING,
                           MF_SEPARATOR,
                           MF_POPUP,
                           MF_STRING | MF_CHECKED,
                           MF_STRING | MF_GRAYED,
                           MF_BYPOSITION | MF_STRING,
                           MF_BYPOSITION | MF_POPUP,
                           MF_BYPOSITION | MF_SEPARATOR};
    auto flags = [&] { return kFlags[random() % std::size(kFlags)]; };
    for (int step = 0; step < 20000; ++step) {
        HMENU menu = pick();
        switch (random() % 12) {
        case 0:
            pool.push_back(random() % 2 ? CreateMenu() : CreatePopupMenu());
            break;
        case 1: {
            UINT f = flags();
            // With MF_POPUP the id argument is a menu handle, so it comes from the pool. It may be
            // dead, already placed in another menu, or the very menu being appended to.
            AppendMenu(menu, f, f & MF_POPUP ? pick() : pickNumber(), "item");
            break;
        }
        case 2: {
            UINT f = flags();
            InsertMenu(menu, pickNumber(), f, f & MF_POPUP ? pick() : pickNumber(), "&ins");
            break;
        }
        case 3: {
            UINT f = flags();
            ModifyMenu(menu, pickNumber(), f, f & MF_POPUP ? pick() : pickNumber(), "mod");
            break;
        }
        case 4:
        case 5: {
            // By position, so the popup (if any) is known: DeleteMenu destroys it, RemoveMenu not.
            UINT position = pickNumber();
            // Looked up before the call, since afterwards the position may hold the next entry or
            // none.
            HMENU popup = GetSubMenu(menu, static_cast<int16_t>(position));
            bool live = popup && emu::user::IsMenu(popup);
            bool deleting = random() % 2 == 0;
            BOOL done =
                deleting ? DeleteMenu(menu, position, MF_BYPOSITION) : RemoveMenu(menu, position, MF_BYPOSITION);
            // The popup's fate is checked only if it was alive beforehand: gone after DeleteMenu,
            // still a menu after RemoveMenu.
            if (done && live) {
                EXPECT_EQ(emu::user::IsMenu(popup), !deleting);
            }
            // A refused call must leave the entry where it was.
            if (!done) {
                EXPECT_EQ(GetSubMenu(menu, static_cast<int16_t>(position)), popup);
            }
            if (random() % 2) DeleteMenu(menu, pickNumber(), MF_BYCOMMAND);
            break;
        }
        case 6: {
            // Three times in four this leaves the switch, so a destroy is tried in about one step
            // of 48.
            if (random() % 4) break;  // destroy now and then, so menus can grow
            std::set<HMENU> under;
            // Collected while the menu is still alive, because a destroyed menu no longer gives
            // out its popups.
            Reach(menu, under);
            bool live = emu::user::IsMenu(menu);
            EXPECT_EQ(DestroyMenu(menu), live ? TRUE : FALSE);
            EXPECT_FALSE(emu::user::IsMenu(menu));
            for (HMENU popup : under) EXPECT_FALSE(emu::user::IsMenu(popup));
            break;
        }
        case 7:
            // The results of this and the next two cases are ignored; the calls just have to
            // survive any handle and number.
            CheckMenuItem(menu, pickNumber(), random() % 2 ? MF_BYPOSITION | MF_CHECKED : MF_UNCHECKED);
            break;
        case 8:
            EnableMenuItem(menu, pickNumber(), random() % 2 ? MF_BYPOSITION | MF_GRAYED : MF_ENABLED);
            break;
        case 9:
            HiliteMenuItem(0, menu, pickNumber(), MF_BYPOSITION | MF_HILITE);
            break;
        case 10: {
            char buffer[4];
            int16_t n = GetMenuString(menu, pickNumber(), buffer, sizeof buffer, random() % 2 ? MF_BYPOSITION : 0);
            // Four bytes hold three characters and the terminator, so "item" can come back as
            // "ite" at most.
            EXPECT_LE(n, 3);
            GetMenuState(menu, pickNumber(), MF_BYPOSITION);
            break;
        }
        case 11:
            GetMenuItemID(menu, static_cast<int16_t>(pickNumber()));
            break;
        }
        // No live menu holds itself, however the popups were shuffled.
        if (step % 50 == 0) {
            // The sweep walks the tree under every live menu in the pool, so it is done once in 50
            // steps, 400 times in a full run.
            for (HMENU m : pool) {
                if (!emu::user::IsMenu(m)) continue;
                std::set<HMENU> under;
                Reach(m, under);
                EXPECT_EQ(under.count(m), 0u) << "menu " << m << " holds itself";
            }
        }
        // At 201 handles the 100 oldest after the three fixed ones are dropped, leaving 101. This
        // forgets the handles without destroying their menus.
        if (pool.size() > 200) pool.erase(pool.begin() + 3, pool.begin() + 103);
        // Stops at the first failing step, before later steps pile up more failures, and still
        // reaches Shutdown.
        if (HasFailure()) break;
    }
    emu::Shutdown();
}

}  // namespace
