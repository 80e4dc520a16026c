// The menu files' own helpers around the store of menu objects (not for other parts of USER).
#pragma once

#include "platform/user/menus/menu.h"

namespace emu::user {

// A new, empty menu object; 0 when the handles have run out.
HMENU NewMenuObject(bool popup);
// Destroys the menu and every popup it holds, at any depth. Unknown handles are ignored.
void DestroyMenuObject(HMENU menu);
// True when `target` is `from` or one of the popups under it.
bool MenuReaches(HMENU from, HMENU target);
void NoteMenuChange();

}  // namespace emu::user
