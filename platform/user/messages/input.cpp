// Input: raw mouse and keyboard events become window messages. Mouse messages go to the window
// under the cursor (or the capture), after WM_NCHITTEST, WM_SETCURSOR and, for a click in an
// inactive window, WM_MOUSEACTIVATE; keys go to the focus window, or to the active window as
// system keys when nobody has the focus.
#include <cstdlib>

#include "platform/user/messages/input.h"
#include "platform/user/messages/queue.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/activation.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {

namespace {

// Appends to the input list of the task that owns the window, which Retrieve reads only after
// posted messages and a pending quit. Events for a window that no longer exists are dropped.
void Queue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const display::InputEvent& e)
{
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return;
    }
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = e.time != 0 ? e.time : display::Now();
    m.pt = CursorPosition();
    QueueOf(w->task).input.push_back(m);
}

// MouseEvent updates the button state first, so a press message includes its own button and a
// release message does not. Shift and Ctrl come from the latest key event.
WPARAM MouseKeys()
{
    State& s = S();
    WPARAM k = 0;
    if (s.keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
    if (s.keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
    if (s.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (s.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

// Changes only the down bit, 0x80, and leaves the toggle bit to UpdateKeyState.
void SyncModifiers(const display::InputEvent& e)
{
    State& s = S();
    auto set = [&](WORD vk, bool down) {
        if (down) {
            s.keys[vk] |= 0x80;
        } else {
            s.keys[vk] &= static_cast<BYTE>(~0x80);
        }
    };
    set(VK_SHIFT, e.shift);
    set(VK_CONTROL, e.ctrl);
    set(VK_MENU, e.alt);
}

void MouseEvent(const display::InputEvent& e)
{
    State& s = S();
    s.cursorPos = {static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)};
    bool down = e.kind == display::InputKind::ButtonDown;
    bool up = e.kind == display::InputKind::ButtonUp;
    bool right = e.button == display::MouseButton::Right;
    if (down || up) {
        UpdateKeyState(right ? VK_RBUTTON : VK_LBUTTON, down);
    }
    if (down) {
        // Alt (or F10) with a press between its own press and its release is no key alone: its
        // release leaves the menu bar as it is. (Raw input is taken only when no input waits in
        // the queue, so the key's own press has been handled by now.)
        s.altAlone = false;
    }
    UINT base = e.kind == display::InputKind::MouseMove ? WM_MOUSEMOVE
                : right                                 ? (down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                                                        : (down ? WM_LBUTTONDOWN : WM_LBUTTONUP);

    HWND target = 0;
    int hit = HTCLIENT;
    WindowRef w(Find(s.capture));
    if (w) {
        target = s.capture;
    } else {
        target = WindowFromPoint(POINT{static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)});
        hit = static_cast<int16_t>(SendMessage(target, WM_NCHITTEST, 0, MAKELONG(e.x, e.y)));
        w = WindowRef(Find(target));
        if (!w) {
            return;
        }
        if (w->style & WS_DISABLED) {
            return;  // a disabled window hears nothing of the mouse
        }
        if (target == Desktop()) {
            return;
        }
        if (down) {
            HWND top = TopLevelOf(target);
            if (top != 0 && top != s.active) {
                LRESULT how = SendMessage(target, WM_MOUSEACTIVATE, top, MAKELONG(hit, base));
                if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT || how == 0) {
                    Activate(top, WA_CLICKACTIVE);
                }
                if (how == MA_ACTIVATEANDEAT || !w) {
                    return;
                }
            }
        }
        if (down) {
            // A click on a captioned child window (an MDI child) tells it, so it can take the
            // activation among its siblings.
            for (Window* c = Find(target); c != nullptr && (c->style & WS_CHILD); c = Find(c->parent)) {
                if ((c->style & WS_CAPTION) == WS_CAPTION) {
                    SendMessage(c->hwnd, WM_CHILDACTIVATE, 0, 0);
                    break;
                }
            }
            if (!w) {
                return;
            }
        }
        SendMessage(target, WM_SETCURSOR, target, MAKELONG(hit, base));
        if (!w) {
            return;
        }
    }

    UINT message = base;
    bool client = hit == HTCLIENT;
    if (down) {
        // Two presses of the same button on the same spot of the same window, soon enough, make a
        // double click; the third press starts again.
        auto& c = s.lastClick;
        DWORD now = e.time != 0 ? e.time : display::Now();
        bool near = std::abs(e.x - c.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                    std::abs(e.y - c.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        bool dbl = c.valid && c.hwnd == target && c.message == base && c.hit == hit && near &&
                   now - c.time <= kDoubleClickTime;
        if (dbl && (!client || (w->cls != nullptr && (w->cls->style & CS_DBLCLKS)))) {
            message = base + 2;  // WM_xBUTTONDBLCLK
            c.valid = false;
        } else {
            c = {target, base, hit, e.x, e.y, now, true};
        }
    }
    if (client) {
        Rect cr = ClientRectOnScreen(*w);
        Queue(target, message, MouseKeys(), MAKELONG(e.x - cr.left, e.y - cr.top), e);
        if (down && (w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
            HWND child = target;
            for (WindowRef p(Find(w->parent)); p && p.hwnd() != Desktop(); p = WindowRef(Find(p->parent))) {
                Rect pc = ClientRectOnScreen(*p);
                SendMessage(p.hwnd(), WM_PARENTNOTIFY, message, MAKELONG(e.x - pc.left, e.y - pc.top));
                if (!p || !(p->style & WS_CHILD)) {
                    break;
                }
                child = p.hwnd();
            }
            (void)child;
        }
    } else {
        // Non-client messages: WM_NCMOUSEMOVE and kin, hit code in wParam, screen point in lParam.
        UINT nc = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        Queue(target, nc, static_cast<WPARAM>(hit), MAKELONG(e.x, e.y), e);
    }
}

struct DesktopHotKey {
    WORD vk = 0;
    bool ctrl = false, alt = false, shift = false;
    std::function<void()> action;

    // Modifiers must match exactly, so a key registered with Alt does not answer to Alt+Shift.
    bool Is(WORD key, bool withCtrl, bool withAlt, bool withShift) const
    {
        return vk == key && ctrl == withCtrl && alt == withAlt && shift == withShift;
    }
};

}  // namespace

struct DesktopHotKeys {
    std::vector<DesktopHotKey> keys;
};

namespace {

std::vector<DesktopHotKey>& DesktopHotKeyList() { return User().desktopHotKeys.get().keys; }

// True when the event is a desktop key (its press has then run the key's action).
bool TakeDesktopHotKey(const display::InputEvent& e, bool down)
{
    for (const DesktopHotKey& key : DesktopHotKeyList()) {
        if (key.Is(e.vk, e.ctrl, e.alt, e.shift)) {
            if (down) {
                S().altAlone = false;  // Alt with a desktop key is no Alt alone: its release opens no menu
                // Runs a copy, because the action may register another key and so move or replace
                // the stored function. The loop returns straight after, so its iterator is not
                // used again.
                std::function<void()> action = key.action;
                action();
            }
            // The matching release is taken too, without running the action, so no window sees it.
            return true;
        }
    }
    return false;
}

void KeyEvent(const display::InputEvent& e)
{
    State& s = S();
    bool down = e.kind == display::InputKind::KeyDown;
    SyncModifiers(e);
    // The key state is updated before the desktop keys are tried, so it is current even for keys
    // they take.
    UpdateKeyState(e.vk, down);
    if (TakeDesktopHotKey(e, down)) {
        return;
    }
    HWND target = s.focus != 0 ? s.focus : s.active;
    if (Find(target) == nullptr) {
        return;
    }
    bool alt = e.alt || e.vk == VK_MENU;
    // Alt+Ctrl together counts as an ordinary key. With no focus window, even a plain letter goes
    // to the active window as a system key.
    bool system = (alt && !e.ctrl) || e.vk == VK_F10 || s.focus == 0;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    DWORD lParam = 1;  // repeat count
    // The virtual key stands in the scan code bits. Bit 29 marks Alt, and bits 30 and 31 mark a
    // release: releasing A, 0x41, without Alt gives 0xC0410001.
    lParam |= static_cast<DWORD>(e.vk & 0xFF) << 16;
    if (alt) {
        lParam |= 1u << 29;
    }
    if (!down) {
        lParam |= 3u << 30;
    }
    Queue(target, message, e.vk, static_cast<LPARAM>(lParam), e);
}

// Skips TranslateMessage, so the character arrives as given, with a repeat count of 1.
void CharEvent(const display::InputEvent& e)
{
    State& s = S();
    HWND target = s.focus != 0 ? s.focus : s.active;
    if (Find(target) != nullptr && e.character != 0) {
        Queue(target, s.focus != 0 ? WM_CHAR : WM_SYSCHAR, e.character, 1, e);
    }
}

}  // namespace

void UpdateKeyState(WORD vk, bool down)
{
    State& s = S();
    BYTE& k = s.keys[vk & 0xFF];
    if (down) {
        // Only a change from up to down flips the toggle, so auto-repeat does not. From 0, Caps
        // Lock goes to 0x81 on press, 0x01 on release, 0x80 on the next press, then 0.
        if (!(k & 0x80)) {
            k ^= 0x01;  // toggled at each press
        }
        k |= 0x80;
    } else {
        k &= static_cast<BYTE>(~0x80);
    }
}

POINT CursorPosition() { return S().cursorPos; }

// Registering the same combination again replaces its action, so each combination has one entry.
void AddDesktopHotKey(WORD vk, bool ctrl, bool alt, bool shift, std::function<void()> action)
{
    std::vector<DesktopHotKey>& keys = DesktopHotKeyList();
    for (DesktopHotKey& key : keys) {
        if (key.Is(vk, ctrl, alt, shift)) {
            key.action = std::move(action);
            return;
        }
    }
    keys.push_back({vk, ctrl, alt, shift, std::move(action)});
}

void ProcessRawInput(const display::InputEvent& event)
{
    switch (event.kind) {
    case display::InputKind::MouseMove:
    case display::InputKind::ButtonDown:
    case display::InputKind::ButtonUp:
        MouseEvent(event);
        break;
    case display::InputKind::KeyDown:
    case display::InputKind::KeyUp:
        KeyEvent(event);
        break;
    case display::InputKind::Char:
        CharEvent(event);
        break;
    // TakeRawInput handles Quit before an event gets this far.
    case display::InputKind::Quit:
        break;
    }
}

}  // namespace emu::user

using namespace emu::user;

int16_t GetKeyState(int16_t key)
{
    BYTE k = S().keys[static_cast<BYTE>(key)];
    // The down bit becomes the sign bit, so callers can test for a negative result, as
    // TranslateMessage does. The low bit is the toggle.
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Reads the same table as GetKeyState, without the toggle bit, so it changes only as raw events
// are processed.
int16_t GetAsyncKeyState(int16_t key) { return static_cast<int16_t>(GetKeyState(key) & 0x8000); }

// Returns the previous cursor so that the caller can put it back.
HCURSOR SetCursor(HCURSOR cursor)
{
    State& s = S();
    HCURSOR old = s.cursor;
    s.cursor = cursor;
    return old;
}
