// Window classes: RegisterClass and its kin. Class names are found without regard to case; a
// program's classes belong to its instance, system classes to every instance.
#include <strings.h>
#include <algorithm>
#include <cstring>

#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"

namespace emu::user {
namespace {

bool SameName(const std::string& a, LPCSTR b) { return strcasecmp(a.c_str(), b) == 0; }

// The module an instance runs, "" for an instance that is no task's.
std::string ModuleOf(HINSTANCE instance)
{
    // Works while the instance is still in the task list; afterwards the name can no longer be
    // found.
    for (const TaskInfo& t : Tasks()) {
        if (t.instance == instance) {
            return t.module;
        }
    }
    return std::string();
}

// A program's class serves every instance of its module, as the first instance registered it.
bool Serves(const WindowClass& c, HINSTANCE instance, const std::string& module)
{
    if (c.instance == instance) {
        return true;
    }
    // Two empty names do not match, or instances that belong to no task would share each other's
    // classes.
    return !c.module.empty() && !module.empty() && strcasecmp(c.module.c_str(), module.c_str()) == 0;
}

// Searches either the system classes or the program classes, not both. A name in the
// resource-number form is taken as a class atom and compared by number.
WindowClass* FindExact(LPCSTR name, HINSTANCE instance, bool system)
{
    std::string module = system ? std::string() : ModuleOf(instance);
    for (auto& c : S().classes) {
        if (c->system != system || (!system && !Serves(*c, instance, module))) {
            continue;
        }
        if (IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                                 : SameName(c->name, name)) {
            return c.get();
        }
    }
    return nullptr;
}

// Answers the new atom, or 0 for every refusal.
ATOM Register(const WNDCLASS& wc, bool system)
{
    // The name must be real text, as an atom cannot name a new class. The extra byte counts may
    // run from 0 to 40; 41 is refused.
    if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) || wc.lpszClassName[0] == 0 ||
        wc.lpfnWndProc == nullptr || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40 ||
        wc.cbWndExtra > 40) {
        return 0;
    }
    if (!system && wc.hInstance == 0) {
        return 0;
    }
    // The search covers the whole module, so a second instance registering the same name gets 0
    // and uses the first one's class. A system class of that name is no obstacle.
    if (FindExact(wc.lpszClassName, wc.hInstance, system) != nullptr) {
        return 0;  // already registered for this instance
    }
    State& s = S();
    auto c = std::make_unique<WindowClass>();
    c->atom = s.nextAtom++;
    c->name = wc.lpszClassName;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->clsExtra = wc.cbClsExtra;
    c->wndExtra = wc.cbWndExtra;
    c->instance = system ? 0 : wc.hInstance;
    // Kept in the class, so that other instances can be matched by module without looking up the
    // one that registered it.
    c->module = system ? std::string() : ModuleOf(wc.hInstance);
    c->icon = wc.hIcon;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    if (wc.lpszMenuName != nullptr) {
        // Tells a class without a menu from one whose menu has a number; an empty menuName means
        // that menuId counts.
        c->hasMenu = true;
        if (IS_INTRESOURCE(wc.lpszMenuName)) {
            c->menuId = static_cast<WORD>(reinterpret_cast<uintptr_t>(wc.lpszMenuName));
        } else {
            c->menuName = wc.lpszMenuName;
        }
    }
    c->system = system;
    c->classBytes.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    // Taken before the move, which leaves c empty.
    ATOM atom = c->atom;
    s.classes.push_back(std::move(c));
    return atom;
}

}  // namespace

ATOM RegisterSystemClass(const WNDCLASS& wc) { return Register(wc, true); }

// To be called while the ending instance is still a listed task, or its module is unknown and no
// heir is found. With instances A and B of one module, the end of A makes B the owner of A's
// classes.
void HandOnClassesOf(HINSTANCE instance)
{
    const std::string module = ModuleOf(instance);
    const HINSTANCE heir = module.empty() ? 0 : FindOtherInstance(module, instance);
    auto& classes = S().classes;
    for (auto it = classes.begin(); it != classes.end();) {
        WindowClass& c = **it;
        if (c.system || c.instance != instance) {
            ++it;
        } else if (heir != 0) {
            c.instance = heir;
            ++it;
        } else if (c.windows == 0) {
            it = classes.erase(it);  // the module's last instance ends: a new first one registers again
        } else {
            ++it;  // windows of it outlive the module; the class stays until they go
        }
    }
}

// Program classes are searched before system ones, so a program can put its own class in place of
// a system class of the same name. The pointer stays good when the list grows, as the list holds
// pointers to the records, but not after the class is erased.
WindowClass* FindClass(LPCSTR name, HINSTANCE instance)
{
    if (name == nullptr) {
        return nullptr;
    }
    if (WindowClass* c = FindExact(name, instance, false)) {
        return c;
    }
    return FindExact(name, 0, true);
}

}  // namespace emu::user

using namespace emu::user;

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (wc == nullptr || emu::ShouldFail("RegisterClass")) {
        return 0;
    }
    return Register(*wc, false);
}

// Any instance of the module may remove its class, but not while windows of it exist, as each
// window keeps a pointer to the class. System classes are passed over.
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance)
{
    if (className == nullptr) {
        return FALSE;
    }
    auto& classes = S().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        WindowClass& c = **it;
        bool nameMatches = IS_INTRESOURCE(className)
                               ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(className))
                               : strcasecmp(c.name.c_str(), className) == 0;
        if (!c.system && Serves(c, instance, ModuleOf(instance)) && nameMatches) {
            if (c.windows > 0) {
                return FALSE;
            }
            classes.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// For a system class hInstance comes back as 0, and for a shared class it may be another instance
// than the one asked about.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS wc)
{
    WindowClass* c = FindClass(className, instance);
    if (c == nullptr || wc == nullptr) {
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = static_cast<int16_t>(c->clsExtra);
    wc->cbWndExtra = static_cast<int16_t>(c->wndExtra);
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    // The menu is given as its number, its name or null. Both this name and the class name point
    // into the class record, so they last no longer than the class does.
    wc->lpszMenuName = c->hasMenu ? (c->menuName.empty() ? MAKEINTRESOURCE(c->menuId) : c->menuName.c_str()) : nullptr;
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}
