// The queries of inspect.h that read USER's records; each is a look at one record, no more.
#include "platform/user/inspect.h"

#include "platform/user/mdi/mdi.h"
#include "platform/user/menus/menu.h"
#include "platform/user/windows/window.h"

namespace emu::user {

std::string ClassNameOf(HWND hwnd)
{
    const Window* w = Find(hwnd);
    return w != nullptr && w->cls != nullptr ? w->cls->name : std::string();
}

std::optional<HWND> ActiveMdiChild(HWND client)
{
    if (const mdi::Client* c = mdi::Find(client)) {
        return c->active;
    }
    return std::nullopt;
}

const std::vector<MenuEntry>* MenuEntries(HMENU menu)
{
    const MenuObject* m = FindMenu(menu);
    return m != nullptr ? &m->entries : nullptr;
}

}  // namespace emu::user
