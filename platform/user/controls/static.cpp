// The "Static" class. Text statics break their text at words (SS_LEFT, SS_CENTER, SS_RIGHT) or
// keep it on one line (SS_LEFTNOWORDWRAP, SS_SIMPLE); '&' marks a mnemonic unless SS_NOPREFIX.
// An SS_ICON static shows the icon its text names, loaded from the instance that created it,
// and takes the icon's size. Statics never take the focus.
#include "platform/user/controls/static.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "platform/user/dialogs/dialog.h"
#include "platform/user/dialogs/dialog_draw.h"
#include "platform/user/user_state.h"

namespace emu::user {

// The icon each SS_ICON static shows.
struct StaticIcons {
    std::unordered_map<HWND, HICON> byWindow;
};

namespace {

std::unordered_map<HWND, HICON>& Icons() { return User().staticIcons.get().byWindow; }

UINT TypeOf(HWND hwnd) { return static_cast<UINT>(WindowStyleOf(hwnd) & 0x0F); }

// An icon static's text names its icon: a name, or "#n" for a number.
HICON LoadNamedIcon(HWND hwnd, const std::string& name)
{
    if (name.empty()) {
        return 0;
    }
    auto instance = static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE));
    if (name[0] == '#') {
        long id = std::strtol(name.c_str() + 1, nullptr, 10);
        if (id > 0 && id < 0x10000) {
            return LoadIcon(instance, MAKEINTRESOURCE(id));
        }
        return 0;
    }
    return LoadIcon(instance, name.c_str());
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
    UINT type = TypeOf(hwnd);
    switch (type) {
    case SS_ICON: {
        FillSysColor(dc, client, COLOR_WINDOW);
        auto it = Icons().find(hwnd);
        if (it != Icons().end() && it->second != 0) {
            DrawIcon(dc, 0, 0, it->second);
        }
        break;
    }
    case SS_BLACKRECT:
        FillSysColor(dc, client, COLOR_WINDOWFRAME);
        break;
    case SS_GRAYRECT:
        FillSysColor(dc, client, COLOR_BACKGROUND);
        break;
    case SS_WHITERECT:
        FillSysColor(dc, client, COLOR_WINDOW);
        break;
    default: {
        FillSysColor(dc, client, COLOR_WINDOW);
        bool wrap = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
        bool prefix = !(WindowStyleOf(hwnd) & SS_NOPREFIX);
        TextLayout layout = LayOutText(dc, WindowTextOf(hwnd), wrap ? client.right : 0, prefix);
        Align align = type == SS_CENTER ? Align::Center : type == SS_RIGHT ? Align::Right : Align::Left;
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        DrawTextLayout(dc, layout, 0, client.right, 0, align);
        break;
    }
    }
    EndPaint(hwnd, &ps);
}

}  // namespace

void SetStaticIcon(HWND hwnd, HICON icon)
{
    Icons()[hwnd] = icon;
    if (icon != 0) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        POINT origin{r.left, r.top};
        if (HWND parent = GetParent(hwnd)) {
            ScreenToClient(parent, &origin);
        }
        MoveWindow(hwnd, origin.x, origin.y, static_cast<int16_t>(GetSystemMetrics(SM_CXICON)),
                   static_cast<int16_t>(GetSystemMetrics(SM_CYICON)), TRUE);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        Icons().erase(hwnd);
        break;
    case WM_CREATE:
        if (TypeOf(hwnd) == SS_ICON) {
            SetStaticIcon(hwnd, LoadNamedIcon(hwnd, WindowTextOf(hwnd)));
        }
        return 0;
    case WM_NCDESTROY:
        Icons().erase(hwnd);
        break;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        return HTTRANSPARENT;  // clicks go to what lies below
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        if (TypeOf(hwnd) == SS_ICON) {
            SetStaticIcon(hwnd, LoadNamedIcon(hwnd, WindowTextOf(hwnd)));
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace emu::user
