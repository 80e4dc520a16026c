// Ending the session from the host: the person closes the desktop window, and every program is
// asked to close as its own Exit command would do it, so that each gives back what it holds and
// ends with its own exit code, rather than being torn down.
#include <algorithm>

#include "platform/user/menus/menubar.h"
#include "platform/user/messages/queue.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"

namespace emu::user {
namespace {

bool Asked(const State& s, HWND hwnd)
{
    return std::find(s.askedToClose.begin(), s.askedToClose.end(), hwnd) != s.askedToClose.end();
}

// Posts SC_CLOSE to each top-level window not asked yet. A disabled window (the owner of a modal
// dialog or message box) waits for its turn: the modal window is asked first, and the owner at
// the next round, once the modal loop has ended.
void AskTopLevelWindows()
{
    State& s = S();
    if (!s.sessionEnding || !s.desktop) {
        return;
    }
    const Window* desktop = Find(s.desktop);
    if (desktop == nullptr) {
        return;
    }
    const std::vector<HWND> topLevel = desktop->children;
    for (HWND hwnd : topLevel) {
        const Window* w = Find(hwnd);
        if (w == nullptr || w->destroying || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED) ||
            menubar::IsPopupWindow(hwnd) || Asked(s, hwnd)) {
            continue;
        }
        s.askedToClose.push_back(hwnd);
        PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

}  // namespace

void HostAsksToEndSession()
{
    State& s = S();
    if (s.sessionEnding) {
        // Asked twice: a program that did not close is not waited for.
        s.inputEnded = true;
        s.inputEndCode = 0;
        return;
    }
    // Later rounds run whenever a task's queue has emptied (from now on: a machine's session
    // ends once).
    AddQueueIdleWatcher(AskTopLevelWindows);
    s.sessionEnding = true;
    AskTopLevelWindows();
}

}  // namespace emu::user
