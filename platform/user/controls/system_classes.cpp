// The system's window classes, registered each time the window system starts (once a machine):
// the MDI client and its icon titles, dialogs and their controls, menu popups (with the menu
// bar's drawing and tracking); and the Task List's key.
#include "platform/user/dialogs/dialog.h"
#include "platform/user/dialogs/tasklist.h"
#include "platform/user/mdi/mdi.h"
#include "platform/user/menus/menubar.h"
#include "platform/user/windows/window.h"

namespace emu::user {

void RegisterSystemClasses()
{
    mdi::RegisterClasses();
    RegisterDialogClasses();
    menubar::Install();  // the menu bar's hooks and the popup class
    InstallTaskListKey();
}

}  // namespace emu::user
