// What a script's commands act on, found as a person finds it: the programs' main windows, the
// menu bar in use, menu entries and dialog controls by the text a person reads. The runner acts
// through these; the recorder writes a readable command only when these find its target again.
#pragma once

#include <string>
#include <vector>

#include "platform/win16.h"

namespace emu::script {

// A menu entry's or control's text as a person reads it: no '&', no shortcut after a tab.
std::string Label(const std::string& text);
// The text reads as `wanted`: the same, or the same without regard to case.
bool SameLabel(const std::string& text, const std::string& wanted);
std::string WindowText(HWND hwnd);

// The programs' main windows: the shown top-level windows of running instances that nobody owns,
// one for each instance, in z-order.
std::vector<HWND> MainWindows();
// The program's main window: that of the instance a person works with (the active window's, or
// the one this thread runs), else the topmost.
HWND MainWindow();
// The window whose menu bar a person would use: the active window if it has one, else the
// program's main window.
HWND MenuWindow();

// The first entry of `menu` (separators left out) that reads as `label`; -1 when none does.
int FindMenuEntry(HMENU menu, const std::string& label);

bool IsDialog(HWND hwnd);
// Every visible control of a window and of its descendants, in the order `button` looks.
void CollectControls(HWND parent, std::vector<HWND>& out);
// The first of them that reads as `label`; 0 when none does.
HWND FindControl(HWND dialog, const std::string& label);

}  // namespace emu::script
