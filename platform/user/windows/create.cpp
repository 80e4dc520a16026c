// Window creation and destruction: CreateWindow(Ex), the creation messages, DestroyWindow.
#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/user/messages/queue.h"
#include "platform/user/windows/activation.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/nonclient.h"
#include "platform/user/windows/position.h"
#include "platform/user/windows/scratch.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {
namespace {

// Builds window records, runs the creation messages and takes windows apart again. CreateWindowEx
// enters the record in s.windows and in its parent's child list before the first message, so that
// window procedures can find the window; after that it tests a WindowRef between sends, as a
// handler may destroy the window. DestroyWindow marks the window, destroys the windows it owns,
// hides it and drops its focus and activation, then SendDestroy goes from parent to children and
// FreeWindow from children to parent. DestroyTaskWindows repeats this for the top-level windows of
// one task.
HWND NewHandle(State& s)
{
    // Handles walk up through the 16-bit range in steps of 4 and skip live ones, so a handle
    // of a destroyed window does not come back soon.
    for (int tries = 0; tries < 0x4000; ++tries) {
        WORD h = s.nextHandle;
        s.nextHandle = static_cast<WORD>(s.nextHandle + 4);
        if (s.nextHandle < 0x0100) {
            s.nextHandle = 0x0104;
        }
        if (h != 0 && s.windows.find(h) == nullptr) {
            return h;
        }
    }
    return 0;
}

// Placement that CW_USEDEFAULT asks for: top-level windows cascade down the screen like the
// platform's, each a caption and a frame below and right of the last.
void DefaultPlacement(State& s, DWORD style, bool topLevel, int& x, int& y, int& cx, int& cy)
{
    bool defaultPos = x == CW_USEDEFAULT;
    bool defaultSize = cx == CW_USEDEFAULT;
    // Children and popups have no cascade: a default position or size becomes 0. CW_USEDEFAULT is
    // looked for in x and cx only, and y and cy follow them.
    if (!topLevel || (style & WS_POPUP)) {
        if (defaultPos) {
            x = y = 0;
        }
        if (defaultSize) {
            cx = cy = 0;
        }
        return;
    }
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    int sw = ScreenWidth(), sh = ScreenHeight();
    if (defaultPos) {
        // Only default positions advance the counter. With a step of 24, say, the third such
        // window has slot 2 and goes to 48,48, and the ninth is back at 0,0.
        int slot = s.cascade++ % 8;
        x = step * slot;
        y = step * slot;
    }
    if (defaultSize) {
        cx = std::max(sw * 3 / 4, 100);
        cy = std::max(sh * 3 / 4, 60);
        // The size is cut to end at the screen's edge. On a 640 by 480 screen the default is 480
        // by 360; at 168,168 that would reach 648 and 528, so it becomes 472 by 312. The floors of
        // 100 and 60 win over the edge.
        if (x + cx > sw) {
            cx = std::max(sw - x, 100);
        }
        if (y + cy > sh) {
            cy = std::max(sh - y, 60);
        }
    }
}

#pragma pack(push, 1)
// This layout is copied byte for byte to the memory the window procedure reads and writes, so the
// order, the 16-bit fields and the packing must stay: ten values, 20 bytes.
struct MinMaxInfo {
    int16_t reservedX, reservedY, maxSizeX, maxSizeY, maxPosX, maxPosY, minTrackX, minTrackY, maxTrackX, maxTrackY;
};
#pragma pack(pop)

void Unlink(State& s, Window& w)
{
    if (Window* p = Find(w.parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w.hwnd), c.end());
    }
    (void)s;
}

void SendDestroy(HWND hwnd)
{
    WindowRef w(hwnd);
    if (!w) {
        return;
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // The children hear of it after their parent, topmost first.
    if (!w) {
        return;
    }
    // A copy, because handlers may change the child list during the walk. A child that has gone
    // meanwhile is skipped by the lookups.
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        if (Window* cw = Find(c)) {
            // Marked before its WM_DESTROY, so that a handler calling DestroyWindow on the child
            // gets FALSE instead of starting a second destruction.
            cw->destroying = true;
        }
        SendDestroy(c);
    }
}

void FreeWindow(HWND hwnd)
{
    WindowRef self(hwnd);
    if (!self) {
        return;
    }
    // A copy is needed here: each child freed below removes itself from this very list through
    // Unlink. Children are thus gone before the parent gets WM_NCDESTROY.
    std::vector<HWND> children = self->children;
    for (HWND c : children) {
        FreeWindow(c);
    }
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    // From here on nothing is sent: the record stays where it is until it is erased.
    Window* w = self.get();
    if (w == nullptr) {
        return;
    }
    for (HDC dc : w->dcs) {
        gdi::DeleteDeviceContext(dc);
    }
    // Only a top-level window owns a menu here; CreateWindowEx stores a child's menu argument as
    // its id, which must not be destroyed as a handle.
    if (w->menu != 0 && IsTopLevel(*w) && !(w->style & WS_CHILD)) {
        const auto& hooks = MenuHooks();
        if (hooks.destroyMenu) {
            hooks.destroyMenu(w->menu);
        } else {
            DestroyMenu(w->menu);
        }
    }
    PurgeMessages(hwnd);
    State& s = S();
    Unlink(s, *w);
    if (w->cls != nullptr) {
        --w->cls->windows;
    }
    // Erasing comes last: it ends the record that w points to, and the steps above still read its
    // parent and class.
    s.windows.erase(hwnd);
}

}  // namespace

// The window's default minimum and maximum sizes, offered to it in WM_GETMINMAXINFO.
void QueryMinMax(HWND hwnd, POINT& maxSize, POINT& maxPos, POINT& minTrack, POINT& maxTrack)
{
    Window* w = Find(hwnd);
    // The four results stay untouched for an unknown window, so a caller must pass a live one or
    // set them beforehand.
    if (w == nullptr) {
        return;
    }
    int pw = ScreenWidth(), ph = ScreenHeight();
    if (Window* p = Find(w->parent)) {
        pw = p->client.width();
        ph = p->client.height();
    }
    int fx = 0, fy = 0;
    if (w->style & WS_THICKFRAME) {
        fx = GetSystemMetrics(SM_CXFRAME);
        fy = GetSystemMetrics(SM_CYFRAME);
    } else if (w->style & (WS_DLGFRAME | WS_BORDER)) {
        fx = GetSystemMetrics(SM_CXBORDER);
        fy = GetSystemMetrics(SM_CYBORDER);
    }
    MinMaxInfo info{};
    // A maximised window is larger than its parent's client area by the frame on both sides and
    // starts that far outside it. With a width of 640 and a frame of 4 it is 648 wide at -4, which
    // puts the frame just out of view.
    info.maxSizeX = static_cast<int16_t>(pw + 2 * fx);
    info.maxSizeY = static_cast<int16_t>(ph + 2 * fy);
    info.maxPosX = static_cast<int16_t>(-fx);
    info.maxPosY = static_cast<int16_t>(-fy);
    info.minTrackX = static_cast<int16_t>(GetSystemMetrics(SM_CXMINTRACK));
    info.minTrackY = static_cast<int16_t>(GetSystemMetrics(SM_CYMINTRACK));
    info.maxTrackX = info.maxSizeX;
    info.maxTrackY = info.maxSizeY;
    ScratchBlock block(sizeof info);
    // Without a scratch block the window is not asked and the defaults stand. The answer is read
    // back without touching the Window record, which the handler may have destroyed.
    if (block) {
        FarWrite(block.far(), &info, sizeof info);
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, static_cast<LPARAM>(block.far()));
        FarRead(&info, block.far(), sizeof info);
    }
    maxSize = {info.maxSizeX, info.maxSizeY};
    maxPos = {info.maxPosX, info.maxPosY};
    minTrack = {info.minTrackX, info.minTrackY};
    maxTrack = {info.maxTrackX, info.maxTrackY};
}

void DestroyTaskWindows(HINSTANCE task)
{
    // The search starts afresh after each destruction, because DestroyWindow can erase several
    // records and so upset a running iteration. Windows already being destroyed are passed over,
    // and a refusal ends the loop, so it cannot spin on one window.
    for (;;) {
        HWND victim = 0;
        for (auto& [h, w] : S().windows) {
            if (w->task == task && IsTopLevel(*w) && h != Desktop() && !w->destroying) {
                victim = h;
                break;
            }
        }
        if (victim == 0 || !DestroyWindow(victim)) {
            break;
        }
    }
    S().queues.erase(task);
}

}  // namespace emu::user

using namespace emu::user;

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int16_t x, int16_t y, int16_t width, int16_t height,
                  HWND parent, HMENU menu, HINSTANCE instance, FARPTR param)
{
    return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menu, instance, param);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int16_t x16, int16_t y16,
                    int16_t width16, int16_t height16, HWND parent, HMENU menu, HINSTANCE instance, FARPTR param)
{
    if (emu::ShouldFail("CreateWindow")) {
        return 0;
    }
    State& s = S();
    WindowClass* cls = FindClass(className, instance);
    if (cls == nullptr) {
        return 0;
    }
    bool child = (style & WS_CHILD) != 0;
    Window* parentWindow = nullptr;
    if (child) {
        parentWindow = FindNonDesktop(parent);
        if (parentWindow == nullptr) {
            return 0;  // a child needs a parent
        }
    } else if (parent != 0 && Find(parent) == nullptr) {
        return 0;
    }
    HWND hwnd = NewHandle(s);
    if (hwnd == 0) {
        return 0;
    }
    int x = x16, y = y16, cx = width16, cy = height16;
    DefaultPlacement(s, style, !child, x, y, cx, cy);

    auto record = std::make_unique<Window>();
    Window& w = *record;
    w.hwnd = hwnd;
    // A handle can come round again, but its new record gets a new serial.
    w.serial = ++s.lastSerial;
    w.cls = cls;
    w.proc = cls->proc;
    // A window starts hidden; WS_VISIBLE is taken on by showing it after creation.
    w.style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    if (!child) {
        w.style |= WS_CLIPSIBLINGS;
        if (!(style & WS_POPUP)) {
            w.style |= WS_CAPTION;  // overlapped windows always have a caption
        }
    }
    w.exStyle = exStyle;
    w.instance = instance != 0 ? instance : cls->instance;
    w.task = RunningTask();
    if (child) {
        w.parent = parentWindow->hwnd;
        // For a child the menu argument is its control id; for a top-level window it is a menu
        // handle.
        w.id = menu;
    } else {
        w.parent = s.desktop;
        // The owner of a top-level window is a top-level window.
        w.owner = parent != 0 ? TopLevelOf(parent) : 0;
        w.menu = menu;
    }
    w.text = title != nullptr ? title : "";
    w.window = {x, y, x + cx, y + cy};
    // Provisional: RecalcFrame works out the real client area once WM_NCCREATE has been accepted.
    w.client = w.window;
    w.extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    ++cls->windows;
    // The record now belongs to s.windows. Later code reaches it by lookup or through `self`, as
    // messages may end its life.
    s.windows.add(std::move(record));
    // A child goes below its siblings, so that the first child is the first one made (a dialog's
    // first control); a top-level window goes on top of the others.
    if (Window* p = Find(Find(hwnd)->parent)) {
        p->children.insert(child ? p->children.end() : p->children.begin(), hwnd);
    }

    // The class menu for top-level windows that were given none.
    WindowRef self(Find(hwnd));
    if (!child) {
        if (self->menu == 0 && cls->hasMenu) {
            LPCSTR name = cls->menuName.empty() ? MAKEINTRESOURCE(cls->menuId) : cls->menuName.c_str();
            const auto& hooks = MenuHooks();
            self->menu = hooks.loadMenu ? hooks.loadMenu(self->instance, name) : LoadMenu(self->instance, name);
        }
    }

    // These three must outlive both creation messages, since the CREATESTRUCT holds far pointers
    // to the texts and is itself passed by far pointer.
    ScratchString classText(IS_INTRESOURCE(className) ? std::string() : std::string(className));
    ScratchString titleText(title != nullptr ? std::string(title) : std::string());
    ScratchBlock csBlock(sizeof(CREATESTRUCT));
    // Run before WM_NCCREATE and again before WM_CREATE, so that the second message shows the
    // rectangle as it is by then. The style given is the caller's, with WS_VISIBLE and the others
    // that the record does not have yet.
    auto fillCreateStruct = [&]() {
        if (!self || !csBlock) {
            return;
        }
        CREATESTRUCT cs{};
        cs.lpCreateParams = param;
        cs.hInstance = self->instance;
        cs.hMenu = child ? self->id : self->menu;
        cs.hwndParent = child ? self->parent : self->owner;
        cs.x = static_cast<int16_t>(self->window.left);
        cs.y = static_cast<int16_t>(self->window.top);
        cs.cx = static_cast<int16_t>(self->window.width());
        cs.cy = static_cast<int16_t>(self->window.height());
        cs.style = static_cast<LONG>(style);
        cs.lpszName = title != nullptr ? titleText.far() : 0;
        cs.lpszClass =
            IS_INTRESOURCE(className) ? static_cast<FARPTR>(reinterpret_cast<uintptr_t>(className)) : classText.far();
        cs.dwExStyle = exStyle;
        FarWrite(csBlock.far(), &cs, sizeof cs);
    };
    // Only position and size are taken back from what WM_NCCREATE left; changes to other fields
    // have no effect on the window.
    auto readCreateStruct = [&]() {
        if (!self || !csBlock) {
            return;
        }
        CREATESTRUCT cs{};
        FarRead(&cs, csBlock.far(), sizeof cs);
        self->window = {cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    };
    auto fail = [&]() -> HWND {
        if (self) {
            DestroyWindow(hwnd);
        }
        return 0;
    };

    if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
        POINT maxSize, maxPos, minTrack, maxTrack;
        QueryMinMax(hwnd, maxSize, maxPos, minTrack, maxTrack);
        if (!self) {
            return 0;
        }
        // Only the maximum is applied: with a limit of 648, a width of 700 becomes 648 and one of
        // 10 stays. The inner max keeps the upper bound from falling below 0 when a handler
        // answers with a negative limit, as std::clamp needs ordered bounds.
        int wdt = std::clamp(self->window.width(), 0, std::max<int>(maxTrack.x, 0));
        int hgt = std::clamp(self->window.height(), 0, std::max<int>(maxTrack.y, 0));
        self->window.right = self->window.left + wdt;
        self->window.bottom = self->window.top + hgt;
    }

    fillCreateStruct();
    LRESULT ok = SendMessage(hwnd, WM_NCCREATE, 0, static_cast<LPARAM>(csBlock.far()));
    if (!self) {
        return 0;
    }
    // The two messages refuse in different ways: WM_NCCREATE with 0, WM_CREATE with -1.
    if (ok == 0) {
        return fail();
    }
    self->created = true;
    readCreateStruct();
    RecalcFrame(hwnd);
    if (!self) {
        return 0;
    }
    fillCreateStruct();
    if (SendMessage(hwnd, WM_CREATE, 0, static_cast<LPARAM>(csBlock.far())) == -1) {
        return fail();
    }
    if (!self) {
        return 0;
    }
    SendMessage(hwnd, WM_SIZE, SIZENORMAL, MAKELONG(self->client.width(), self->client.height()));
    if (!self) {
        return 0;
    }
    SendMessage(hwnd, WM_MOVE, 0, MAKELONG(self->client.left, self->client.top));
    if (!self) {
        return 0;
    }
    if (child && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        // The news climbs from parent to parent and stops after the first one that is not a child
        // itself, has WS_EX_NOPARENTNOTIFY or was destroyed by its handler. `self` is tested
        // before the next round because its id is read there.
        for (HWND p = self->parent; p != 0 && p != Desktop();) {
            WindowRef parentRef(p);
            SendMessage(p, WM_PARENTNOTIFY, WM_CREATE, MAKELONG(hwnd, self->id));
            if (!parentRef || !(parentRef->style & WS_CHILD) || (parentRef->exStyle & WS_EX_NOPARENTNOTIFY)) {
                break;
            }
            p = parentRef->parent;
            if (!self) {
                return 0;
            }
        }
    }
    if (!self) {
        return 0;
    }
    // The caller's style is consulted, not the record's, from which these bits were removed at the
    // start.
    if (style & WS_MINIMIZE) {
        ShowMinimized(hwnd, false);
    } else if (style & WS_MAXIMIZE) {
        ShowMaximized(hwnd, false);
    }
    if ((style & WS_VISIBLE) && self) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return self ? hwnd : 0;
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowRef w(FindNonDesktop(hwnd));
    if (!w || w->destroying) {
        return FALSE;
    }
    // Set before any message goes out: a nested DestroyWindow is refused, SetFocus turns the
    // window down, and CanBeActive no longer accepts it.
    w->destroying = true;
    // Owned windows go first.
    if (IsTopLevel(*w)) {
        // Collected first, because destroying a window erases it from the map being walked.
        std::vector<HWND> owned;
        for (auto& [h, other] : S().windows) {
            if (other->owner == hwnd && IsTopLevel(*other)) {
                owned.push_back(h);
            }
        }
        for (HWND o : owned) {
            DestroyWindow(o);
        }
    }
    if (!w) {
        return TRUE;
    }
    if (w->style & WS_VISIBLE) {
        SetVisible(hwnd, false);
    }
    // Done while the record and its child links still exist, since ForgetWindow needs them to
    // recognise focus or capture in a descendant.
    ForgetWindow(hwnd);
    if (!w) {
        return TRUE;
    }
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
        // Only the direct parent hears of the destruction; unlike at creation, the message does
        // not climb.
        SendMessage(w->parent, WM_PARENTNOTIFY, WM_DESTROY, MAKELONG(hwnd, w->id));
    }
    SendDestroy(hwnd);
    FreeWindow(hwnd);
    return TRUE;
}
