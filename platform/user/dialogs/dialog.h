// The dialog manager's inside: what the system controls (Button, Edit, Static), message boxes and
// the rest of USER share with it. Programs reach dialogs through DialogBox and its kin in
// platform/win16/user.h; nothing here is part of the Win16 API.
#pragma once

#include <string>

#include "platform/user/inspect.h"
#include "platform/user/resources/resource_set.h"
#include "platform/user/tools.h"
#include "platform/win16.h"

namespace emu::user {

// Registers the dialog class and the control classes "Button", "Edit", "Static", "ListBox" and
// "ScrollBar" as system classes. USER calls it once for each machine it starts; calling it again changes nothing.
void RegisterDialogClasses();

// Adds a control that the dialog's procedure made itself to the dialog's tab order.
void AddDialogControl(HWND dialog, HWND control);

// The window rectangle (screen coordinates) whose client area is `client` for this window's frame.
RECT WindowRectForClient(HWND hwnd, const RECT& client);

// Dialog base units: the system font's average character width and its height, in pixels.
struct BaseUnits {
    int cx = 8;
    int cy = 16;
};
BaseUnits DialogBaseUnits();

// Is this window a dialog made by the dialog manager?
bool IsDialogWindow(HWND hwnd);

// The controls tell the dialog manager when they receive the focus, so that the default push
// button's thick border follows the focus as it does on the platform.
void NoteControlFocus(HWND control);

// Moves the focus to a control as the dialog manager does for Tab and mnemonics: an edit control
// gets all its text selected.
void SetDialogFocus(HWND dialog, HWND control);

// Reads a decimal number as GetDlgItemInt does (blanks around it allowed, a minus sign only when
// signed, 16 bits); false when the text is no such number.
bool ParseDialogNumber(const std::string& text, bool isSigned, UINT& value);

// The text with its mnemonic prefix: the character after the first single '&', 0 when none.
char MnemonicOf(const std::string& text);

// A control's whole text and its style, read through GetWindowText and GetWindowLong as any
// window's would be.
std::string WindowTextOf(HWND hwnd);
DWORD WindowStyleOf(HWND hwnd);
// Tells a control's parent of an event: WM_COMMAND with the control's id, and the control and
// the notification code in lParam. Nothing when the control has no parent.
void NotifyParent(HWND control, WORD code);
// Repaints a control in turn with the rest of the screen, after its parent, whose background
// would otherwise wipe a control painted ahead of it.
void RedrawControl(HWND control);

}  // namespace emu::user
