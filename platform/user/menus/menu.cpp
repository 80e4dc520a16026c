// The menu objects and their handles.
#include "platform/user/menus/menu.h"

#include <cctype>
#include <map>
#include <set>

#include "platform/user/menus/menu_store.h"
#include "platform/user/user_state.h"

namespace emu::user {
namespace {

// Handles of menus come from their own range, well away from 0, and are not handed out again
// soon after they are freed, so a stale handle is far more likely to fail than to alias.
constexpr WORD kFirstHandle = 0x0C00;

}  // namespace

// Menus belong to the machine: a new one starts with none.
struct MenuStore {
    std::map<HMENU, MenuObject> menus;
    WORD next = kFirstHandle;
    DWORD changes = 0;
};

namespace {

MenuStore& Store() { return User().menus.get(); }

}  // namespace

MenuObject* FindMenu(HMENU menu)
{
    auto& menus = Store().menus;
    auto found = menus.find(menu);
    return found == menus.end() ? nullptr : &found->second;
}

bool IsMenu(HMENU menu) { return FindMenu(menu) != nullptr; }

HMENU NewMenuObject(bool popup)
{
    MenuStore& store = Store();
    if (store.menus.size() >= 0xFFFF - kFirstHandle) return 0;
    while (store.menus.count(store.next) || store.next < kFirstHandle) {
        store.next = static_cast<WORD>(store.next + 1);
    }
    HMENU handle = store.next;
    store.next = static_cast<WORD>(store.next + 1);
    store.menus[handle] = MenuObject{handle, popup, {}};
    NoteMenuChange();
    return handle;
}

void DestroyMenuObject(HMENU menu)
{
    // Gather the menu and every popup under it first; a popup held twice is destroyed once.
    std::vector<HMENU> pending{menu};
    std::set<HMENU> doomed;
    while (!pending.empty()) {
        HMENU next = pending.back();
        pending.pop_back();
        MenuObject* object = FindMenu(next);
        if (!object || !doomed.insert(next).second) continue;
        for (const MenuEntry& entry : object->entries)
            if (entry.IsPopup()) pending.push_back(entry.popup);
    }
    for (HMENU handle : doomed) Store().menus.erase(handle);
    NoteMenuChange();
}

bool MenuReaches(HMENU from, HMENU target)
{
    std::vector<HMENU> pending{from};
    std::set<HMENU> seen;
    while (!pending.empty()) {
        HMENU next = pending.back();
        pending.pop_back();
        if (next == target) return true;
        MenuObject* object = FindMenu(next);
        if (!object || !seen.insert(next).second) continue;
        for (const MenuEntry& entry : object->entries)
            if (entry.IsPopup()) pending.push_back(entry.popup);
    }
    return false;
}

void NoteMenuChange() { ++Store().changes; }
DWORD MenuChangeCount() { return Store().changes; }

namespace {

std::optional<MenuItemRef> FindByCommand(MenuObject& menu, UINT item, std::set<HMENU>& seen)
{
    if (!seen.insert(menu.handle).second) return std::nullopt;
    for (size_t i = 0; i < menu.entries.size(); ++i) {
        const MenuEntry& entry = menu.entries[i];
        if (!entry.IsPopup() && entry.id == item) return MenuItemRef{&menu, i};
        if (entry.IsPopup()) {
            // A popup entry answers to its popup's handle as its command.
            if (entry.popup == item) return MenuItemRef{&menu, i};
            if (MenuObject* popup = FindMenu(entry.popup))
                if (auto found = FindByCommand(*popup, item, seen)) return found;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<MenuItemRef> LocateMenuItem(HMENU menu, UINT item, UINT flags)
{
    MenuObject* object = FindMenu(menu);
    if (!object) return std::nullopt;
    if (flags & MF_BYPOSITION) {
        if (item >= object->entries.size()) return std::nullopt;
        return MenuItemRef{object, item};
    }
    std::set<HMENU> seen;
    return FindByCommand(*object, item, seen);
}

char MenuItemMnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

std::string MenuItemDisplayText(const std::string& text, int* underline)
{
    std::string shown;
    int mark = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && mark < 0) mark = static_cast<int>(shown.size());
        } else if (text[i] == '&') {
            continue;  // a lone '&' at the end shows nothing
        }
        shown += text[i];
    }
    if (underline) *underline = mark;
    return shown;
}

}  // namespace emu::user
