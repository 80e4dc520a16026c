// The dialog manager's record of each dialog it made. Shared by the files of the dialog manager
// (dialog.cpp, dialog_keys.cpp, dialog_items.cpp) only.
#pragma once

#include <vector>

#include "platform/user/dialogs/dialog.h"

namespace emu::user {

struct DialogRecord {
    DialogProcedure procedure;
    bool procedureUsable = true;  // false once a call through it has faulted
    std::vector<HWND> controls;   // in template order, which is the tab order
    HWND owner = 0;               // the top-level window that the dialog disables while it runs
    HWND focusSave = 0;           // the control that gets the focus back on activation
    WORD defaultId = 0;           // DM_GETDEFID; 0 when none
    bool ended = false;           // EndDialog was called
    int16_t result = 0;
};

// Null when the window is no dialog of the dialog manager.
DialogRecord* FindDialog(HWND dialog);

// The dialog's controls in tab order: the template's first, then any the program added.
std::vector<HWND> DialogControls(HWND dialog);

}  // namespace emu::user
