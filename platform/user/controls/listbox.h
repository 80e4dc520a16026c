// The "ListBox" system class: a list of text items with one selection.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win16.h"

namespace emu::user {

LRESULT ListBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The most items one list box holds: indexes travel as signed 16-bit numbers.
inline constexpr int kListBoxMaxItems = 0x7FFF;

// What a list box holds and shows, for tools that mirror the screen (the state dump).
struct ListBoxView {
    std::vector<std::string> items;
    int selection = -1;  // -1: none
    int top = 0;         // the first item shown
    int rows = 0;        // how many items the box shows whole
};
// Null when the window is no list box.
std::optional<ListBoxView> InspectListBox(HWND hwnd);

}  // namespace emu::user
