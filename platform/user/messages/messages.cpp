// Message queues and the message loop: GetMessage, PeekMessage, PostMessage, SendMessage,
// DispatchMessage, TranslateMessage. A task's queue gives, in this order: posted messages, the
// quit message, input, then WM_PAINT for windows that wait for it.
#include <algorithm>

#include "platform/kernel/scheduler.h"
#include "platform/user/messages/input.h"
#include "platform/user/messages/queue.h"
#include "platform/user/messages/session_observer.h"
#include "platform/user/messages/taskswitch.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/paint.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {

TaskQueue& QueueOf(HINSTANCE task) { return S().queues[task]; }

HINSTANCE RunningTask() { return emu::CurrentTask(); }

void PurgeMessages(HWND hwnd)
{
    for (auto& [task, q] : S().queues) {
        auto gone = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
        q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), gone), q.posted.end());
        q.input.erase(std::remove_if(q.input.begin(), q.input.end(), gone), q.input.end());
    }
}

bool InputEnded() { return S().inputEnded; }

namespace {

void RunQueueIdleWatchers()
{
    // A watcher that opens a window may come back here through a send; it runs once at a time.
    bool& running = User().queueIdleWatchersRunning;
    if (running) {
        return;
    }
    running = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{running};
    // By index, a copy each: a watcher may register another.
    const std::vector<std::function<void()>>& watchers = User().queueIdleWatchers;
    for (size_t i = 0; i < watchers.size(); ++i) {
        std::function<void()> watcher = watchers[i];
        watcher();
    }
}

}  // namespace

void AddQueueIdleWatcher(std::function<void()> watcher) { User().queueIdleWatchers.push_back(std::move(watcher)); }

bool TakeRawInput(display::InputEvent& event, bool wait)
{
    State& s = S();
    for (;;) {
        if (!s.injected.empty()) {
            event = s.injected.front();
            s.injected.pop_front();
        } else if (kernel::Multitasking() && !kernel::OnInputThread()) {
            // The input source belongs to the input thread: another thread only takes what it
            // has queued, and waits for it to queue more.
            if (!wait || s.inputEnded) {
                return false;
            }
            WaitForRawInput();
            continue;
        } else {
            display::InputSource* source = display::CurrentInputSource();
            bool got = source != nullptr && !s.inputEnded && source->next(event, false);
            if (!got && wait && !s.inputEnded) {
                if (SessionObserver* observer = Observer()) {
                    observer->Settled();
                }
            }
            if (!got && wait && !s.inputEnded && source != nullptr) {
                got = source->next(event, true);
            }
            if (!got) {
                if (!wait || s.inputEnded) {
                    return false;
                }
                // Nothing can come from the source: the idle handler decides whether to go on.
                if (s.idle && s.idle()) {
                    if (!s.injected.empty()) {
                        continue;
                    }
                    return false;  // it may have posted something; the caller looks again
                }
                s.inputEnded = true;
                s.inputEndCode = kInputEndedExitCode;
                return false;
            }
        }
        if (event.kind == display::InputKind::Quit) {
            // The person closed the desktop window; the caller looks at its queue again.
            HostAsksToEndSession();
            return false;
        }
        return true;
    }
}

bool NextRawInput(display::InputEvent& event, bool wait)
{
    if (!TakeRawInput(event, wait)) {
        return false;
    }
    if (SessionObserver* observer = Observer()) {
        observer->RawInput(event);
    }
    return true;
}

namespace {

bool Matches(const MSG& m, HWND filter, UINT first, UINT last)
{
    if (filter != 0 && m.hwnd != filter && !IsChild(filter, m.hwnd)) {
        return false;
    }
    if (first == 0 && last == 0) {
        return true;
    }
    return m.message >= first && m.message <= last;
}

bool TakeFrom(std::deque<MSG>& list, MSG& out, HWND filter, UINT first, UINT last, bool remove)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (Matches(*it, filter, first, last)) {
            out = *it;
            if (remove) {
                list.erase(it);
            }
            return true;
        }
    }
    return false;
}

MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = display::Now();
    m.pt = CursorPosition();
    return m;
}

// Finds the next message for the current task; with `wait`, sleeps until there is one. False only
// when not waiting and nothing is there.
bool Retrieve(MSG& out, HWND filter, UINT first, UINT last, bool remove, bool wait)
{
    HINSTANCE task = RunningTask();
    for (;;) {
        State& s = S();
        TaskQueue& q = QueueOf(task);
        if (TakeFrom(q.posted, out, filter, first, last, remove)) {
            return true;
        }
        if (q.quit) {
            out = Make(0, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
            if (remove) {
                q.quit = false;
            }
            return true;
        }
        if (TakeFrom(q.input, out, filter, first, last, remove)) {
            return true;
        }
        display::InputEvent event;
        if (MayTakeRawInput(task) && NextRawInput(event, false)) {
            ProcessRawInput(event);
            continue;
        }
        if (first == 0 && last == 0 ? true : (WM_PAINT >= first && WM_PAINT <= last)) {
            RunQueueIdleWatchers();
            if (HWND h = NextWindowToPaint(task, filter)) {
                out = Make(h, WM_PAINT, 0, 0);
                return true;
            }
        }
        if (s.inputEnded) {
            out = Make(0, WM_QUIT, static_cast<WPARAM>(s.inputEndCode), 0);
            return true;
        }
        if (!wait) {
            return false;
        }
        if (kernel::Multitasking()) {
            // Other tasks run, or the system waits for input, until there is something for us.
            WaitForMessages(task, filter, first, last);
            continue;
        }
        if (NextRawInput(event, true)) {
            ProcessRawInput(event);
        }
    }
}

// The character a key makes on the platform's US keyboard, 0 for keys that make none.
BYTE CharOfKey(WORD vk, bool shift, bool ctrl, bool caps)
{
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) {
            return static_cast<BYTE>(vk - 'A' + 1);
        }
        return static_cast<BYTE>((shift != caps) ? vk : vk + 32);
    }
    if (ctrl) {
        return 0;
    }
    if (vk >= '0' && vk <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return static_cast<BYTE>(shift ? shifted[vk - '0'] : vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        return static_cast<BYTE>('0' + vk - VK_NUMPAD0);
    }
    struct Pair {
        WORD vk;
        char plain, shifted;
    };
    static const Pair table[] = {
        {VK_SPACE, ' ', ' '},   {VK_RETURN, '\r', '\r'}, {VK_BACK, 8, 8},          {VK_TAB, 9, 9},
        {VK_ESCAPE, 27, 27},    {VK_MULTIPLY, '*', '*'}, {VK_ADD, '+', '+'},       {VK_SUBTRACT, '-', '-'},
        {VK_DECIMAL, '.', '.'}, {VK_DIVIDE, '/', '/'},   {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PLUS, '=', '+'},
        {0xBA, ';', ':'},       {0xBC, ',', '<'},        {0xBE, '.', '>'},         {0xBF, '/', '?'},
        {0xC0, '`', '~'},       {0xDB, '[', '{'},        {0xDC, '\\', '|'},        {0xDD, ']', '}'},
        {0xDE, '\'', '"'},
    };
    for (const Pair& p : table) {
        if (p.vk == vk) {
            return static_cast<BYTE>(shift ? p.shifted : p.plain);
        }
    }
    return 0;
}

}  // namespace

}  // namespace emu::user

using namespace emu::user;

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last)
{
    MSG m{};
    Retrieve(m, hwnd, first, last, true, true);
    S().lastMessage = m;
    if (msg != nullptr) {
        *msg = m;
    }
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    MSG m{};
    State& s = S();
    // The end of the session's input is for GetMessage to report; a peek only sees what is there.
    bool ended = s.inputEnded;
    s.inputEnded = false;
    bool found = Retrieve(m, hwnd, first, last, (remove & PM_REMOVE) != 0, false);
    s.inputEnded = s.inputEnded || ended;
    if (!found) {
        return FALSE;
    }
    if (remove & PM_REMOVE) {
        s.lastMessage = m;
    }
    if (msg != nullptr) {
        *msg = m;
    }
    return TRUE;
}

BOOL WaitMessage()
{
    MSG m{};
    Retrieve(m, 0, 0, 0, false, true);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    BYTE c = CharOfKey(msg->wParam, shift, ctrl, caps);
    if (c == 0) {
        return FALSE;
    }
    UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The character is the next message the window reads.
    HWND target = msg->hwnd;
    Window* w = Find(target);
    TaskQueue& q = QueueOf(w != nullptr ? w->task : RunningTask());
    q.posted.push_front(Make(target, charMessage, c, msg->lParam));
    return TRUE;
}

LONG DispatchMessage(const MSG* msg)
{
    if (msg == nullptr || msg->hwnd == 0) {
        return 0;
    }
    Window* w = Find(msg->hwnd);
    if (w == nullptr) {
        return 0;
    }
    HWND hwnd = msg->hwnd;
    WindowRef self(w);
    LONG result = CallProc(w->proc, hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT && self) {
        // A window procedure that neither painted nor validated would be sent WM_PAINT forever;
        // take the update region as handled so the loop can go on.
        self->update.clear();
        self->erase = false;
        self->ncDirty = false;
        self->ncArea.clear();
        self->ncWhole = false;
    }
    return result;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (emu::kernel::Multitasking() && RunsOnOtherThread(*w)) {
        return SendToOtherTask(hwnd, message, wParam, lParam);
    }
    return CallProc(w->proc, hwnd, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == 0) {
        QueueOf(RunningTask()).posted.push_back(Make(0, message, wParam, lParam));
        return TRUE;
    }
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    QueueOf(w->task).posted.push_back(Make(hwnd, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int16_t exitCode)
{
    TaskQueue& q = QueueOf(RunningTask());
    q.quit = true;
    q.quitCode = exitCode;
}

DWORD GetMessagePos()
{
    const MSG& m = S().lastMessage;
    return static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
}

LONG GetMessageTime() { return static_cast<LONG>(S().lastMessage.time); }

DWORD GetTickCount() { return emu::display::Now(); }

// True while the window procedure answers a message that another task's thread sent.
BOOL InSendMessage() { return InInterTaskSend() ? TRUE : FALSE; }
