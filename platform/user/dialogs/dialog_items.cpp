// The dialog item calls: finding a dialog's controls by id and reading and setting their text,
// numbers and check marks. Numbers are decimal: GetDlgItemInt takes blanks around the digits,
// a minus sign only when asked for a signed number, and refuses anything else, and anything out
// of the 16-bit range, with 0 and *translated = FALSE. Also what the controls share: a window's
// text and style, the notification to the parent, the redraw, the controls of the platform's own
// templates.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/user/dialogs/dialog_state.h"

namespace emu::user {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string WindowTextOf(HWND hwnd)
{
    int length = GetWindowTextLength(hwnd);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int got = GetWindowText(hwnd, text.data(), static_cast<int16_t>(length + 1));
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

DWORD WindowStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

void NotifyParent(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (parent != 0) {
        SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)), MAKELONG(control, code));
    }
}

void RedrawControl(HWND control) { InvalidateRect(control, nullptr, FALSE); }

res::DialogControl TemplateControl(const char* cls, const char* text, int16_t id, DWORD style, int16_t x, int16_t y,
                                   int16_t cx, int16_t cy)
{
    res::DialogControl c;
    c.className = cls;
    c.text = text;
    c.id = id;
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    return c;
}

// Reads a decimal number as GetDlgItemInt does; false when the text is none.
bool ParseDialogNumber(const std::string& text, bool isSigned, UINT& value)
{
    size_t i = 0;
    size_t end = text.size();
    while (i < end && IsBlank(text[i])) {
        ++i;
    }
    while (end > i && IsBlank(text[end - 1])) {
        --end;
    }
    bool negative = false;
    if (isSigned && i < end && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == end) {
        return false;
    }
    long total = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        total = total * 10 + (text[i] - '0');
        if (total > 65535) {
            return false;
        }
    }
    if (isSigned) {
        if (negative ? total > 32768 : total > 32767) {
            return false;
        }
        value = static_cast<UINT>(static_cast<int16_t>(negative ? -total : total));
    } else {
        value = static_cast<UINT>(total);
    }
    return true;
}

}  // namespace emu::user

using namespace emu::user;

HWND GetDlgItem(HWND dialog, int16_t id)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
        if (static_cast<int16_t>(GetWindowWord(child, GWW_ID)) == id) {
            return child;
        }
    }
    return 0;
}

int16_t GetDlgCtrlID(HWND hwnd) { return static_cast<int16_t>(GetWindowWord(hwnd, GWW_ID)); }

UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned)
{
    UINT value = 0;
    HWND item = GetDlgItem(dialog, id);
    bool ok = item != 0 && ParseDialogNumber(WindowTextOf(item), isSigned != 0, value);
    if (translated != nullptr) {
        *translated = ok ? TRUE : FALSE;
    }
    return ok ? value : 0;
}

void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned)
{
    char text[8];
    if (isSigned) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<int16_t>(value)));
    } else {
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    }
    SetDlgItemText(dialog, id, text);
}

void SetDlgItemText(HWND dialog, int16_t id, LPCSTR text)
{
    if (HWND item = GetDlgItem(dialog, id)) {
        SetWindowText(item, text != nullptr ? text : "");
    }
}

int16_t GetDlgItemText(HWND dialog, int16_t id, LPSTR buffer, int16_t size)
{
    HWND item = GetDlgItem(dialog, id);
    if (item == 0) {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    return GetWindowText(item, buffer, size);
}

void CheckDlgButton(HWND dialog, int16_t id, UINT check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0); }

UINT IsDlgButtonChecked(HWND dialog, int16_t id)
{
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item != 0 ? SendMessage(item, message, wParam, lParam) : 0;
}
