// The MDI client window: creating, activating, destroying its children, and the messages that
// programs send it.
#include <algorithm>
#include <cstdio>

#include "platform/user/mdi/mdi.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/activation.h"
#include "platform/user/windows/scratch.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user::mdi {

// Keeps a record for each MDI client window, keyed by its handle, and carries out what programs
// ask of it by message. ClientProc adds the record on WM_CREATE, routes the MDI messages to the
// operations below and erases the record on WM_NCDESTROY. The operations share that record: the
// children in creation order, the active and maximised child, the frame's plain title and the menu
// items put in. Many calls here run window procedures that can destroy the client, so code that
// goes on afterwards tests a WindowRef or calls Find again before touching the record.
struct Clients {
    std::map<HWND, Client> byWindow;
};

namespace {

std::map<HWND, Client>& All() { return User().mdiClients.get().byWindow; }

bool IsChildOf(const Client& c, HWND hwnd)
{
    return hwnd != 0 && std::find(c.children.begin(), c.children.end(), hwnd) != c.children.end();
}

// The children in z-order, topmost first (icon titles and other windows left out).
std::vector<HWND> ChildrenInZOrder(const Client& c)
{
    std::vector<HWND> out;
    for (HWND h = GetWindow(c.client, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        if (IsChildOf(c, h)) {
            out.push_back(h);
        }
    }
    return out;
}

// Sends WM_SIZE with the given notice to the children other than the excepted one, skipping icons.
// The size passed is the excepted child's client area, or 0 by 0 when there is none.
void NotifyZoom(Client& c, HWND except, WPARAM notice)
{
    RECT r{};
    if (except != 0) {
        GetClientRect(except, &r);
    }
    // The list is copied as WindowRefs because a child's WM_SIZE handler may create or destroy
    // children, which would upset a loop over c.children itself.
    const std::vector<WindowRef> children(c.children.begin(), c.children.end());
    for (const WindowRef& child : children) {
        HWND h = child.hwnd();
        if (h != except && child && !IsIconic(h)) {
            SendMessage(h, WM_SIZE, notice, MAKELONG(r.right, r.bottom));
        }
    }
}

// The frame's caption and menu bar while a child is maximised: "Frame - [Child]", and the
// child's system menu box and restore button in the bar.
void JoinFrame(Client& c)
{
    if (c.maximized == 0 || c.frame == 0) {
        return;
    }
    const WindowRef clientWindow(c.client);
    ShowJoinedTitle(c);
    if (!clientWindow) {
        return;
    }
    HMENU bar = GetMenu(c.frame);
    // The bar that already holds the two items is remembered, so joining twice does not insert
    // them again.
    if (bar != 0 && c.barWithChildItems != bar) {
        HMENU sys = GetSystemMenu(c.maximized, FALSE);
        if (sys != 0) {
            InsertMenu(bar, 0, MF_BYPOSITION | MF_POPUP | MF_BITMAP, sys, MAKEINTRESOURCE(kChildSysMenuBitmap));
        } else {
            InsertMenu(bar, 0, MF_BYPOSITION | MF_BITMAP, SC_KEYMENU, MAKEINTRESOURCE(kChildSysMenuBitmap));
        }
        // The system menu goes in first place and the restore button in last; SplitFrameMenu finds
        // them again by those positions alone.
        AppendMenu(bar, MF_BITMAP | MF_HELP, SC_RESTORE, MAKEINTRESOURCE(kChildRestoreBitmap));
        c.barWithChildItems = bar;
    }
    DrawMenuBar(c.frame);
}

// Takes the two items out of the menu bar again (without destroying the child's system menu).
void SplitFrameMenu(Client& c)
{
    // Works on the bar that received the items, which need not be the frame's present one.
    // Clearing the field first makes a second call do nothing.
    HMENU bar = c.barWithChildItems;
    c.barWithChildItems = 0;
    if (bar == 0) {
        return;
    }
    int count = GetMenuItemCount(bar);
    if (count > 0) {
        // The last item goes first: removing item 0 before it would shift the rest down and leave
        // count - 1 past the end.
        RemoveMenu(bar, static_cast<UINT>(count - 1), MF_BYPOSITION);
        RemoveMenu(bar, 0, MF_BYPOSITION);
    }
}

// Gives the frame its own menu bar and caption back. It leaves c.maximized as it was, so callers
// clear that themselves once they know the client is still there.
void SplitFrame(Client& c)
{
    SplitFrameMenu(c);
    if (c.frame != 0) {
        const WindowRef clientWindow(c.client);
        HWND frame = c.frame;
        // SetWindowText sends WM_SETTEXT to the frame. Without this flag DefFrameProc would take
        // it for a new title from the program and join the child's name on again.
        c.changingFrameTitle = true;
        SetWindowText(frame, c.frameTitle.c_str());
        // The record goes with the client window, so the flag can be reset only if the window
        // survived the call.
        if (!clientWindow) {
            return;
        }
        c.changingFrameTitle = false;
        DrawMenuBar(frame);
    }
}

void Unmaximize(Client& c)
{
    HWND was = c.maximized;
    if (was == 0) {
        return;
    }
    const WindowRef clientWindow(c.client);
    WindowRef wasWindow(was);
    SplitFrame(c);
    if (!clientWindow) {
        return;
    }
    // Cleared before ShowWindow, so that procedures run by it already find no maximised child.
    c.maximized = 0;
    if (wasWindow) {
        ShowWindow(was, SW_SHOWNOACTIVATE);
    }
    if (!clientWindow) {
        return;
    }
    NotifyZoom(c, was, SIZEZOOMSHOW);
}

// Makes a child from the program's MDICREATESTRUCT, enters it in the record, then shows and
// activates it. Returns 0 if creation fails or if the child or client is gone by the end.
HWND Create(Client& c, FARPTR lParam)
{
    if (lParam == 0) {
        return 0;
    }
    FarPtr<MDICREATESTRUCT> mcs(lParam);
    MDICREATESTRUCT m = *mcs;
    std::string className;
    LPCSTR classArg = nullptr;
    // A zero selector means that the offset is a class atom and not part of a pointer to a name.
    if (SELECTOROF(m.szClass) == 0) {
        classArg = MAKEINTRESOURCE(OFFSETOF(m.szClass));
    } else {
        className = ReadFarString(m.szClass);
        classArg = className.c_str();
    }
    std::string title = ReadFarString(m.szTitle);

    RECT area;
    GetClientRect(c.client, &area);
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1;
    // Default positions step diagonally and start over halfway across the smaller side. With a
    // step of 23 in a 640 by 480 area, 480 / 2 / 23 gives 10 slots, so the eleventh child is back
    // at 0, 0. Both max calls guard against a zero divisor in very small areas.
    int slots = std::max(1, std::min<int>(area.right, area.bottom) / 2 / std::max(step, 1));
    int n = static_cast<int>(c.children.size()) % slots;
    int16_t x = m.x, y = m.y, cx = m.cx, cy = m.cy;
    // A default x sets y as well, whatever the program put in y; cx and cy are paired in the same
    // way below.
    if (x == CW_USEDEFAULT) {
        x = static_cast<int16_t>(n * step);
        y = static_cast<int16_t>(n * step);
    }
    if (cx == CW_USEDEFAULT) {
        // Three quarters of the client area, so 480 by 360 in one of 640 by 480, but not below the
        // minimum tracking size.
        cx = static_cast<int16_t>(std::max<int>(area.right * 3 / 4, GetSystemMetrics(SM_CXMINTRACK)));
        cy = static_cast<int16_t>(std::max<int>(area.bottom * 3 / 4, GetSystemMetrics(SM_CYMINTRACK)));
    }
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                  WS_MAXIMIZEBOX |
                  (static_cast<DWORD>(m.style) &
                   (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN | WS_DISABLED));
    // A new child also comes up maximised when another child is maximised at the time.
    bool maximize = c.maximized != 0 || (style & WS_MAXIMIZE);
    bool minimize = (style & WS_MINIMIZE) != 0;
    // The child is created in its normal state; Minimize or Maximize then changes it, so that the
    // record, the icon title and the frame's menu bar follow.
    style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    // The id is the first id plus the child's index: with a first id of 100 and three children,
    // the new one gets 103. DefFrameProc turns ids back into indexes this way.
    WORD id = static_cast<WORD>(c.firstId + c.children.size());
    HWND client = c.client;
    // The program's own structure is passed on as the creation parameter, so the child can reach
    // it in WM_CREATE. The child is not in the list yet, so DefMDIChildProc gives its messages
    // during creation plain default handling.
    HWND child =
        CreateWindow(classArg, title.c_str(), style, x, y, cx, cy, client, static_cast<HMENU>(id), m.hOwner, lParam);
    Client* again = Find(client);
    if (child == 0 || again == nullptr) {
        return 0;
    }
    const WindowRef childWindow(child);
    again->children.push_back(child);
    ListChildren(*again);
    ShowWindow(child, SW_SHOWNOACTIVATE);
    if (!childWindow || (again = Find(client)) == nullptr) {
        return 0;
    }
    if (minimize) {
        Minimize(*again, child);
    } else if (maximize) {
        Maximize(*again, child);
    }
    if ((again = Find(client)) != nullptr && childWindow) {
        Activate(*again, child);
    }
    return childWindow ? child : 0;
}

// Answers WM_MDISETMENU and returns the frame's previous menu bar. With refresh set it just
// rebuilds the window list and ignores both handles; otherwise a zero bar or popup leaves that
// menu as it is.
LRESULT SetMenus(Client& c, WPARAM refresh, LPARAM lParam)
{
    HMENU previous = c.frame != 0 ? GetMenu(c.frame) : 0;
    HMENU bar = LOWORD(lParam);
    HMENU popup = HIWORD(lParam);
    if (refresh) {
        ListChildren(c);
        return previous;
    }
    bool joined = c.barWithChildItems != 0;
    if (bar != 0) {
        // The child's items must leave the old bar before the new one is set; JoinFrame puts them
        // into the new bar at the end.
        SplitFrameMenu(c);
    }
    // The entries are deleted through c.windowMenu, so this has to come before that field is given
    // the new popup.
    UnlistChildren(c);
    // Setting the bar and asking the children for their titles run window procedures, which
    // may destroy the client and its record.
    const WindowRef clientWindow(c.client);
    if (bar != 0 && c.frame != 0) {
        SetMenu(c.frame, bar);
        if (!clientWindow) {
            return previous;
        }
    }
    if (popup != 0) {
        c.windowMenu = popup;
    }
    ListChildren(c);
    if (joined && bar != 0 && clientWindow) {
        JoinFrame(c);
    }
    return previous;
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        Client c;
        c.client = hwnd;
        c.frame = GetParent(hwnd);
        FarPtr<CREATESTRUCT> cs(static_cast<FARPTR>(lParam));
        FARPTR params = lParam != 0 ? cs->lpCreateParams : 0;
        if (params != 0) {
            FarPtr<CLIENTCREATESTRUCT> ccs(params);
            c.windowMenu = ccs->hWindowMenu;
            c.firstId = ccs->idFirstChild;
        }
        // Stored before MoveWindow below, whose WM_SIZE comes back to this procedure and looks for
        // the record.
        All()[hwnd] = c;
        // Programs create the client after their frame has had its WM_SIZE: fill the frame's
        // client area now, as the frame's default handling would.
        if (c.frame != 0) {
            RECT r;
            GetClientRect(c.frame, &r);
            MoveWindow(hwnd, 0, 0, r.right, r.bottom, FALSE);
        }
        return 0;
    }
    Client* c = Find(hwnd);
    // Messages that arrive before WM_CREATE or after WM_NCDESTROY have no record and get default
    // handling.
    if (c == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_MDICREATE:
        return static_cast<LRESULT>(Create(*c, static_cast<FARPTR>(lParam)));
    case WM_MDIDESTROY:
        Destroy(*c, static_cast<HWND>(wParam));
        return 0;
    case WM_MDIACTIVATE:
        if (IsChildOf(*c, static_cast<HWND>(wParam))) {
            Activate(*c, static_cast<HWND>(wParam));
        }
        return 0;
    case WM_MDIGETACTIVE:
        // The low word is the active child; the high word is 1 when that child is also the
        // maximised one.
        return MAKELONG(c->active, c->maximized != 0 && c->maximized == c->active ? 1 : 0);
    case WM_MDINEXT:
        Next(*c, static_cast<HWND>(wParam), lParam != 0);
        return 0;
    case WM_MDIMAXIMIZE:
        if (IsChildOf(*c, static_cast<HWND>(wParam))) {
            // As the maximise button does: the maximised child is the active one, on top.
            HWND child = static_cast<HWND>(wParam);
            const WindowRef childWindow(child);
            Maximize(*c, child);
            // Maximize may have let the client or the child go, so both are checked before
            // activation.
            if ((c = Find(hwnd)) != nullptr && childWindow) {
                Activate(*c, child);
            }
        }
        return 0;
    case WM_MDIRESTORE:
        if (IsChildOf(*c, static_cast<HWND>(wParam))) {
            Restore(*c, static_cast<HWND>(wParam));
        }
        return 0;
    case WM_MDITILE:
        Tile(*c, wParam);
        return TRUE;
    case WM_MDICASCADE:
        Cascade(*c);
        return TRUE;
    case WM_MDIICONARRANGE:
        ArrangeIcons(*c);
        return 0;
    case WM_MDISETMENU:
        return SetMenus(*c, wParam, lParam);
    case WM_SETFOCUS:
        // Focus given to the client moves on to the active child, unless that child is an icon.
        if (c->active != 0 && IsWindow(c->active) && !IsIconic(c->active)) {
            SetFocus(c->active);
        }
        return 0;
    case WM_SIZE:
        if (c->maximized != 0 && IsWindow(c->maximized)) {
            // Keep the maximised child filling the client, its frame and caption just outside.
            RECT r = MaximizedPlacement(c->maximized);
            MoveWindow(c->maximized, r.left, r.top, static_cast<int16_t>(r.right - r.left),
                       static_cast<int16_t>(r.bottom - r.top), TRUE);
        }
        break;
    case WM_NCDESTROY:
        // From here on Find returns null for this window, and pointers to its record taken earlier
        // are dead.
        All().erase(hwnd);
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// Returns null when the window has no record. A std::map does not move its elements, so the
// pointer survives the creation of other clients and ends when its own record is erased.
Client* Find(HWND client)
{
    auto& all = All();
    auto it = all.find(client);
    return it == all.end() ? nullptr : &it->second;
}

// Builds the caption from the plain frame title kept in the record, so repeated calls do not pile
// up: "Editor" and a child "A.TXT" give "Editor - [A.TXT]". The child's part is cut at 255
// characters.
void ShowJoinedTitle(Client& c)
{
    if (c.maximized == 0 || c.frame == 0) {
        return;
    }
    const WindowRef clientWindow(c.client);
    char child[256] = "";
    GetWindowText(c.maximized, child, sizeof child);
    if (!clientWindow) {
        return;
    }
    c.changingFrameTitle = true;
    SetWindowText(c.frame, (c.frameTitle + " - [" + child + "]").c_str());
    if (clientWindow) {
        c.changingFrameTitle = false;
    }
}

// Reads the child's own visible bit, so a child counts as shown even while its frame is hidden.
bool IsShown(HWND child) { return (static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)) & WS_VISIBLE) != 0; }

// The child must be in its parent's list, not just have a client as parent. Icon titles, children
// still being created and children being destroyed therefore give null.
Client* ClientOfChild(HWND child)
{
    HWND parent = GetParent(child);
    Client* c = Find(parent);
    return c != nullptr && IsChildOf(*c, child) ? c : nullptr;
}

// Makes a child the active one: the old child is told first, then the new one is recorded, raised,
// told and perhaps given the focus. The record behind c may be gone on return.
void Activate(Client& c, HWND child)
{
    HWND client = c.client;
    HWND old = c.active;
    if (old == child) {
        // Activating the active child again (restoring it from its icon, say) still brings it
        // forward: the arrangements in between may have put other children over it.
        if (child != 0 && IsWindow(child)) {
            SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        // The focus is taken only when the client's top-level window is already active, so that
        // activating a child in the background does not pull input over to it.
        if (child != 0 && GetActiveWindow() == TopLevelOf(client) && !IsIconic(child)) {
            SetFocus(child);
        }
        return;
    }
    // A maximised child hands the maximised state to the one that takes its place.
    bool passMaximized = c.maximized != 0 && c.maximized == old && child != 0;
    const WindowRef childWindow(child);
    if (old != 0 && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        // The low word names the child being activated and the high word the one being
        // deactivated; the new child gets the same pair with TRUE.
        SendMessage(old, WM_MDIACTIVATE, FALSE, MAKELONG(child, old));
    }
    Client* again = Find(client);
    if (again == nullptr) {
        return;
    }
    // Set before the new child gets its messages. Its WM_CHILDACTIVATE and WM_SETFOCUS handling
    // calls Activate when it is not yet the active child, and would otherwise start this over.
    again->active = child;
    if (childWindow) {
        // The old child's handlers have run since passMaximized was worked out, so the state is
        // handed on only if the old child still holds it.
        if (passMaximized && again->maximized == old) {
            Maximize(*again, child);
            if ((again = Find(client)) == nullptr) {
                return;
            }
        }
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        bool frameActive = GetActiveWindow() == TopLevelOf(client);
        SendMessage(child, WM_NCACTIVATE, frameActive ? TRUE : FALSE, 0);
        SendMessage(child, WM_MDIACTIVATE, TRUE, MAKELONG(child, old));
        if ((again = Find(client)) == nullptr) {
            return;
        }
        if (frameActive && childWindow && !IsIconic(child)) {
            SetFocus(child);
            if ((again = Find(client)) == nullptr) {
                return;
            }
        }
    }
    // Both icon titles are redrawn to show the change. Testing with count first keeps operator[]
    // from adding an empty entry.
    if (again->titles.count(old) != 0) {
        InvalidateRect(again->titles[old], nullptr, TRUE);
    }
    if (again->titles.count(child) != 0) {
        InvalidateRect(again->titles[child], nullptr, TRUE);
    }
    // Rebuilds the window menu so that the check mark moves to the new child.
    ListChildren(*again);
}

// Order matters here: the previous maximised child is put back first, the frame's title is saved,
// the child is zoomed, the others are told, and the frame is joined last.
void Maximize(Client& c, HWND child)
{
    HWND client = c.client;
    if (c.maximized == child && IsZoomed(child)) {
        return;
    }
    // Each call below may run window procedures, which may destroy the client and its record.
    const WindowRef clientWindow(client);
    if (c.maximized != 0 && c.maximized != child) {
        Unmaximize(c);
        if (!clientWindow) {
            return;
        }
    }
    if (IsIconic(child)) {
        DropIconTitle(c, child);
        if (!clientWindow) {
            return;
        }
    }
    // The title is read only while no child is maximised. At other times the caption may already
    // hold a child's name, which would end up in the saved title.
    if (c.maximized == 0 && c.frame != 0) {
        char title[256] = "";
        GetWindowText(c.frame, title, sizeof title);
        if (!clientWindow) {
            return;
        }
        c.frameTitle = title;
    }
    c.maximized = child;
    const WindowRef childWindow(child);
    ShowWindow(child, SW_SHOWMAXIMIZED);
    Client* again = Find(client);
    if (again == nullptr || !childWindow) {
        return;
    }
    NotifyZoom(*again, child, SIZEZOOMHIDE);
    if ((again = Find(client)) != nullptr) {
        JoinFrame(*again);
    }
}

// Turns the child into an icon and shows its title. The icon is placed only if the child was not
// one already, so a second call leaves it where it stands.
void Minimize(Client& c, HWND child)
{
    HWND client = c.client;
    if (c.maximized == child) {
        const WindowRef clientWindow(client);
        // A maximised child first gives back the frame's caption and bar, and the other children
        // hear that they are in view again.
        SplitFrame(c);
        if (!clientWindow) {
            return;
        }
        c.maximized = 0;
        NotifyZoom(c, child, SIZEZOOMSHOW);
    }
    bool wasIconic = IsIconic(child) != FALSE;
    const WindowRef childWindow(child);
    if (!wasIconic) {
        ShowWindow(child, SW_SHOWMINNOACTIVE);
    }
    if (Client* again = Find(client); again != nullptr && childWindow) {
        if (!wasIconic) {
            PlaceIcon(*again, child);
        }
        if ((again = Find(client)) != nullptr && childWindow) {
            ShowIconTitle(*again, child);
        }
    }
}

// Brings a child back from its icon or from the maximised state, then activates it. For a child in
// its normal state only the activation is left.
void Restore(Client& c, HWND child)
{
    HWND client = c.client;
    const WindowRef childWindow(child);
    // Each call below may run window procedures, which may destroy the client and its record.
    const WindowRef clientWindow(client);
    if (IsIconic(child)) {
        Window* w = FindNonDesktop(child);
        if (w != nullptr && w->restoreMaximized && c.maximized != 0 && c.maximized != child) {
            Unmaximize(c);  // one maximised child at a time
            if (!clientWindow) {
                return;
            }
        }
        DropIconTitle(c, child);
        ShowWindow(child, SW_SHOWNOACTIVATE);
        if (IsZoomed(child)) {
            // It was maximised before it was minimised, and comes back so.
            if (Client* again = Find(client)) {
                // As in Maximize, the frame's plain title is saved only when no maximised child
                // has changed the caption.
                if (again->maximized == 0 && again->frame != 0) {
                    char title[256] = "";
                    GetWindowText(again->frame, title, sizeof title);
                    if (!clientWindow) {
                        return;
                    }
                    again->frameTitle = title;
                }
                again->maximized = child;
                NotifyZoom(*again, child, SIZEZOOMHIDE);
                if (!clientWindow) {
                    return;
                }
                JoinFrame(*again);
            }
        }
    } else if (c.maximized == child) {
        Unmaximize(c);
    }
    if (Client* again = Find(client); again != nullptr && childWindow) {
        Activate(*again, child);
    }
}

// Hands activation on, takes the child out of the record and menus, and destroys the window last.
// Handles that are not in the list are ignored.
void Destroy(Client& c, HWND child)
{
    HWND client = c.client;
    if (!IsChildOf(c, child)) {
        return;
    }
    // The child that takes over from a maximised one comes up maximised (Activate hands the
    // state on); with none to take over, the frame takes its own caption and bar back.
    if (c.active == child) {
        HWND next = 0;
        for (HWND h : ChildrenInZOrder(c)) {
            // The successor is the topmost other child that is shown; hidden ones are passed over,
            // but icons can be chosen.
            if (h != child && IsShown(h)) {
                next = h;
                break;
            }
        }
        if (next != 0) {
            Activate(c, next);
        } else {
            SendMessage(child, WM_NCACTIVATE, FALSE, 0);
            SendMessage(child, WM_MDIACTIVATE, FALSE, MAKELONG(0, child));
            if (Client* again = Find(client)) {
                again->active = 0;
            }
        }
    }
    Client* again = Find(client);
    if (again == nullptr) {
        // The client went away while activation changed hands; the request to destroy the child
        // still stands.
        DestroyWindow(child);
        return;
    }
    // The child still holds the maximised state if no other child took it over.
    if (again->maximized == child) {
        SplitFrame(*again);
        if ((again = Find(client)) == nullptr) {
            DestroyWindow(child);
            return;
        }
        again->maximized = 0;
    }
    DropIconTitle(*again, child);
    UnlistChildren(*again);
    auto& list = again->children;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
    // The children keep ids that run on from the first one without a gap.
    for (size_t i = 0; i < list.size(); ++i) {
        if (Window* w = FindNonDesktop(list[i])) {
            // With a first id of 100, removing the second of three children moves the third from
            // 102 to 101, which matches its new index.
            w->id = static_cast<WORD>(again->firstId + i);
        }
    }
    ListChildren(*again);
    // By now the child is off the list, so DefMDIChildProc treats its last messages as those of a
    // plain window.
    DestroyWindow(child);
}

// Moves activation through the shown children in z-order. With A, B, C from the top, Next
// activates B and sends A to the bottom, giving B, C, A; Previous then takes A from the bottom and
// restores A, B, C.
void Next(Client& c, HWND from, bool previous)
{
    if (from == 0) {
        from = c.active;
    }
    std::vector<HWND> order = ChildrenInZOrder(c);
    order.erase(std::remove_if(order.begin(), order.end(), [](HWND h) { return !IsShown(h); }), order.end());
    if (order.size() < 2 || !IsChildOf(c, from)) {
        return;
    }
    HWND target = 0;
    if (previous) {
        target = order.back();
    } else {
        auto it = std::find(order.begin(), order.end(), from);
        // Past the last child the walk wraps to the top one, which also serves when the starting
        // child is hidden and so not in the order.
        target = (it == order.end() || std::next(it) == order.end()) ? order.front() : *std::next(it);
    }
    HWND client = c.client;
    const WindowRef fromWindow(from);
    Activate(c, target);
    if (!previous && fromWindow && Find(client) != nullptr) {
        // The window left behind goes to the bottom, so repeated Next walks all of them.
        SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// Restore ends in Activate too, so a child chosen while it is an icon is opened and made active.
void ActivateChosen(Client& c, HWND child)
{
    if (IsIconic(child)) {
        Restore(c, child);
    } else {
        Activate(c, child);
    }
}

// Removes the entries ListChildren added, including "More Windows", which is counted in c.listed.
// Calling it with nothing listed is harmless.
void UnlistChildren(Client& c)
{
    if (c.windowMenu == 0) {
        c.listed = 0;
        c.separator = false;
        return;
    }
    for (int i = 0; i < c.listed; ++i) {
        DeleteMenu(c.windowMenu, static_cast<UINT>(c.firstId + i), MF_BYCOMMAND);
    }
    c.listed = 0;
    if (c.separator) {
        int count = GetMenuItemCount(c.windowMenu);
        // With the entries gone the separator should be last; an item of another kind in that
        // place is left alone.
        if (count > 0 && (GetMenuState(c.windowMenu, static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR)) {
            DeleteMenu(c.windowMenu, static_cast<UINT>(count - 1), MF_BYPOSITION);
        }
        c.separator = false;
    }
}

// Rebuilds the list from nothing, so callers need not unlist first. Without children the menu gets
// no separator either.
void ListChildren(Client& c)
{
    UnlistChildren(c);
    if (c.windowMenu == 0 || c.children.empty()) {
        return;
    }
    AppendMenu(c.windowMenu, MF_SEPARATOR, 0, nullptr);
    c.separator = true;
    // Asking a child for its title runs its procedure, which may destroy children or the client.
    const WindowRef clientWindow(c.client);
    // The loop runs over a copy, since a title request may change the client's own list.
    const std::vector<HWND> children = c.children;
    const size_t listed = std::min(children.size(), static_cast<size_t>(kListedChildren));
    for (size_t i = 0; i < listed; ++i) {
        char title[200] = "";
        GetWindowText(children[i], title, sizeof title);
        if (!clientWindow) {
            return;
        }
        char entry[220];
        // The digit becomes the entry's access key, as in "&1 A.TXT". The title holds at most 199
        // characters, so the prefix and the terminator fit in 220.
        std::snprintf(entry, sizeof entry, "&%u %s", static_cast<unsigned>(i + 1), title);
        UINT flags = MF_STRING | (children[i] == c.active ? MF_CHECKED : MF_UNCHECKED);
        AppendMenu(c.windowMenu, flags, static_cast<UINT>(c.firstId + i), entry);
        c.listed = static_cast<int>(i + 1);
    }
    if (children.size() > listed) {
        AppendMenu(c.windowMenu, MF_STRING, static_cast<UINT>(c.firstId + kListedChildren), "&More Windows...");
        ++c.listed;  // its id follows the ninth child's
    }
}

void RegisterClasses()
{
    WNDCLASS wc{};
    wc.style = 0;
    wc.lpfnWndProc = ClientProc;
    // A class brush can be given as a system colour index plus one, which keeps colour 0 distinct
    // from no brush.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "MDIclient";
    RegisterSystemClass(wc);
    RegisterIconTitleClass();
}

}  // namespace emu::user::mdi
