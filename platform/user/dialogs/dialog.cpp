// The dialog manager: dialogs made from templates, the modal loop of DialogBox, EndDialog and the
// default dialog procedure. A dialog window belongs to the dialog class, whose window procedure
// offers every message to the dialog's own procedure first (through its procedure instance, so
// that the program's data segment is current) and hands what that procedure leaves to DefDlgProc.
#include "platform/user/dialogs/dialog.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <unordered_map>

#include "platform/user/controls/button.h"
#include "platform/user/controls/edit.h"
#include "platform/user/controls/listbox.h"
#include "platform/user/controls/scrollbar.h"
#include "platform/user/controls/static.h"
#include "platform/user/dialogs/dialog_state.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {

// The template of a module by name (compared without regard to case) or number.
const res::DialogTemplate* FindDialogTemplate(HINSTANCE instance, LPCSTR name);

// The dialog manager's records, by dialog window.
struct DialogRecords {
    std::unordered_map<HWND, DialogRecord> byWindow;
};

namespace {

std::unordered_map<HWND, DialogRecord>& Dialogs() { return User().dialogs.get().byWindow; }

BOOL CallDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogRecord* record = FindDialog(dialog);
    if (record == nullptr || !record->procedureUsable) {
        return FALSE;
    }
    // A copy: the procedure may end and destroy the dialog, and its record with it.
    DialogProcedure procedure = record->procedure;
    if (procedure.instance != 0) {
        try {
            return CallProcInstance<BOOL, HWND, UINT, WPARAM, LPARAM>(procedure.instance, dialog, message, wParam,
                                                                      lParam);
        } catch (...) {
            // A procedure that faulted is not called again while its task is taken down.
            if (DialogRecord* again = FindDialog(dialog)) {
                again->procedureUsable = false;
            }
            throw;
        }
    }
    if (procedure.host) {
        return procedure.host(dialog, message, wParam, lParam);
    }
    return FALSE;
}

LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRef self(hwnd);
    BOOL handled = CallDialogProcedure(hwnd, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        return handled;  // the answer tells the dialog manager whether to set the focus
    }
    if (handled || !self) {
        return handled;
    }
    return DefDlgProc(hwnd, message, wParam, lParam);
}

bool IsChildOf(HWND dialog, HWND hwnd) { return hwnd != 0 && hwnd != dialog && IsChild(dialog, hwnd); }

void RestoreFocus(HWND dialog)
{
    DialogRecord* record = FindDialog(dialog);
    HWND target = record != nullptr ? record->focusSave : 0;
    if (target == 0 || !IsWindow(target) || !IsChildOf(dialog, target) || !IsWindowEnabled(target)) {
        target = GetNextDlgTabItem(dialog, 0, FALSE);
    }
    if (target != 0) {
        SetDialogFocus(dialog, target);
    } else {
        SetFocus(dialog);
    }
}

void SetButtonLook(HWND button, UINT type)
{
    if (ButtonType(static_cast<DWORD>(GetWindowLong(button, GWL_STYLE))) != type) {
        SendMessage(button, BM_SETSTYLE, static_cast<WPARAM>(type), MAKELONG(TRUE, 0));
    }
}

// The thick border goes to `chosen` and away from every other push button of the dialog.
void GiveDefaultLook(HWND dialog, HWND chosen)
{
    for (HWND control : DialogControls(dialog)) {
        auto code = static_cast<WORD>(SendMessage(control, WM_GETDLGCODE, 0, 0));
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            continue;
        }
        SetButtonLook(control, control == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    }
}

}  // namespace

RECT WindowRectForClient(HWND hwnd, const RECT& client)
{
    RECT window{}, inner{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &inner);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    int left = origin.x - window.left;
    int top = origin.y - window.top;
    int right = (window.right - window.left) - left - (inner.right - inner.left);
    int bottom = (window.bottom - window.top) - top - (inner.bottom - inner.top);
    return RECT{static_cast<int16_t>(client.left - left), static_cast<int16_t>(client.top - top),
                static_cast<int16_t>(client.right + right), static_cast<int16_t>(client.bottom + bottom)};
}

namespace {

std::string ControlText(const res::DialogControl& control)
{
    if (control.textId != 0) {
        std::string text = "#";  // appended, not concatenated: GCC 12 at -O3 warns falsely on the latter
        text += std::to_string(control.textId);
        return text;
    }
    return control.text;
}

bool SameClass(const std::string& a, const char* b)
{
    if (a.size() != std::char_traits<char>::length(b)) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

DialogRecord* FindDialog(HWND dialog)
{
    auto it = Dialogs().find(dialog);
    if (it == Dialogs().end()) {
        return nullptr;
    }
    if (!IsWindow(dialog)) {
        Dialogs().erase(it);  // its handle may come back as another window's
        return nullptr;
    }
    return &it->second;
}

std::vector<HWND> DialogControls(HWND dialog)
{
    std::vector<HWND> out;
    DialogRecord* record = FindDialog(dialog);
    if (record != nullptr) {
        for (HWND control : record->controls) {
            if (IsWindow(control) && GetParent(control) == dialog) {
                out.push_back(control);
            }
        }
    }
    // Children the dialog manager did not make, in the window list's order (oldest first, as
    // new children go below their siblings).
    for (HWND child = GetWindow(dialog, GW_CHILD); child != 0; child = GetWindow(child, GW_HWNDNEXT)) {
        if (std::find(out.begin(), out.end(), child) == out.end()) {
            out.push_back(child);
        }
    }
    return out;
}

bool IsDialogWindow(HWND hwnd) { return FindDialog(hwnd) != nullptr; }

void AddDialogControl(HWND dialog, HWND control)
{
    if (DialogRecord* record = FindDialog(dialog)) {
        record->controls.push_back(control);
    }
}

void RegisterDialogClasses()
{
    if (FindClass(kDialogClassName, 0) != nullptr) {
        return;
    }
    struct Entry {
        const char* name;
        WNDPROC proc;
        UINT style;
        HBRUSH background;
        LPCSTR cursor;
    };
    const Entry entries[] = {
        {kDialogClassName, DialogClassProc, CS_SAVEBITS, static_cast<HBRUSH>(COLOR_WINDOW + 1), IDC_ARROW},
        {"Button", ButtonWndProc, CS_DBLCLKS | CS_PARENTDC, 0, IDC_ARROW},
        {"Edit", EditWndProc, CS_DBLCLKS | CS_PARENTDC, 0, IDC_IBEAM},
        {"Static", StaticWndProc, CS_PARENTDC, 0, IDC_ARROW},
        {"ListBox", ListBoxWndProc, CS_DBLCLKS | CS_PARENTDC, 0, IDC_ARROW},
        {"ScrollBar", ScrollBarWndProc, CS_PARENTDC, 0, IDC_ARROW},
    };
    for (const Entry& e : entries) {
        WNDCLASS wc{};
        wc.style = e.style;
        wc.lpfnWndProc = e.proc;
        wc.hCursor = LoadCursor(0, e.cursor);
        wc.hbrBackground = e.background;
        wc.lpszClassName = e.name;
        RegisterSystemClass(wc);
    }
}

BaseUnits DialogBaseUnits()
{
    BaseUnits units;
    HDC dc = GetDC(0);
    if (dc == 0) {
        return units;
    }
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The average width of the letters, rounded, as the dialog manager has always measured it.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int width = LOWORD(GetTextExtent(dc, kLetters, 52));
    if (width > 0) {
        units.cx = (width / 26 + 1) / 2;
    } else if (tm.tmAveCharWidth > 0) {
        units.cx = tm.tmAveCharWidth;
    }
    if (tm.tmHeight > 0) {
        units.cy = tm.tmHeight;
    }
    if (old != 0) {
        SelectObject(dc, old);
    }
    ReleaseDC(0, dc);
    return units;
}

char MnemonicOf(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&') {
                return text[i + 1];
            }
            ++i;
        }
    }
    return 0;
}

void SetDialogFocus(HWND dialog, HWND control)
{
    if (control == 0 || !IsWindow(control)) {
        return;
    }
    auto code = static_cast<WORD>(SendMessage(control, WM_GETDLGCODE, 0, 0));
    SetFocus(control);
    if ((code & DLGC_HASSETSEL) && GetFocus() == control) {
        SendMessage(control, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
    }
    if (DialogRecord* record = FindDialog(dialog)) {
        record->focusSave = control;
    }
}

void NoteControlFocus(HWND control)
{
    HWND dialog = GetParent(control);
    DialogRecord* record = FindDialog(dialog);
    if (record == nullptr) {
        return;
    }
    record->focusSave = control;
    auto code = static_cast<WORD>(SendMessage(control, WM_GETDLGCODE, 0, 0));
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        GiveDefaultLook(dialog, control);
    } else {
        record = FindDialog(dialog);
        WORD id = record != nullptr ? record->defaultId : 0;
        GiveDefaultLook(dialog, id != 0 ? GetDlgItem(dialog, static_cast<int16_t>(id)) : 0);
    }
}

namespace {
HWND PopulateDialog(HWND hwnd, const res::DialogTemplate& dialog, HINSTANCE instance, const RECT& client, DWORD style,
                    LPARAM initParam);
}  // namespace

HWND CreateDialogFromTemplate(const res::DialogTemplate& dialog, HINSTANCE instance, HWND owner,
                              DialogProcedure procedure, LPARAM initParam)
{
    RegisterDialogClasses();
    BaseUnits units = DialogBaseUnits();
    auto toX = [&](int v) { return v * units.cx / 4; };
    auto toY = [&](int v) { return v * units.cy / 8; };

    // The template places the client area, relative to the owner's client area unless
    // DS_ABSALIGN asks for the screen.
    POINT origin{0, 0};
    if (owner != 0 && !(dialog.style & DS_ABSALIGN)) {
        ClientToScreen(owner, &origin);
    }
    int x = origin.x + toX(dialog.x);
    int y = origin.y + toY(dialog.y);
    RECT client{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + toX(dialog.cx)),
                static_cast<int16_t>(y + toY(dialog.cy))};

    DWORD style = dialog.style & ~WS_VISIBLE;
    if (!(style & WS_CHILD)) {
        style |= WS_POPUP;
    }
    DWORD exStyle = (dialog.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    LPCSTR className = dialog.className.empty() ? kDialogClassName : dialog.className.c_str();
    HWND hwnd = CreateWindowEx(exStyle, className, dialog.caption.c_str(), style, client.left, client.top,
                               static_cast<int16_t>(client.right - client.left),
                               static_cast<int16_t>(client.bottom - client.top), owner, 0, instance, 0);
    if (hwnd == 0) {
        return 0;
    }
    DialogRecord& record = Dialogs()[hwnd];
    record = DialogRecord{};
    record.procedure = std::move(procedure);
    record.owner = owner != 0 ? GetWindow(hwnd, GW_OWNER) : 0;
    try {
        return PopulateDialog(hwnd, dialog, instance, client, style, initParam);
    } catch (...) {
        // A fault in the dialog procedure: the half-made dialog goes, and the fault goes on to
        // the task's boundary.
        if (DialogRecord* again = FindDialog(hwnd)) {
            again->procedureUsable = false;
        }
        try {
            DestroyWindow(hwnd);
        } catch (...) {
        }
        throw;
    }
}

namespace {

// Places the dialog, makes its controls and sends WM_INITDIALOG; 0 when that fails.
HWND PopulateDialog(HWND hwnd, const res::DialogTemplate& dialog, HINSTANCE instance, const RECT& client, DWORD style,
                    LPARAM initParam)
{
    BaseUnits units = DialogBaseUnits();
    auto toX = [&](int v) { return v * units.cx / 4; };
    auto toY = [&](int v) { return v * units.cy / 8; };

    // The frame goes around the client area that the template asks for; the whole dialog is
    // kept on the screen.
    RECT frame = WindowRectForClient(hwnd, client);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    int left = std::clamp<int>(frame.left, 0, std::max(0, screenW - width));
    int top = std::clamp<int>(frame.top, 0, std::max(0, screenH - height));
    if (style & WS_CHILD) {
        POINT p{static_cast<int16_t>(left), static_cast<int16_t>(top)};
        ScreenToClient(GetParent(hwnd), &p);
        left = p.x;
        top = p.y;
    }
    MoveWindow(hwnd, static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(width),
               static_cast<int16_t>(height), FALSE);

    for (const res::DialogControl& control : dialog.controls) {
        std::string text = ControlText(control);
        DWORD controlStyle = control.style | WS_CHILD;
        HWND item = CreateWindowEx(0, control.className.c_str(), text.c_str(), controlStyle,
                                   static_cast<int16_t>(toX(control.x)), static_cast<int16_t>(toY(control.y)),
                                   static_cast<int16_t>(toX(control.cx)), static_cast<int16_t>(toY(control.cy)), hwnd,
                                   static_cast<HMENU>(control.id), instance, 0);
        if (item == 0) {
            DestroyWindow(hwnd);  // a dialog that lacks a control is no dialog
            return 0;
        }
        DialogRecord* again = FindDialog(hwnd);
        if (again == nullptr) {
            return 0;
        }
        again->controls.push_back(item);
        if (again->defaultId == 0 && SameClass(control.className, "Button") &&
            ButtonType(control.style) == BS_DEFPUSHBUTTON) {
            again->defaultId = static_cast<WORD>(control.id);
        }
    }

    HWND first = GetNextDlgTabItem(hwnd, 0, FALSE);
    if (DialogRecord* again = FindDialog(hwnd)) {
        again->focusSave = first;
    }
    WindowRef self(hwnd);
    LRESULT setFocus = SendMessage(hwnd, WM_INITDIALOG, first, initParam);
    if (!self) {
        return 0;
    }
    if (setFocus != 0 && first != 0) {
        SetDialogFocus(hwnd, first);
    } else if (HWND focus = GetFocus(); IsChildOf(hwnd, focus)) {
        if (DialogRecord* again = FindDialog(hwnd)) {
            again->focusSave = focus;  // the procedure chose the focus itself
        }
    }
    return self ? hwnd : 0;
}

}  // namespace

int16_t RunModalDialog(HWND dialog, HWND owner)
{
    DialogRecord* record = FindDialog(dialog);
    if (record == nullptr) {
        return -1;
    }
    HWND disabled = record->owner != 0 ? record->owner : (owner != 0 ? TopLevelOf(owner) : 0);
    bool ownerWasEnabled = disabled != 0 && IsWindowEnabled(disabled);

    // Whatever happens in the loop (a fault in the dialog procedure included), the owner is
    // enabled again and the dialog goes.
    struct Finish {
        WindowRef dialog;
        WindowRef owner;
        bool reenable;
        ~Finish()
        {
            try {
                if (DialogRecord* r = FindDialog(dialog.hwnd()); r != nullptr && std::uncaught_exceptions() > 0) {
                    r->procedureUsable = false;
                }
                if (reenable && owner) {
                    EnableWindow(owner.hwnd(), TRUE);
                }
                if (dialog) {
                    ShowWindow(dialog.hwnd(), SW_HIDE);
                    DestroyWindow(dialog.hwnd());
                }
                if (reenable && owner) {
                    SetActiveWindow(owner.hwnd());
                }
            } catch (...) {
                // Taking the dialog down must not fault again; the task is ending anyway.
            }
        }
    } finish{WindowRef(dialog), WindowRef(disabled), ownerWasEnabled};

    if (!record->ended) {
        if (ownerWasEnabled) {
            EnableWindow(disabled, FALSE);
        }
        ShowWindow(dialog, SW_SHOWNORMAL);
        if (finish.dialog) {
            SetActiveWindow(dialog);
            if (!IsChildOf(dialog, GetFocus())) {
                RestoreFocus(dialog);
            }
            UpdateWindow(dialog);
        }
    }
    MSG msg{};
    while (true) {
        record = FindDialog(dialog);
        if (record == nullptr) {
            return -1;  // destroyed without EndDialog
        }
        if (record->ended) {
            return record->result;
        }
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The quit message belongs to the program's own loop: leave it there, and let the
            // dialog end as if cancelled.
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            return 0;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

}  // namespace emu::user

using namespace emu::user;

int16_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc)
{
    const emu::res::DialogTemplate* dialog = FindDialogTemplate(instance, templateName);
    if (dialog == nullptr) {
        return -1;
    }
    HWND hwnd = CreateDialogFromTemplate(*dialog, instance, owner, DialogProcedure{dialogProc, {}});
    if (hwnd == 0) {
        return -1;
    }
    return RunModalDialog(hwnd, owner);
}

void EndDialog(HWND dialog, int16_t result)
{
    DialogRecord* record = FindDialog(dialog);
    if (record == nullptr) {
        return;
    }
    record->ended = true;
    record->result = result;
    // Wakes the modal loop should it be waiting for input.
    PostMessage(dialog, WM_NULL, 0, 0);
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return 0;
    case WM_CLOSE: {
        // Closing a dialog is choosing Cancel, unless Cancel is disabled.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel != 0 && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        PostMessage(dialog, WM_COMMAND, IDCANCEL, MAKELONG(cancel, BN_CLICKED));
        return 0;
    }
    case WM_SETFOCUS:
        RestoreFocus(dialog);
        return 0;
    case WM_ACTIVATE:
        if (wParam == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (DialogRecord* record = FindDialog(dialog); record != nullptr && IsChildOf(dialog, focus)) {
                record->focusSave = focus;
            }
        } else if (!IsIconic(dialog)) {
            RestoreFocus(dialog);
        }
        return 0;
    case WM_NEXTDLGCTL: {
        HWND target = 0;
        if (LOWORD(lParam) != 0) {
            target = static_cast<HWND>(wParam);
        } else {
            HWND focus = GetFocus();
            target = GetNextDlgTabItem(dialog, IsChildOf(dialog, focus) ? focus : 0, wParam != 0);
        }
        if (target != 0 && IsChildOf(dialog, target)) {
            SetDialogFocus(dialog, target);
        }
        return 0;
    }
    case DM_GETDEFID: {
        DialogRecord* record = FindDialog(dialog);
        if (record == nullptr || record->defaultId == 0) {
            return 0;
        }
        return MAKELONG(record->defaultId, DC_HASDEFID);
    }
    case DM_SETDEFID: {
        DialogRecord* record = FindDialog(dialog);
        if (record == nullptr) {
            return FALSE;
        }
        record->defaultId = wParam;
        // The thick border moves at once unless a push button has the focus (it keeps it).
        HWND focus = GetFocus();
        auto code = IsChildOf(dialog, focus) ? static_cast<WORD>(SendMessage(focus, WM_GETDLGCODE, 0, 0)) : 0;
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            GiveDefaultLook(dialog, wParam != 0 ? GetDlgItem(dialog, static_cast<int16_t>(wParam)) : 0);
        }
        return TRUE;
    }
    case WM_NCDESTROY: {
        LRESULT r = DefWindowProc(dialog, message, wParam, lParam);
        Dialogs().erase(dialog);
        return r;
    }
    default:
        break;
    }
    return DefWindowProc(dialog, message, wParam, lParam);
}
