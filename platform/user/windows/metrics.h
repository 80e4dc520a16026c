// System metrics and colours inside USER, and the desktop window that follows the screen.
#pragma once

#include "platform/user/inspect.h"
#include "platform/win16.h"

namespace emu::user {

int ScreenWidth();
int ScreenHeight();
// A solid brush of a system colour, owned by USER.
HBRUSH SysColorBrush(int index);
// A class background: a system colour index plus one becomes that colour's brush.
HBRUSH BackgroundBrush(HBRUSH classBackground);

// The screen changed size: the desktop window follows it and repaints everything.
void ResizeDesktop();
// The desktop window's procedure: it paints the screen background.
LRESULT DesktopWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace emu::user
