// Activation, focus, capture and enabling. One top-level window is active; the focus is the
// active window or one of its descendants, or nobody.
#include "platform/user/windows/activation.h"
#include "platform/user/windows/position.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {

namespace {

// Moves activation and focus between windows by changing the shared state in S() and sending the
// messages that announce it. A window procedure may destroy windows or activate others while it
// handles such a message, so a WindowRef, s.active or s.focus is tested again after sends before
// the work goes on. SetFocus calls Activate when its target lies in another top-level window, and
// Activate calls SetFocus(0) when the focus was left outside the new active window. ForgetWindow
// clears what points into a window that is going and hands activation on through ActivateNext.
bool CanBeActive(const Window& w)
{
    return IsTopLevel(w) && (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED) && !w.destroying;
}

}  // namespace

// The old window hears first, while s.active still names it; then s.active changes and the new
// window hears. Only being top-level is checked here: visibility and WS_DISABLED are for the
// caller to test, as SetActiveWindow and ActivateNext do with CanBeActive.
void Activate(HWND hwnd, WORD how)
{
    State& s = S();
    WindowRef w(FindNonDesktop(hwnd));
    if (!w || !IsTopLevel(*w)) {
        return;
    }
    if (s.active == hwnd) {
        RaiseToTop(hwnd);
        return;
    }
    HWND old = s.active;
    WindowRef oldWindow(Find(old));
    bool hadActive = static_cast<bool>(oldWindow);
    // Both tasks are read before the first send, because either record may be gone afterwards.
    HINSTANCE oldTask = hadActive ? oldWindow->task : 0;
    HINSTANCE newTask = w->task;
    bool newIconic = (w->style & WS_MINIMIZE) != 0;
    if (hadActive) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        if (oldWindow) {
            SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELONG(hwnd, (oldWindow->style & WS_MINIMIZE) ? 1 : 0));
        }
        if (oldTask != newTask) {
            SendMessage(old, WM_ACTIVATEAPP, FALSE, MAKELONG(newTask, 0));
        }
    }
    if (!w) {
        return;
    }
    s.active = hwnd;
    RaiseToTop(hwnd);
    if (oldTask != newTask || !hadActive) {
        SendMessage(hwnd, WM_ACTIVATEAPP, TRUE, MAKELONG(oldTask, 0));
    }
    // A handler that activated another window has already run that change to its end; going on
    // would tell this window it is active when it is not.
    if (s.active != hwnd) {
        return;
    }
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (s.active != hwnd) {
        return;
    }
    SendMessage(hwnd, WM_ACTIVATE, how, MAKELONG(old, newIconic ? 1 : 0));
    // The focus goes with the activation: where WM_ACTIVATE left it in another window (an icon
    // takes none), nobody has it, and keys go to the active window as system keys.
    if (s.active == hwnd && s.focus != 0 && s.focus != hwnd && !IsChild(hwnd, s.focus)) {
        SetFocus(0);
    }
}

// An owner is accepted even when minimised, while the search through the desktop's children passes
// minimised windows over. That list is topmost first, so the first match is the one nearest the
// top.
void ActivateNext(HWND leaving)
{
    State& s = S();
    Window* d = Find(s.desktop);
    HWND next = 0;
    if (d != nullptr) {
        // The owner first, as the platform does for popups; then the topmost window that can be.
        if (Window* lw = Find(leaving); lw != nullptr && lw->owner != 0) {
            if (Window* o = Find(lw->owner); o != nullptr && CanBeActive(*o)) {
                next = o->hwnd;
            }
        }
        for (HWND c : d->children) {
            if (next != 0) {
                break;
            }
            Window* w = Find(c);
            if (c != leaving && w != nullptr && CanBeActive(*w) && !(w->style & WS_MINIMIZE)) {
                next = c;
            }
        }
    }
    if (next != 0) {
        Activate(next, WA_ACTIVE);
        return;
    }
    // Nobody to take over: the leaving window hears of its deactivation and nothing is active.
    HWND old = s.active;
    if (WindowRef oldWindow(Find(old)); oldWindow) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, 0);
        if (oldWindow) {
            SendMessage(old, WM_ACTIVATEAPP, FALSE, 0);
        }
    }
    // A handler above may have activated another window; only an unchanged s.active is cleared.
    if (s.active == old) {
        s.active = 0;
    }
    if (s.focus != 0 && (s.focus == old || IsChild(old, s.focus))) {
        SetFocus(0);
    }
}

void ForgetWindow(HWND hwnd)
{
    State& s = S();
    auto inside = [&](HWND h) { return h != 0 && (h == hwnd || IsChild(hwnd, h)); };
    if (inside(s.capture)) {
        s.capture = 0;
    }
    if (inside(s.focus)) {
        // A child's focus falls back to its parent when that stays; otherwise it is simply gone.
        Window* w = Find(hwnd);
        HWND parent = (w != nullptr && (w->style & WS_CHILD)) ? w->parent : 0;
        s.focus = 0;
        // The parent gets the focus only inside the active window, so SetFocus has no need to
        // activate anything. With s.focus already 0, no WM_KILLFOCUS goes to the window that is
        // leaving.
        if (parent != 0 && TopLevelOf(parent) == s.active) {
            SetFocus(parent);
        }
    }
    if (inside(s.active)) {
        ActivateNext(hwnd);
        if (s.active == hwnd) {
            s.active = 0;
        }
    }
    if (s.lastClick.hwnd == hwnd) {
        s.lastClick.valid = false;
    }
}

}  // namespace emu::user

using namespace emu::user;

HWND SetActiveWindow(HWND hwnd)
{
    State& s = S();
    HWND old = s.active;
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return 0;
    }
    HWND top = TopLevelOf(hwnd);
    if (Window* tw = Find(top); tw == nullptr || !CanBeActive(*tw)) {
        return 0;
    }
    Activate(top, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return S().active; }

HWND SetFocus(HWND hwnd)
{
    State& s = S();
    HWND old = s.focus;
    WindowRef target;
    if (hwnd != 0) {
        target = WindowRef(FindNonDesktop(hwnd));
        if (!target || (target->style & WS_DISABLED) || target->destroying) {
            return 0;
        }
        HWND top = TopLevelOf(hwnd);
        if (top != s.active) {
            Activate(top, WA_ACTIVE);
            if (!target || TopLevelOf(hwnd) != s.active) {
                return 0;
            }
        }
    }
    // The WM_ACTIVATE handler may already have put the focus here. The value returned is then the
    // one read on entry, not hwnd itself.
    if (s.focus == hwnd) {
        return old;
    }
    // Read again, since the activation above may have moved the focus; WM_KILLFOCUS must go to the
    // window that has it now.
    old = s.focus;
    s.focus = hwnd;
    if (old != 0 && Find(old) != nullptr) {
        SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    }
    if (hwnd != 0 && s.focus == hwnd && target) {
        SendMessage(hwnd, WM_SETFOCUS, old, 0);
    }
    return old;
}

HWND GetFocus() { return S().focus; }

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessage(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        // The bit is set before the focus is taken away, so a WM_KILLFOCUS handler that tries to
        // give the focus back to this window is refused by SetFocus.
        w->style |= WS_DISABLED;
        State& s = S();
        if (s.focus != 0 && (s.focus == hwnd || IsChild(hwnd, s.focus))) {
            SetFocus(0);
        }
        if (s.capture == hwnd) {
            s.capture = 0;
        }
        SendMessage(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

HWND SetCapture(HWND hwnd)
{
    State& s = S();
    HWND old = s.capture;
    if (FindNonDesktop(hwnd) != nullptr) {
        s.capture = hwnd;
    }
    return old;
}

void ReleaseCapture() { S().capture = 0; }

HWND GetCapture() { return S().capture; }
