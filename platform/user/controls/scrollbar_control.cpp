// The "ScrollBar" class: a bar that fills the control (SBS_VERT or SBS_HORZ), its range empty
// until SetScrollRange gives one. It tells its parent with WM_VSCROLL or WM_HSCROLL and its own
// handle in the high word of lParam. With the focus (a WS_TABSTOP control in a dialog) the arrow
// keys scroll a line, PgUp and PgDn a page, Home and End to either end, each followed by
// SB_ENDSCROLL when the key goes up.
#include <unordered_map>

#include "platform/user/controls/scrollbar.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/window.h"

namespace emu::user {

// The record of each scroll bar control (made in WM_NCCREATE, dropped in WM_NCDESTROY).
struct ScrollBarRecords {
    std::unordered_map<HWND, ScrollBarState> byWindow;
};

namespace {

std::unordered_map<HWND, ScrollBarState>& States() { return User().scrollBars.get().byWindow; }

// The code a key sends, -1 for keys the bar does not take.
int CodeOfKey(WPARAM key)
{
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT:
        return SB_LINEDOWN;
    case VK_PRIOR:
        return SB_PAGEUP;
    case VK_NEXT:
        return SB_PAGEDOWN;
    case VK_HOME:
        return SB_TOP;
    case VK_END:
        return SB_BOTTOM;
    default:
        return -1;
    }
}

void Tell(HWND hwnd, int code)
{
    HWND parent = GetParent(hwnd);
    if (parent != 0) {
        UINT message = (WindowStyleOf(hwnd) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        SendMessage(parent, message, static_cast<WPARAM>(code), MAKELONG(GetScrollPos(hwnd, SB_CTL), hwnd));
    }
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == 0) {
        return;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    const DWORD style = WindowStyleOf(hwnd);
    if (style & SBS_SIZEBOX) {
        FillRect(dc, &client, SysColorBrush(COLOR_SCROLLBAR));
    } else if (ScrollBarState* st = ControlState(hwnd)) {
        DrawBar(dc, MeasureBar(gdi::FromRECT(client), (style & SBS_VERT) != 0, *st, -1), ScrollPart::None,
                IsWindowEnabled(hwnd));
    }
    EndPaint(hwnd, &ps);
}

}  // namespace

bool IsScrollBarControl(HWND hwnd) { return States().count(hwnd) != 0; }

ScrollBarState* ControlState(HWND hwnd)
{
    auto it = States().find(hwnd);
    return it == States().end() ? nullptr : &it->second;
}

LRESULT ScrollBarWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        States()[hwnd] = ScrollBarState{0, 0, 0};
        break;
    case WM_NCDESTROY:
        States().erase(hwnd);
        break;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_ENABLE:
        RedrawControl(hwnd);
        return 0;
    case WM_SETFOCUS:
        NoteControlFocus(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (WindowStyleOf(hwnd) & SBS_SIZEBOX) {
            return 0;
        }
        if ((WindowStyleOf(hwnd) & WS_TABSTOP) && GetFocus() != hwnd) {
            SetFocus(hwnd);
        }
        POINT at{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        ClientToScreen(hwnd, &at);
        TrackScrollBar(hwnd, SB_CTL, at);
        return 0;
    }
    case WM_KEYDOWN:
        if (int code = CodeOfKey(wParam); code >= 0) {
            Tell(hwnd, code);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (CodeOfKey(wParam) >= 0) {
            Tell(hwnd, SB_ENDSCROLL);
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace emu::user
