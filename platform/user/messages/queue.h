// The message queues of the tasks and the raw input that feeds them, inside USER.
#pragma once

#include <deque>

#include "platform/display/input.h"
#include "platform/user/tools.h"
#include "platform/win16.h"

namespace emu::user {

struct TaskQueue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    int16_t quitCode = 0;
};
TaskQueue& QueueOf(HINSTANCE task);
HINSTANCE RunningTask();
// Drops queued messages of a window that is being destroyed.
void PurgeMessages(HWND hwnd);

// The next raw input event, for the message queue and for modal loops that read input
// themselves (moving and sizing, menu tracking): injected events first, then the current input
// source. With `wait`, sleeps in the source; when nothing more can come the idle handler is asked.
// False when there is nothing (or, waiting, when the session's input has ended).
bool NextRawInput(display::InputEvent& event, bool wait);
// The same without telling the session observer: for the input thread, which only fetches an
// event and queues it again for the task that takes it.
bool TakeRawInput(display::InputEvent& event, bool wait);
bool InputEnded();

// The person closed the desktop window (session_end.cpp). The first time, every top-level window
// is asked to close as a program's Exit does it (WM_SYSCOMMAND SC_CLOSE, posted), those under a
// modal dialog or message box once it has gone, so that each task ends in its own orderly way;
// the second time, the session's input ends at once and every GetMessage returns WM_QUIT.
void HostAsksToEndSession();

// Exit code GetMessage hands out (in the WM_QUIT it returns) once the session's input has ended.
constexpr int16_t kInputEndedExitCode = emu::kInputEndedExitCode;

}  // namespace emu::user
