// Messages between tasks that run on host threads of their own, and the waits of a task's
// message loop while others run. Until a second task thread starts, none of this is used: the
// single task's calls stay direct.
#pragma once

#include "platform/user/windows/window.h"

namespace emu::user {

// As USER's state is made: the kernel's scheduler asks USER whether a seat has messages to serve
// and waits for input through it, and USER lets go of a task as it ends.
void InstallTaskSwitching();

// True when the window's task runs on another host thread than the caller's: a message sent to
// it must be answered there.
bool RunsOnOtherThread(const Window& w);
// SendMessage to a window of another task: the receiving task runs the window procedure on its
// own thread while the sender waits, answering what is sent to it meanwhile. 0 when the window or
// its task goes before it answers.
LRESULT SendToOtherTask(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// True while the current task runs a window procedure for a message another task sent.
bool InInterTaskSend();

// Raw input is taken in the order it came: a task takes the next event only while no other task
// has input queued that it has not read yet (that task may want the events after it raw, as
// moving and menu tracking do) and no other task's modal loop waits for raw input. Always true
// while a single thread runs.
bool MayTakeRawInput(HTASK task);

// GetMessage and WaitMessage with nothing for the task: the other tasks run (or the system waits
// for input) until something matching the filter is there for it, input waits to be taken, or
// the session's input has ended.
void WaitForMessages(HTASK task, HWND filter, UINT first, UINT last);
// A thread other than the input thread wants raw input: it sleeps until the input thread has
// queued some (or the session's input has ended).
void WaitForRawInput();

}  // namespace emu::user
