// The dialog keyboard interface: IsDialogMessage and the walks over a dialog's controls.
// Tab and Shift+Tab go from tab stop to tab stop, the arrow keys within a group (a group starts
// at a control with WS_GROUP), Enter chooses the push button with the focus or else the default
// button (IDOK when there is none), Esc chooses IDCANCEL, and a mnemonic (Alt+letter, or the
// letter alone when the focused control takes no characters) moves to or clicks its control.
// A control keeps the keys it asks for with WM_GETDLGCODE.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/user/controls/button.h"
#include "platform/user/dialogs/dialog_state.h"
#include "platform/user/messages/session_observer.h"

namespace emu::user {
namespace {

bool CanTakeFocus(HWND hwnd) { return IsWindowVisible(hwnd) && IsWindowEnabled(hwnd); }

WORD DialogCode(HWND hwnd) { return static_cast<WORD>(SendMessage(hwnd, WM_GETDLGCODE, 0, 0)); }

// The control of the dialog that holds `hwnd` (itself, or the child of the dialog it is in).
HWND ControlOf(HWND dialog, HWND hwnd)
{
    while (hwnd != 0 && GetParent(hwnd) != dialog) {
        hwnd = GetParent(hwnd);
    }
    return hwnd;
}

void Command(HWND dialog, int16_t id, HWND control)
{
    if (SessionObserver* observer = Observer(); observer != nullptr && control != 0) {
        observer->ButtonPressed(control);
    }
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(control, BN_CLICKED));
}

void Enter(HWND dialog, HWND focus)
{
    if (focus != 0) {
        WORD code = DialogCode(focus);
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            if (IsWindowEnabled(focus)) {
                Command(dialog, static_cast<int16_t>(GetDlgCtrlID(focus)), focus);
            }
            return;
        }
    }
    auto defId = static_cast<DWORD>(SendMessage(dialog, DM_GETDEFID, 0, 0));
    if (HIWORD(defId) == DC_HASDEFID) {
        auto id = static_cast<int16_t>(LOWORD(defId));
        HWND button = GetDlgItem(dialog, id);
        if (button == 0 || IsWindowEnabled(button)) {
            Command(dialog, id, button);
        } else {
            MessageBeep(0);
        }
        return;
    }
    Command(dialog, IDOK, GetDlgItem(dialog, IDOK));
}

void Escape(HWND dialog)
{
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel != 0 && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
        return;
    }
    Command(dialog, IDCANCEL, cancel);
}

// A mnemonic chosen: a label passes the focus on to the next control that can take it; a push
// button is clicked; other buttons get the focus and are clicked.
bool Mnemonic(HWND dialog, HWND focus, BYTE ch)
{
    std::vector<HWND> controls = DialogControls(dialog);
    if (controls.empty()) {
        return false;
    }
    auto start = std::find(controls.begin(), controls.end(), focus);
    size_t first = start == controls.end() ? 0 : static_cast<size_t>(start - controls.begin()) + 1;
    int wanted = std::toupper(ch);
    for (size_t n = 0; n < controls.size(); ++n) {
        HWND control = controls[(first + n) % controls.size()];
        WORD code = DialogCode(control);
        if (code & DLGC_HASSETSEL) {
            continue;  // an edit's text is what the user typed, not a label
        }
        if ((code & DLGC_STATIC) && (WindowStyleOf(control) & SS_NOPREFIX)) {
            continue;  // a label that shows its '&' as it is
        }
        char mark = MnemonicOf(WindowTextOf(control));
        if (mark == 0 || std::toupper(static_cast<unsigned char>(mark)) != wanted || !IsWindowVisible(control)) {
            continue;
        }
        if (code & DLGC_STATIC) {
            // A label (or a group box): the first control after it that can take the focus.
            auto at = std::find(controls.begin(), controls.end(), control);
            for (auto it = at + 1; it != controls.end(); ++it) {
                WORD next = DialogCode(*it);
                if (!(next & DLGC_STATIC) && CanTakeFocus(*it)) {
                    SetDialogFocus(dialog, *it);
                    break;
                }
            }
            return true;
        }
        if (!IsWindowEnabled(control)) {
            return true;
        }
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            ClickButton(control);
        } else {
            SetDialogFocus(dialog, control);
            if (code & DLGC_BUTTON) {
                ClickButton(control);
            }
        }
        return true;
    }
    return false;
}

}  // namespace

}  // namespace emu::user

using namespace emu::user;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls = DialogControls(dialog);
    if (controls.empty()) {
        return 0;
    }
    auto at = std::find(controls.begin(), controls.end(), control);
    const auto count = static_cast<ptrdiff_t>(controls.size());
    ptrdiff_t index = at == controls.end() ? (previous ? 0 : count - 1) : at - controls.begin();
    for (ptrdiff_t n = 1; n <= count; ++n) {
        ptrdiff_t i = ((index + (previous ? -n : n)) % count + count) % count;
        HWND candidate = controls[static_cast<size_t>(i)];
        if ((WindowStyleOf(candidate) & WS_TABSTOP) && CanTakeFocus(candidate)) {
            return candidate;
        }
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls = DialogControls(dialog);
    auto at = std::find(controls.begin(), controls.end(), control);
    if (at == controls.end()) {
        return 0;
    }
    // The group: back to the control that starts it, forward to the one before the next start.
    auto begin = at;
    while (begin != controls.begin() && !(WindowStyleOf(*begin) & WS_GROUP)) {
        --begin;
    }
    auto end = at + 1;
    while (end != controls.end() && !(WindowStyleOf(*end) & WS_GROUP)) {
        ++end;
    }
    const auto count = end - begin;
    const auto index = at - begin;
    for (ptrdiff_t n = 1; n <= count; ++n) {
        ptrdiff_t i = ((index + (previous ? -n : n)) % count + count) % count;
        HWND candidate = *(begin + i);
        if (CanTakeFocus(candidate)) {
            return candidate;
        }
    }
    return control;
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg)
{
    if (msg == nullptr || dialog == 0 || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) {
        return FALSE;
    }
    HWND focus = GetFocus();
    HWND control = (focus != 0 && IsChild(dialog, focus)) ? ControlOf(dialog, focus) : 0;
    WORD code = msg->hwnd != dialog ? DialogCode(msg->hwnd) : 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;

    switch (msg->message) {
    case WM_KEYDOWN:
        if (code & DLGC_WANTALLKEYS) {
            break;
        }
        switch (msg->wParam) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) {
                break;
            }
            if (HWND next = GetNextDlgTabItem(dialog, control, shift); next != 0) {
                SetDialogFocus(dialog, next);
            }
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS) {
                break;
            }
            if (control == 0) {
                return TRUE;
            }
            bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            // Labels cannot take the focus: the arrows pass over them.
            HWND next = GetNextDlgGroupItem(dialog, control, back);
            while (next != 0 && next != control && (DialogCode(next) & DLGC_STATIC) &&
                   !(DialogCode(next) & DLGC_BUTTON)) {
                next = GetNextDlgGroupItem(dialog, next, back);
            }
            if (next != 0 && next != control) {
                WORD nextCode = DialogCode(next);
                SetDialogFocus(dialog, next);
                if ((nextCode & DLGC_RADIOBUTTON) && GetFocus() == next) {
                    ClickButton(next);  // moving among radio buttons chooses
                }
            }
            return TRUE;
        }
        case VK_RETURN:
            Enter(dialog, control);
            return TRUE;
        case VK_ESCAPE:
            Escape(dialog);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_CHAR:
        // The characters of the keys above are not text for the controls.
        if (!(code & DLGC_WANTALLKEYS) &&
            ((msg->wParam == '\t' && !(code & DLGC_WANTTAB)) || msg->wParam == '\r' || msg->wParam == 0x1B)) {
            return TRUE;
        }
        if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) && msg->wParam > ' ' &&
            Mnemonic(dialog, control, static_cast<BYTE>(msg->wParam))) {
            return TRUE;
        }
        break;
    case WM_SYSCHAR:
        if (Mnemonic(dialog, control, static_cast<BYTE>(msg->wParam))) {
            return TRUE;
        }
        break;
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
