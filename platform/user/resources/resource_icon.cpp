// LoadIcon and LoadCursor: the instance's icons and the system's icons and cursors.
#include <map>

#include "platform/gdi/icon.h"
#include "platform/user/resources/resource.h"
#include "platform/user/user_state.h"

namespace emu::user {

// Icons are GDI objects of the machine; a new machine makes them afresh.
struct IconCache {
    // An icon resource loaded again gives the same icon, as a shared resource does.
    std::map<const res::IconGroup*, HICON> icons;
};

namespace {

IconCache& Cache() { return User().icons.get(); }

}  // namespace

void ForgetLoadedIcons(const res::ResourceSet& set)
{
    for (const res::IconGroup& group : set.icons) Cache().icons.erase(&group);
}

bool IsSystemCursor(HCURSOR cursor)
{
    return (cursor >= 32512 && cursor <= 32516) || (cursor >= 32640 && cursor <= 32645);
}

}  // namespace emu::user

HICON LoadIcon(HINSTANCE instance, LPCSTR name)
{
    if (!name) return 0;
    const emu::res::IconGroup* group = emu::user::FindIconResource(instance, name);
    if (!group) return 0;
    auto& icons = emu::user::Cache().icons;
    auto cached = icons.find(group);
    if (cached != icons.end() && emu::gdi::IsIcon(cached->second)) return cached->second;
    HICON icon = emu::gdi::CreateIconFromIcoFile(std::span<const BYTE>(group->icoFile.data(), group->icoFile.size()));
    if (icon) icons[group] = icon;
    return icon;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    // Programs here bring no cursors of their own; the system's are named by number.
    if (instance != 0 || !name || !IS_INTRESOURCE(name)) return 0;
    WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
    return emu::user::IsSystemCursor(id) ? id : 0;
}
