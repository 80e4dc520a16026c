// Layout and drawing of popup menus, shared by the menu loop and the popup windows.
#pragma once

#include <vector>

#include "platform/user/menus/menubar.h"
#include "platform/user/windows/window.h"

namespace emu::user::menubar {

struct PopupLayout {
    gdi::Rect frame;             // the whole popup on the screen, border included
    std::vector<ItemBox> items;  // every entry, separators too, on the screen
    int checkColumn = 0;
    int labelWidth = 0;
};

// A popup of the menu with its top-left corner at the screen point (moved to stay on the screen).
PopupLayout LayoutPopup(HMENU menu, int x, int y);
// Draws it into a DC of the popup window (whose window rect is layout.frame); `hot` is the
// highlighted entry's index or -1.
void DrawPopup(HMENU menu, HDC dc, const PopupLayout& layout, int hot);

}  // namespace emu::user::menubar
