// LoadMenu: a fresh menu from a compiled menu resource at every call.
#include "platform/user/menus/menu.h"
#include "platform/user/menus/menu_store.h"
#include "platform/user/resources/resource.h"

namespace emu::user {
namespace {

// Fills `menu` with the entries, making each popup; false when a handle could not be had.
bool Fill(HMENU menu, const std::vector<res::MenuItem>& items)
{
    for (const res::MenuItem& item : items) {
        MenuEntry entry;
        entry.text = item.text;
        entry.flags = item.flags & kMenuItemFlags;
        entry.id = item.id;
        if (entry.IsPopup()) {
            entry.popup = NewMenuObject(true);
            if (!entry.popup) return false;
            entry.id = entry.popup;
            // Hang the popup in first, so that a failure below takes it away with the rest.
            FindMenu(menu)->entries.push_back(entry);
            if (!Fill(entry.popup, item.items)) return false;
            continue;
        }
        if (entry.IsSeparator()) entry.text.clear();
        FindMenu(menu)->entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

HMENU BuildMenu(const res::Menu& resource)
{
    HMENU menu = NewMenuObject(false);
    if (!menu) return 0;
    if (!Fill(menu, resource.items)) {
        DestroyMenuObject(menu);
        return 0;
    }
    return menu;
}

}  // namespace emu::user

HMENU LoadMenu(HINSTANCE instance, LPCSTR name)
{
    if (emu::ShouldFail("LoadMenu")) return 0;
    const emu::res::Menu* resource = emu::user::FindMenuResource(instance, name);
    return resource ? emu::user::BuildMenu(*resource) : 0;
}
