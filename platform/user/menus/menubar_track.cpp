// The menu loop: a modal loop that takes the mouse and the keyboard while a menu bar entry is
// highlighted or popups are open, and ends with the chosen command posted to the window.
#include <algorithm>
#include <cctype>

#include "platform/user/menus/menu.h"
#include "platform/user/menus/menubar.h"
#include "platform/user/menus/menubar_paint.h"
#include "platform/user/menus/sysmenu.h"
#include "platform/user/messages/session_observer.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/activation.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/nonclient.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user::menubar {
namespace {

constexpr char kPopupClass[] = "#32768";

struct Level {
    HMENU menu = 0;
    HWND window = 0;
    PopupLayout layout;
    int hot = -1;
    bool system = false;  // the window's system menu, whose commands are WM_SYSCOMMAND
};

struct Loop {
    HWND owner = 0;
    HMENU bar = 0;
    HMENU sys = 0;
    int barHot = -1;
    // The window's system menu box is highlighted in the bar's keyboard mode, its menu not open.
    bool sysHot = false;
    // The system menu was opened from the bar's keyboard mode: Esc goes back to its box.
    bool sysFromBar = false;
    std::vector<Level> levels;
    bool done = false;
    bool chosen = false;
    WORD id = 0;
    bool chosenSystem = false;
    std::vector<std::pair<HMENU, size_t>> path;  // the menus down to the chosen entry
    bool buttonDown = false;
    // The press on the system menu box that opened the loop: a second one soon after is a
    // double click, which closes the window.
    bool sysPressed = false;
    DWORD sysPressTime = 0;
};

}  // namespace

// The machine's menu loop: what it shows, and the loop itself while one runs.
struct MenuLoopState {
    TrackingState tracking;
    Loop* loop = nullptr;
};

namespace {

MenuLoopState& Current() { return User().menuLoop.get(); }

void Publish(const Loop& l)
{
    TrackingState& tracking = Current().tracking;
    tracking.active = true;
    tracking.owner = l.owner;
    tracking.bar = l.bar;
    tracking.hot = l.barHot;
    tracking.systemBoxHot = l.sysHot || (!l.levels.empty() && l.levels.front().system && l.barHot < 0);
    tracking.popups.clear();
    for (const Level& v : l.levels) {
        tracking.popups.push_back({v.menu, v.window, v.layout.items});
    }
}

gdi::Rect ScreenOf(const Window& w, const gdi::Rect& r)
{
    gdi::Rect on = WindowRectOnScreen(w);
    return r.offset(on.left, on.top);
}

std::vector<ItemBox> BarItemsOnScreen(const Loop& l)
{
    std::vector<ItemBox> out;
    Window* w = FindNonDesktop(l.owner);
    if (w == nullptr || l.bar == 0) {
        return out;
    }
    FrameLayout f = LayoutFrame(*w, w->window.width(), w->window.height());
    if (f.menuBar.empty()) {
        return out;  // an icon shows no bar
    }
    for (ItemBox b : LayoutBar(l.bar, f.menuBar)) {
        b.rect = ScreenOf(*w, b.rect);
        out.push_back(b);
    }
    return out;
}

std::optional<gdi::Rect> SysBoxOnScreen(const Loop& l)
{
    Window* w = FindNonDesktop(l.owner);
    if (w == nullptr) {
        return std::nullopt;
    }
    if (w->style & WS_MINIMIZE) {
        return WindowRectOnScreen(*w);  // an icon stands for its system menu box
    }
    FrameLayout f = LayoutFrame(*w, w->window.width(), w->window.height());
    if (f.sysMenuBox.empty()) {
        return std::nullopt;
    }
    return ScreenOf(*w, f.sysMenuBox);
}

MenuEntry* EntryOf(HMENU menu, int index)
{
    MenuObject* m = FindMenu(menu);
    if (m == nullptr || index < 0 || static_cast<size_t>(index) >= m->entries.size()) {
        return nullptr;
    }
    return &m->entries[static_cast<size_t>(index)];
}

bool Selectable(const MenuEntry* e) { return e != nullptr && !e->IsSeparator(); }
bool Enabled(const MenuEntry* e) { return e != nullptr && !(e->flags & (MF_GRAYED | MF_DISABLED)); }

// The bar's highlight and the system menu box's, as the loop now stands.
void RepaintFrame(HWND owner, HMENU bar)
{
    if (!IsWindow(owner)) {
        return;
    }
    if (bar != 0) {
        DrawMenuBar(owner);
        // The system menu box, in the caption, shows the loop's choice too.
        if (Window* w = Find(owner)) {
            NcPaintPart(owner, SystemMenuBoxArea(*w));
        }
    } else {
        NcPaint(owner);
    }
}

void Redraw(Loop& l)
{
    Publish(l);
    RepaintFrame(l.owner, l.bar);
}

void CloseLevelsFrom(Loop& l, size_t from)
{
    while (l.levels.size() > from) {
        HWND w = l.levels.back().window;
        l.levels.pop_back();
        if (IsWindow(w)) {
            DestroyWindow(w);
        }
    }
    Publish(l);
}

void Select(Loop& l, Level& v, int hot)
{
    if (v.hot == hot) {
        return;
    }
    v.hot = hot;
    if (IsWindow(v.window)) {
        InvalidateRect(v.window, nullptr, FALSE);
    }
    if (const MenuEntry* e = EntryOf(v.menu, hot)) {
        SendMessage(l.owner, WM_MENUSELECT, e->IsPopup() ? e->popup : e->id,
                    MAKELONG(e->flags | (v.system ? MF_SYSMENU : 0), v.menu));
    }
    Publish(l);
}

int FirstSelectable(HMENU menu, int from, int step)
{
    MenuObject* m = FindMenu(menu);
    if (m == nullptr || m->entries.empty()) {
        return -1;
    }
    int n = static_cast<int>(m->entries.size());
    int i = from;
    for (int tries = 0; tries < n; ++tries) {
        i = ((i % n) + n) % n;
        if (Selectable(&m->entries[static_cast<size_t>(i)])) {
            return i;
        }
        i += step;
    }
    return -1;
}

void OpenPopup(Loop& l, HMENU menu, int x, int y, bool system, int barIndex, bool selectFirst)
{
    if (FindMenu(menu) == nullptr) {
        return;
    }
    WindowRef owner(l.owner);
    SendMessage(l.owner, WM_INITMENUPOPUP, menu, MAKELONG(barIndex, system ? 1 : 0));
    if (!owner || FindMenu(menu) == nullptr) {
        return;
    }
    Level v;
    v.menu = menu;
    v.system = system;
    v.layout = LayoutPopup(menu, x, y);
    gdi::Rect f = v.layout.frame;
    v.window = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP, static_cast<int16_t>(f.left),
                              static_cast<int16_t>(f.top), static_cast<int16_t>(f.width()),
                              static_cast<int16_t>(f.height()), l.owner, 0, 0, 0);
    l.levels.push_back(v);
    Publish(l);
    if (v.window != 0) {
        SetWindowPos(v.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    if (selectFirst) {
        Select(l, l.levels.back(), FirstSelectable(menu, 0, 1));
    }
}

void OpenBarItem(Loop& l, int index, bool selectFirst)
{
    CloseLevelsFrom(l, 0);
    l.barHot = index;
    l.sysHot = false;
    Redraw(l);
    const MenuEntry* e = EntryOf(l.bar, index);
    if (e == nullptr || !e->IsPopup() || !Enabled(e)) {
        return;
    }
    if (HWND owner = SystemMenuOwner(e->popup)) {
        UpdateSystemMenuState(owner, e->popup);  // a maximised MDI child's system menu
    }
    for (const ItemBox& b : BarItemsOnScreen(l)) {
        if (static_cast<int>(b.index) == index) {
            OpenPopup(l, e->popup, b.rect.left, b.rect.bottom, false, index, selectFirst);
            return;
        }
    }
}

void OpenSystemMenu(Loop& l, bool selectFirst)
{
    if (l.sys == 0) {
        return;
    }
    CloseLevelsFrom(l, 0);
    l.barHot = -1;
    l.sysHot = false;
    l.sysFromBar = false;
    UpdateSystemMenuState(l.owner, l.sys);
    std::optional<gdi::Rect> box = SysBoxOnScreen(l);
    gdi::Rect at = box ? *box : WindowRectOnScreen(*FindNonDesktop(l.owner));
    int y = at.bottom;
    if (IsIconic(l.owner)) {
        // An icon's menu opens above it, where there is room.
        int height = LayoutPopup(l.sys, at.left, 0).frame.height();
        y = at.top - height >= 0 ? at.top - height : at.bottom;
    }
    OpenPopup(l, l.sys, at.left, y, true, 0, selectFirst);
    Redraw(l);  // the box shows as chosen while its menu is open
}

void OpenSubmenu(Loop& l, size_t level, bool selectFirst)
{
    Level& v = l.levels[level];
    const MenuEntry* e = EntryOf(v.menu, v.hot);
    if (e == nullptr || !e->IsPopup() || !Enabled(e)) {
        return;
    }
    CloseLevelsFrom(l, level + 1);
    for (const ItemBox& b : l.levels[level].layout.items) {
        if (static_cast<int>(b.index) == l.levels[level].hot) {
            OpenPopup(l, e->popup, b.rect.right, b.rect.top - 1, l.levels[level].system, l.levels[level].hot,
                      selectFirst);
            return;
        }
    }
}

// The entry `index` of `menu` (the bar, or the popup of one of the open levels) is chosen.
void Choose(Loop& l, HMENU menu, int index, bool system)
{
    const MenuEntry* e = EntryOf(menu, index);
    if (e == nullptr) {
        return;
    }
    l.chosen = true;
    l.id = e->id;
    l.chosenSystem = system;
    l.done = true;
    // The way down to it, for the session observer: the bar entry whose popup is open, then
    // the entry taken in each open popup down to this one.
    l.path.clear();
    if (menu != l.bar) {
        if (l.barHot >= 0) {
            l.path.emplace_back(l.bar, static_cast<size_t>(l.barHot));
        }
        for (const Level& v : l.levels) {
            if (v.menu == menu) {
                break;
            }
            l.path.emplace_back(v.menu, static_cast<size_t>(std::max(v.hot, 0)));
        }
    }
    l.path.emplace_back(menu, static_cast<size_t>(index));
}

// A bar entry with the mnemonic, -1 when none.
int BarMnemonic(const Loop& l, char ch)
{
    MenuObject* m = FindMenu(l.bar);
    if (m == nullptr) {
        return -1;
    }
    char want = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (size_t i = 0; i < m->entries.size(); ++i) {
        if (!m->entries[i].IsSeparator() && MenuItemMnemonic(m->entries[i].text) == want) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Activate(Loop& l, Level& v, int index, bool system)
{
    const MenuEntry* e = EntryOf(v.menu, index);
    if (!Selectable(e) || !Enabled(e)) {
        return;
    }
    if (e->IsPopup()) {
        size_t level = static_cast<size_t>(&v - l.levels.data());
        Select(l, v, index);
        OpenSubmenu(l, level, true);
        return;
    }
    Choose(l, v.menu, index, system);
}

// The bar's first entry is a maximised MDI child's system menu.
bool ChildSystemMenuInBar(const Loop& l)
{
    const MenuEntry* e = EntryOf(l.bar, 0);
    return e != nullptr && e->IsPopup() && (e->flags & MF_BITMAP) && SystemMenuOwner(e->popup) != 0;
}

// The system menu, open by itself from the keyboard.
bool OnSystemMenu(const Loop& l) { return l.barHot < 0 && !l.levels.empty() && l.levels.front().system; }

// A bar entry that the keyboard walks over: a menu name or a maximised child's system menu (the
// restore button next to it is for the mouse only).
bool KeyboardStop(const MenuEntry& e) { return !e.IsSeparator() && (!(e.flags & MF_BITMAP) || e.IsPopup()); }

// The bar's first menu name: where Alt and F10 start.
int FirstMenuName(const Loop& l)
{
    MenuObject* m = FindMenu(l.bar);
    if (m != nullptr) {
        for (size_t i = 0; i < m->entries.size(); ++i) {
            if (KeyboardStop(m->entries[i]) && !(m->entries[i].flags & MF_BITMAP)) {
                return static_cast<int>(i);
            }
        }
    }
    return FirstSelectable(l.bar, 0, 1);
}

constexpr int kSystemBox = -1;  // the window's own system menu box among the keyboard's stops

// The keyboard's round over the bar, left to right: the window's system menu box, a maximised
// child's system menu, then the menu names; Left from the first name goes to the child's system
// menu beside it and on to the window's box, as on Windows 3.1.
std::vector<int> KeyboardStops(const Loop& l)
{
    std::vector<int> stops;
    MenuObject* m = FindMenu(l.bar);
    if (m == nullptr) {
        return stops;
    }
    if (l.sys != 0) {
        stops.push_back(kSystemBox);
    }
    if (ChildSystemMenuInBar(l)) {
        stops.push_back(0);
    }
    for (size_t i = 0; i < m->entries.size(); ++i) {
        if (KeyboardStop(m->entries[i]) && !(i == 0 && ChildSystemMenuInBar(l))) {
            stops.push_back(static_cast<int>(i));
        }
    }
    return stops;
}

// The system menu opened from the bar's keyboard mode (Down or Enter on its box, or an arrow
// with a popup open): Esc goes back to the box.
void OpenSystemMenuFromBar(Loop& l)
{
    OpenSystemMenu(l, true);
    l.sysFromBar = true;
}

// Left and Right on the bar: the next stop of the round. With a popup open, the stop's popup
// opens in its place; without, the stop is highlighted.
void StepBar(Loop& l, int step)
{
    std::vector<int> stops = KeyboardStops(l);
    if (stops.empty()) {
        return;
    }
    int n = static_cast<int>(stops.size());
    int here = (l.sysHot || OnSystemMenu(l)) ? kSystemBox : l.barHot;
    auto at = std::find(stops.begin(), stops.end(), here);
    int next = 0;
    if (at != stops.end()) {
        next = stops[static_cast<size_t>((static_cast<int>(at - stops.begin()) + step + n) % n)];
    } else {
        // An entry off the round (the restore button, picked with the mouse): the names' ends.
        next = step > 0 ? FirstMenuName(l) : stops.back();
    }
    bool reopen = !l.levels.empty();
    if (next == kSystemBox) {
        if (reopen) {
            OpenSystemMenuFromBar(l);
        } else {
            l.barHot = -1;
            l.sysHot = true;
            Redraw(l);
        }
    } else if (reopen) {
        OpenBarItem(l, next, true);
    } else {
        l.barHot = next;
        l.sysHot = false;
        Redraw(l);
    }
}

void Key(Loop& l, WORD vk)
{
    Level* deepest = l.levels.empty() ? nullptr : &l.levels.back();
    switch (vk) {
    case VK_ESCAPE:
        if (l.levels.size() > 1) {
            CloseLevelsFrom(l, l.levels.size() - 1);
        } else if (l.levels.size() == 1 && l.barHot >= 0) {
            CloseLevelsFrom(l, 0);
            Redraw(l);
        } else if (l.levels.size() == 1 && OnSystemMenu(l) && l.sysFromBar && l.bar != 0) {
            CloseLevelsFrom(l, 0);
            l.sysHot = true;
            Redraw(l);
        } else {
            l.done = true;
        }
        break;
    case VK_MENU:
    case VK_F10:
        l.done = true;
        break;
    case VK_UP:
    case VK_DOWN:
        if (deepest != nullptr) {
            int step = vk == VK_DOWN ? 1 : -1;
            int from = deepest->hot < 0 ? (step > 0 ? 0 : -1) : deepest->hot + step;
            Select(l, *deepest, FirstSelectable(deepest->menu, from, step));
        } else if (vk == VK_DOWN && l.barHot >= 0) {
            OpenBarItem(l, l.barHot, true);
        } else if (vk == VK_DOWN && l.sysHot) {
            OpenSystemMenuFromBar(l);
        }
        break;
    case VK_LEFT:
        if (l.levels.size() > 1) {
            CloseLevelsFrom(l, l.levels.size() - 1);
        } else if (l.bar != 0 && (l.barHot >= 0 || l.sysHot || OnSystemMenu(l))) {
            StepBar(l, -1);
        }
        break;
    case VK_RIGHT:
        if (deepest != nullptr && EntryOf(deepest->menu, deepest->hot) != nullptr &&
            EntryOf(deepest->menu, deepest->hot)->IsPopup()) {
            OpenSubmenu(l, l.levels.size() - 1, true);
        } else if (l.bar != 0 && (l.barHot >= 0 || l.sysHot || OnSystemMenu(l))) {
            StepBar(l, 1);
        }
        break;
    case VK_RETURN:
        if (deepest != nullptr) {
            Activate(l, *deepest, deepest->hot, deepest->system);
        } else if (l.barHot >= 0) {
            const MenuEntry* e = EntryOf(l.bar, l.barHot);
            if (e != nullptr && e->IsPopup()) {
                OpenBarItem(l, l.barHot, true);
            } else if (Enabled(e)) {
                Choose(l, l.bar, l.barHot, false);
            }
        } else if (l.sysHot) {
            OpenSystemMenuFromBar(l);
        }
        break;
    default:
        break;
    }
}

void Char(Loop& l, char ch)
{
    if (ch == 0) {
        return;
    }
    char want = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (!l.levels.empty()) {
        Level& v = l.levels.back();
        MenuObject* m = FindMenu(v.menu);
        if (m != nullptr) {
            for (size_t i = 0; i < m->entries.size(); ++i) {
                if (!m->entries[i].IsSeparator() && MenuItemMnemonic(m->entries[i].text) == want) {
                    Activate(l, v, static_cast<int>(i), v.system);
                    return;
                }
            }
        }
        MessageBeep(0);
        return;
    }
    int index = BarMnemonic(l, ch);
    if (index < 0) {
        MessageBeep(0);
        return;
    }
    const MenuEntry* e = EntryOf(l.bar, index);
    if (e != nullptr && e->IsPopup()) {
        OpenBarItem(l, index, true);
    } else if (Enabled(e)) {
        Choose(l, l.bar, index, false);
    }
}

// The open popup and entry under a screen point, innermost popup first.
bool HitPopup(Loop& l, POINT pt, size_t& level, int& index)
{
    for (size_t k = l.levels.size(); k-- > 0;) {
        const Level& v = l.levels[k];
        if (!v.layout.frame.contains(pt.x, pt.y)) {
            continue;
        }
        level = k;
        index = -1;
        for (const ItemBox& b : v.layout.items) {
            if (b.rect.contains(pt.x, pt.y)) {
                index = static_cast<int>(b.index);
            }
        }
        return true;
    }
    return false;
}

void Mouse(Loop& l, UINT message, POINT pt, DWORD time)
{
    bool down = message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
                message == WM_NCLBUTTONDBLCLK || message == WM_RBUTTONDOWN || message == WM_NCRBUTTONDOWN;
    bool up =
        message == WM_LBUTTONUP || message == WM_NCLBUTTONUP || message == WM_RBUTTONUP || message == WM_NCRBUTTONUP;
    bool move = message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE;
    if (down) {
        l.buttonDown = true;
    }
    size_t level = 0;
    int index = -1;
    if (HitPopup(l, pt, level, index)) {
        Level& v = l.levels[level];
        if (move || down) {
            if (level + 1 < l.levels.size() && index != v.hot) {
                CloseLevelsFrom(l, level + 1);
            }
            Level& again = l.levels[level];
            const MenuEntry* e = EntryOf(again.menu, index);
            Select(l, again, Selectable(e) ? index : -1);
            if (e != nullptr && e->IsPopup() && l.levels.size() == level + 1) {
                OpenSubmenu(l, level, false);
            }
        } else if (up) {
            const MenuEntry* e = EntryOf(v.menu, index);
            if (Selectable(e) && !e->IsPopup()) {
                if (Enabled(e)) {
                    Choose(l, v.menu, index, v.system);
                } else {
                    l.done = true;  // a click on a greyed entry closes the menu and does nothing
                }
            }
        }
        if (up) {
            l.buttonDown = false;
        }
        return;
    }
    for (const ItemBox& b : BarItemsOnScreen(l)) {
        if (!b.rect.contains(pt.x, pt.y)) {
            continue;
        }
        int i = static_cast<int>(b.index);
        if (down) {
            if (i == l.barHot && !l.levels.empty()) {
                l.done = true;  // a second click on the open entry closes the menu
            } else {
                OpenBarItem(l, i, false);
            }
        } else if (move && i != l.barHot && (l.buttonDown || !l.levels.empty())) {
            OpenBarItem(l, i, false);
        } else if (up) {
            const MenuEntry* e = EntryOf(l.bar, i);
            if (e != nullptr && !e->IsPopup() && i == l.barHot && Enabled(e)) {
                Choose(l, l.bar, i, false);
            }
            l.buttonDown = false;
        }
        return;
    }
    std::optional<gdi::Rect> box = SysBoxOnScreen(l);
    if (box && box->contains(pt.x, pt.y) && l.sys != 0) {
        // Two presses of the left button make a double click, as they do everywhere else: a
        // right press soon after the opening press does not close the window.
        const bool left = message != WM_RBUTTONDOWN && message != WM_NCRBUTTONDOWN;
        if (down && left && l.sysPressed && time - l.sysPressTime <= kDoubleClickTime) {
            // A double click on the box closes the window; on an icon it opens it.
            l.chosen = true;
            l.id = IsIconic(l.owner) ? SC_RESTORE : SC_CLOSE;
            l.chosenSystem = true;
            l.done = true;
            l.path.clear();
            if (MenuObject* m = FindMenu(l.sys)) {
                for (size_t i = 0; i < m->entries.size(); ++i) {
                    if (m->entries[i].id == l.id && !m->entries[i].IsPopup()) {
                        l.path.emplace_back(l.sys, i);  // the entry that does the same
                        break;
                    }
                }
            }
        } else if (down && (l.levels.empty() || !l.levels.front().system)) {
            OpenSystemMenu(l, false);
        }
        if (down) {
            l.sysPressed = false;
        }
        if (up) {
            l.buttonDown = false;
        }
        return;
    }
    if (down) {
        l.done = true;  // a click anywhere else ends the menu
    } else if (move && !l.levels.empty() && l.levels.back().hot >= 0 && l.levels.size() == 1) {
        Select(l, l.levels.back(), -1);
    }
    if (up) {
        l.buttonDown = false;
        if (l.levels.empty() && l.barHot >= 0 && !EntryOf(l.bar, l.barHot)) {
            l.done = true;
        }
    }
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (const Loop* loop = Current().loop) {
            for (const Level& v : loop->levels) {
                if (v.window == hwnd) {
                    DrawPopup(v.menu, dc, v.layout, v.hot);
                }
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

const TrackingState& Tracking() { return Current().tracking; }

std::optional<gdi::Rect> BarItemOnScreen(HWND hwnd, size_t index)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr || w->menu == 0 || (w->style & WS_CHILD)) {
        return std::nullopt;
    }
    FrameLayout f = LayoutFrame(*w, w->window.width(), w->window.height());
    if (f.menuBar.empty()) {
        return std::nullopt;
    }
    for (const ItemBox& b : LayoutBar(w->menu, f.menuBar)) {
        if (b.index == index) {
            return ScreenOf(*w, b.rect);
        }
    }
    return std::nullopt;
}

void Track(HWND hwnd, WPARAM command, LPARAM lParam)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr || Current().loop != nullptr) {
        return;
    }
    Loop l;
    l.owner = hwnd;
    l.bar = (w->style & WS_CHILD) ? 0 : w->menu;
    if (FindMenu(l.bar) == nullptr) {
        l.bar = 0;
    }
    l.sys = (w->style & WS_SYSMENU) ? GetSystemMenu(hwnd, FALSE) : 0;

    WORD cmd = command & 0xFFF0;
    char ch = static_cast<char>(LOWORD(lParam));
    POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    if (cmd == SC_KEYMENU && ch != 0 && ch != ' ' && ch != '-' && BarMnemonic(l, ch) < 0) {
        MessageBeep(0);
        return;
    }
    if (cmd == SC_KEYMENU && ch == 0 && l.bar == 0 && l.sys == 0) {
        return;
    }

    Current().loop = &l;
    struct EndLoop {
        Loop& l;
        ~EndLoop()
        {
            CloseLevelsFrom(l, 0);
            Current().loop = nullptr;
            Current().tracking = TrackingState{};
        }
    } end{l};

    WindowRef owner(hwnd);
    SendMessage(hwnd, WM_INITMENU, l.bar != 0 ? l.bar : l.sys, 0);
    if (!owner) {
        return;
    }
    WindowRef previousCapture(GetCapture());
    SetCapture(hwnd);
    Publish(l);

    if (cmd == SC_MOUSEMENU) {
        l.buttonDown = true;
        DWORD pressed = static_cast<DWORD>(GetMessageTime());
        Mouse(l, WM_LBUTTONDOWN, pt, pressed);
        if (l.done && l.levels.empty() && l.barHot < 0) {
            l.done = false;
            OpenSystemMenu(l, false);  // pressed on the system menu box
        }
        // Only a press on the box itself makes a double click with the next one there (a press
        // on the empty part of the bar opens the system menu too, but is far from the box).
        std::optional<gdi::Rect> box = SysBoxOnScreen(l);
        if (!l.levels.empty() && l.levels.front().system && box && box->contains(pt.x, pt.y)) {
            l.sysPressed = true;
            l.sysPressTime = pressed;
        }
    } else if (ch == '-' && ChildSystemMenuInBar(l)) {
        OpenBarItem(l, 0, true);
    } else if (ch == ' ' || ch == '-' || (ch == 0 && l.bar == 0)) {
        OpenSystemMenu(l, true);
    } else if (ch == 0) {
        l.barHot = FirstMenuName(l);
        Redraw(l);
    } else {
        Char(l, ch);
    }

    if (SessionObserver* observer = Observer()) {
        observer->MenuLoopStarted();
    }
    bool quit = false;
    WPARAM quitCode = 0;
    while (!l.done && (!l.levels.empty() || l.barHot >= 0 || l.sysHot)) {
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0)) {
            quit = true;
            quitCode = msg.wParam;
            break;
        }
        if (!owner) {
            break;
        }
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            TranslateMessage(&msg);
            Key(l, msg.wParam);
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            Char(l, static_cast<char>(msg.wParam));
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            break;
        default:
            if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCRBUTTONDBLCLK)) {
                Mouse(l, msg.message, msg.pt, msg.time);
            } else {
                DispatchMessage(&msg);
            }
            break;
        }
    }

    if (GetCapture() == hwnd) {
        ReleaseCapture();
        if (previousCapture) {
            SetCapture(previousCapture.hwnd());
        }
    }
    if (SessionObserver* observer = Observer()) {
        MenuChoice choice;
        choice.owner = hwnd;
        if (l.chosen && !quit) {
            choice.path = l.path;
        }
        observer->MenuLoopEnded(choice);
    }
    CloseLevelsFrom(l, 0);
    Current().tracking = TrackingState{};
    Current().loop = nullptr;
    RepaintFrame(hwnd, l.bar);
    if (quit) {
        PostQuitMessage(static_cast<int16_t>(quitCode));
    } else if (l.chosen && owner) {
        PostMessage(hwnd, l.chosenSystem ? WM_SYSCOMMAND : WM_COMMAND, l.id, 0);
    }
}

void RegisterPopupClass()
{
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_MENU + 1);
    wc.lpszClassName = kPopupClass;
    RegisterSystemClass(wc);
}

bool IsPopupWindow(HWND hwnd)
{
    const Window* w = Find(hwnd);
    return w != nullptr && w->cls != nullptr && w->cls->system && w->cls->name == kPopupClass;
}

}  // namespace emu::user::menubar
