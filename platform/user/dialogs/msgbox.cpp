// MessageBox: a modal dialog that the system lays out itself. The icon (when the style asks for
// one) stands at the left, the text to its right, broken at line breaks and at words when it would
// grow wider than most of the screen; the buttons sit in a row below, centred; the box is sized
// to its contents and centred on the screen. Enter chooses the default button, Esc chooses Cancel
// (or OK when OK is the only button), Space the button with the focus.
#include "platform/user/dialogs/msgbox.h"

#include <unistd.h>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/display/framebuffer.h"
#include "platform/user/controls/static.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/dialogs/dialog_draw.h"
#include "platform/user/messages/session_observer.h"

namespace emu::user {
namespace {

// Turns a style word into a modal box and returns the id of the button that ended it. MessageBox
// picks the buttons, icon and default, and LayOut measures everything before a window exists.
// MessageBoxProc then creates the controls from those rectangles on WM_INITDIALOG and ends the
// dialog on WM_COMMAND. All of them work on one MessageBoxRun, which must be complete before the
// dialog is created. The fault reporter installed here shows its message through the same path, or
// on stderr when there is no screen.
struct ButtonChoice {
    const char* text;
    int16_t id;
};

// The list runs from left to right, and MessageBox counts the default button by its index here. It
// is never empty, as an unknown value gives a lone OK; MessageBox relies on that when it takes
// size() - 1.
std::vector<ButtonChoice> ButtonsFor(UINT style)
{
    switch (style & 0x000F) {
    case MB_OKCANCEL:
        return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO:
        return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_RETRYCANCEL:
        return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    default:
        return {{"OK", IDOK}};
    }
}

LPCSTR IconFor(UINT style)
{
    switch (style & 0x00F0) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        // Null means no icon was asked for; MessageBox then loads none and the text moves to the
        // left margin.
        return nullptr;
    }
}

// Where everything goes, in the box's client coordinates.
struct Layout {
    RECT icon{};
    RECT text{};
    // In the order of the ButtonChoice list; MessageBoxProc pairs the two by index.
    std::vector<RECT> buttons;
    int clientWidth = 0;
    int clientHeight = 0;
};

// Stacks margin, content, margin, button row and margin. With base units of 8 by 16, a 32-pixel
// icon and one 200 by 16 text line, the margins are 16 and 12, the text starts at x 64 and y 20,
// and the button row at y 56. Two buttons 72 wide make a row of 160, which in a client width of
// 280 starts at x 60; the client height is 94.
Layout LayOut(const std::string& text, const std::string& caption, const std::vector<ButtonChoice>& buttons,
              bool hasIcon)
{
    Layout out;
    BaseUnits units = DialogBaseUnits();
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    int iconW = hasIcon ? GetSystemMetrics(SM_CXICON) : 0;
    int iconH = hasIcon ? GetSystemMetrics(SM_CYICON) : 0;
    int marginX = units.cx * 2;
    int marginY = units.cy * 3 / 4;

    HDC dc = GetDC(0);
    HGDIOBJ old = dc != 0 ? SelectObject(dc, GetStockObject(SYSTEM_FONT)) : 0;
    // On a 640-pixel screen with a 32-pixel icon this is 400 - 32 - 48 = 320. The lower bound of
    // 16 average characters keeps lines readable on a narrow screen.
    int wrap = std::max(units.cx * 16, screenW * 5 / 8 - iconW - 3 * marginX);
    // The message is measured with its '&' characters shown, to match the SS_NOPREFIX label that
    // displays it. The button labels below are measured with the prefix removed.
    TextLayout lines = dc != 0 ? LayOutText(dc, text, wrap, false) : TextLayout{};
    int labelWidth = 0;
    for (const ButtonChoice& b : buttons) {
        if (dc != 0) {
            labelWidth = std::max(labelWidth, LayOutText(dc, b.text, 0, true).width);
        }
    }
    int captionWidth = 0;
    if (dc != 0 && !caption.empty()) {
        captionWidth =
            LOWORD(GetTextExtent(dc, caption.data(), static_cast<int16_t>(std::min<size_t>(caption.size(), 0x7FFF))));
    }
    if (dc != 0) {
        // The stock font must be out of the DC before the DC is released.
        if (old != 0) {
            SelectObject(dc, old);
        }
        ReleaseDC(0, dc);
    }

    // A single word can exceed the wrap width, so the screen bounds it here. The inner max keeps
    // the upper limit from falling below the lower one, which std::clamp requires. Without a DC
    // the layout is empty, and the text area becomes 1 pixel wide and one base unit high.
    int textW = std::clamp(lines.width, 1, std::max(1, screenW - iconW - 3 * marginX));
    // A text taller than the screen shows what fits; the box never grows past the screen.
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    int textH = std::clamp(lines.height(), units.cy, std::max(units.cy, screenH - 6 * units.cy));
    int top = marginY;
    // The taller of icon and text sets the height, and the other is centred against it.
    int contentH = std::max(textH, iconH);
    int textLeft = marginX + (hasIcon ? iconW + marginX : 0);
    out.icon = MakeRect(marginX, top + (contentH - iconH) / 2, marginX + iconW, top + (contentH - iconH) / 2 + iconH);
    int textTop = top + (contentH - textH) / 2;
    out.text = MakeRect(textLeft, textTop, textLeft + textW, textTop + textH);

    int buttonW = std::max(units.cx * 8, labelWidth + units.cx * 3);
    int buttonH = units.cy * 3 / 2 + 2;
    int gap = units.cx * 2;
    int rowW = static_cast<int>(buttons.size()) * buttonW + (static_cast<int>(buttons.size()) - 1) * gap;
    int sysBox = GetSystemMetrics(SM_CYCAPTION);
    // The widest of three needs wins: the text with its margins, the button row with its margins,
    // and the caption with room for two boxes as wide as the caption is high.
    out.clientWidth =
        std::max({textLeft + textW + marginX, rowW + 2 * marginX, captionWidth + 2 * sysBox + units.cx * 2});
    int rowTop = top + contentH + marginY;
    int rowLeft = (out.clientWidth - rowW) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        int left = rowLeft + static_cast<int>(i) * (buttonW + gap);
        out.buttons.push_back(MakeRect(left, rowTop, left + buttonW, rowTop + buttonH));
    }
    out.clientHeight = rowTop + buttonH + marginY;
    return out;
}

// The state of one box, held by a shared pointer that both MessageBox and the dialog's procedure
// keep, so it lives as long as either needs it.
struct MessageBoxRun {
    std::string text;
    std::vector<ButtonChoice> buttons;
    HICON icon = 0;
    Layout layout;
    int16_t defaultId = IDOK;
    bool hasCancel = false;
};

// The template carries no controls, so each one joins the tab order through AddDialogControl, in
// the order of the calls. Returns 0 when the window could not be created.
HWND MakeChild(HWND dialog, LPCSTR cls, LPCSTR text, DWORD style, const RECT& r, int16_t id)
{
    HWND child =
        CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, static_cast<int16_t>(r.right - r.left),
                     static_cast<int16_t>(r.bottom - r.top), dialog, static_cast<HMENU>(id), 0, 0);
    if (child != 0) {
        AddDialogControl(dialog, child);
    }
    return child;
}

BOOL MessageBoxProc(MessageBoxRun& run, HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        if (run.icon != 0) {
            HWND icon = MakeChild(dialog, "Static", "", SS_ICON, run.layout.icon, -1);
            SetStaticIcon(icon, run.icon);
        }
        MakeChild(dialog, "Static", run.text.c_str(), SS_LEFT | SS_NOPREFIX, run.layout.text, -1);
        HWND focus = 0;
        for (size_t i = 0; i < run.buttons.size(); ++i) {
            const ButtonChoice& b = run.buttons[i];
            DWORD kind = b.id == run.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            // Only the first button starts a group. The arrow keys therefore walk among the
            // buttons and do not reach back to the icon and the text, which come earlier in the
            // order.
            DWORD group = i == 0 ? WS_GROUP : 0;
            HWND button = MakeChild(dialog, "Button", b.text, kind | WS_TABSTOP | group, run.layout.buttons[i], b.id);
            if (b.id == run.defaultId) {
                focus = button;
            }
        }
        // Enter asks for this id through DM_GETDEFID when the focus is not on a push button.
        SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(run.defaultId), 0);
        if (focus != 0) {
            SetDialogFocus(dialog, focus);
        }
        return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
        auto id = static_cast<int16_t>(wParam);
        // Esc sends IDCANCEL even when the box has no such button. A Yes/No box swallows it and
        // stays open; a lone OK answers with its own id.
        if (id == IDCANCEL && !run.hasCancel) {
            // Esc or Close: only a lone OK button stands for them.
            if (run.buttons.size() == 1) {
                // The keyboard code reports a press only when the control exists, and here there
                // was no Cancel control, so the OK button is reported instead.
                if (SessionObserver* observer = Observer()) {
                    observer->ButtonPressed(GetDlgItem(dialog, run.buttons.front().id));
                }
                EndDialog(dialog, run.buttons.front().id);
            }
            return TRUE;
        }
        // Only the id of one of the box's own buttons ends it; any other command is taken and
        // ignored.
        for (const ButtonChoice& b : run.buttons) {
            if (b.id == id) {
                EndDialog(dialog, id);
                return TRUE;
            }
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The name of the faulting task's module, as the task list knows it.
std::string FaultingModule(const FaultRecord& fault)
{
    for (const TaskInfo& task : Tasks()) {
        if (task.task == fault.task && !task.module.empty()) {
            return task.module;
        }
    }
    // Used when the task is not listed or has no module name. "TASK 01A7" needs 10 bytes with its
    // terminator.
    char name[16];
    std::snprintf(name, sizeof name, "TASK %04X", fault.task);
    return name;
}

}  // namespace

// The offset is shown as its low 16 bits, so 0x00012345 prints as 2345. A module name too long for
// the buffer cuts the end of the message short.
std::string ApplicationErrorText(const std::string& module, WORD selector, DWORD offset)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s caused a General Protection Fault in\nmodule %s at %04X:%04X.", module.c_str(),
                  module.c_str(), selector, static_cast<unsigned>(offset & 0xFFFF));
    return text;
}

void InstallApplicationErrorBox()
{
    SetFaultReporter([](const FaultRecord& fault) {
        std::string text = ApplicationErrorText(FaultingModule(fault), fault.selector, fault.offset);
        // A message box needs a screen to be seen and answered, so without one the text goes to
        // stderr.
        if (!display::HasScreen()) {
            std::fprintf(stderr, "Application Error: %s\n", text.c_str());
            return;
        }
        MessageBox(0, text.c_str(), "Application Error", MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
    });
}

}  // namespace emu::user

using namespace emu::user;

void MessageBeep(UINT type)
{
    // The machine has no speaker of its own: the terminal that started it rings its bell.
    (void)type;
    // The bell character is written only to a terminal, which keeps it out of a redirected log.
    if (isatty(STDERR_FILENO)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    RegisterDialogClasses();
    auto run = std::make_shared<MessageBoxRun>();
    run->text = text != nullptr ? text : "";
    std::string title = caption != nullptr ? caption : "Error";
    run->buttons = ButtonsFor(style);
    // A style of 0x0100 selects index 1, the second button. An index past the end falls back to
    // the last one: 0x0200 with OK and Cancel selects Cancel.
    size_t defaultIndex = std::min<size_t>((style >> 8) & 0x0F, run->buttons.size() - 1);
    run->defaultId = run->buttons[defaultIndex].id;
    for (const ButtonChoice& b : run->buttons) {
        run->hasCancel = run->hasCancel || b.id == IDCANCEL;
    }
    if (LPCSTR iconName = IconFor(style)) {
        run->icon = LoadIcon(0, iconName);
    }
    // Whether there is an icon is judged by the loaded handle, the same test MessageBoxProc makes,
    // so no room is kept for an icon that failed to load.
    run->layout = LayOut(run->text, title, run->buttons, run->icon != 0);

    emu::res::DialogTemplate box;
    box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN;
    box.caption = title;
    box.cx = 100;  // any size with room for the frame; the box is sized to its contents below
    box.cy = 50;
    DialogProcedure procedure;
    procedure.host = [run](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        return MessageBoxProc(*run, dialog, message, wParam, lParam);
    };
    HWND dialog = CreateDialogFromTemplate(box, 0, owner, procedure);
    if (dialog == 0) {
        // No button has the id 0, so callers can tell this failure from an answer.
        return 0;
    }
    // Centred on the screen, the frame around the client area the contents need.
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    int screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT client = MakeRect(0, 0, run->layout.clientWidth, run->layout.clientHeight);
    // MoveWindow takes the outer size, so the frame is added to the client area first. A frame of
    // 288 by 120 on a 640 by 480 screen goes to (176, 180); one larger than the screen starts at
    // 0, which keeps its top left corner in view.
    RECT frame = WindowRectForClient(dialog, client);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    MoveWindow(dialog, static_cast<int16_t>(std::max(0, (screenW - width) / 2)),
               static_cast<int16_t>(std::max(0, (screenH - height) / 2)), static_cast<int16_t>(width),
               static_cast<int16_t>(height), FALSE);
    MessageBeep(style & 0x00F0);
    // The result is the id that MessageBoxProc gave to EndDialog.
    return RunModalDialog(dialog, owner);
}
