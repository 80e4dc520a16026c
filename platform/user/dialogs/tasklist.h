// The Task List of Windows 3.1: Ctrl+Esc, or "Switch To..." in a system menu (SC_TASKLIST).
#pragma once

#include <vector>

#include "platform/win16.h"

namespace emu::user {

// The windows the Task List names: the desktop's visible windows that no other window owns and
// that have a title, topmost first (the instances' main windows, the heap walker's).
std::vector<HWND> TaskListWindows();

// Shows the Task List as a modal dialog and carries out what is chosen in it once it is gone.
// Nothing happens while a Task List is open already or a menu is being chosen from.
void RunTaskList();

// Makes Ctrl+Esc ask the active window for the Task List (done when USER starts).
void InstallTaskListKey();

}  // namespace emu::user
