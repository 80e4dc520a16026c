// What USER lends the tools of the desktop (the heap walker, the script runner, the start-up)
// beyond the Win16 calls: keys of the desktop, watchers of idle queues, system window classes,
// and dialogs that the platform builds itself. What they may read of USER is in inspect.h; the
// session recorder listens through messages/session_observer.h.
#pragma once

#include <functional>

#include "platform/user/resources/resource_set.h"
#include "platform/win16.h"

namespace emu::user {

// A key of the desktop itself: taken before any program sees it (its press runs the action, and
// neither press nor release reaches a window). The machine's: a new machine has only the keys
// registered on it; a key registered again takes the new action.
void AddDesktopHotKey(WORD vk, bool ctrl, bool alt, bool shift, std::function<void()> action);

// Tools of the desktop that mirror the system's state (the heap walker) look for changes here:
// a watcher runs whenever a task's queue holds nothing but paints, before WM_PAINT is looked
// for, so a window it invalidates is repainted before the task waits. Watchers are the machine's
// (a layer registers its own as its state is made); they must be cheap and must not wait for
// messages.
void AddQueueIdleWatcher(std::function<void()> watcher);

// Registers a class that every instance finds ("MDIclient", "Button", "Edit", "Static", ...).
ATOM RegisterSystemClass(const WNDCLASS& wc);

// A dialog procedure the platform itself supplies (message boxes); programs' procedures come as
// procedure instances and are called through them.
using HostDialogProc = std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>;

// Who answers a dialog's messages first: a procedure instance, or a procedure of the platform.
struct DialogProcedure {
    FARPROC instance = 0;
    HostDialogProc host;
};

// Creates a dialog from a template (invisible until it is run), its controls in template order.
// Positions are in dialog units; `owner` is the owner window (0: none). Sends WM_INITDIALOG.
// Returns 0 when the window cannot be made.
HWND CreateDialogFromTemplate(const res::DialogTemplate& dialog, HINSTANCE instance, HWND owner,
                              DialogProcedure procedure, LPARAM initParam = 0);

// The modal part of DialogBox: disables the owner, shows the dialog, runs the dialog's message
// loop until EndDialog (messages for other windows are dispatched too, so they repaint), then
// re-enables and re-activates the owner and destroys the dialog. Returns EndDialog's value,
// or -1 when the dialog went away without EndDialog.
int16_t RunModalDialog(HWND dialog, HWND owner);

// A control of a template that the platform builds itself (its own dialogs): visible, a child,
// with `style` besides; the place in dialog units.
res::DialogControl TemplateControl(const char* cls, const char* text, int16_t id, DWORD style, int16_t x, int16_t y,
                                   int16_t cx, int16_t cy);

}  // namespace emu::user
