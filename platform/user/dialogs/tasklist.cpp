// The Task List, as Windows 3.1 shows it for Ctrl+Esc and for "Switch To..." in a system menu:
// the desktop's windows by title, and Switch To, End Task, Cancel, Cascade, Tile and Arrange
// Icons acting on them. It runs as a modal dialog of the task whose window asked for it, owned by
// nobody, and goes away when another window takes the activation, as the original does.
#include "platform/user/dialogs/tasklist.h"

#include <algorithm>
#include <memory>

#include "platform/user/dialogs/dialog.h"
#include "platform/user/menus/menubar.h"
#include "platform/user/messages/input.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/arrange.h"
#include "platform/user/windows/scratch.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {
namespace {

constexpr int16_t kList = 100;
constexpr int16_t kSwitchTo = IDOK;
constexpr int16_t kEndTask = 101;
constexpr int16_t kCascade = 102;
constexpr int16_t kTile = 103;
constexpr int16_t kArrangeIcons = 104;

struct TaskListRun {
    int16_t choice = IDCANCEL;
    WindowRef chosen;  // the window Switch To or End Task acts on, once the dialog has gone
};

res::DialogTemplate TaskListTemplate()
{
    res::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = "Task List";
    t.cx = 160;
    t.cy = 90;
    t.controls = {
        TemplateControl("ListBox", "", kList, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 6, 6, 148,
                        44),
        TemplateControl("Button", "&Switch To", kSwitchTo, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 6, 54, 46, 14),
        TemplateControl("Button", "&End Task", kEndTask, BS_PUSHBUTTON | WS_TABSTOP, 57, 54, 46, 14),
        TemplateControl("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 108, 54, 46, 14),
        TemplateControl("Button", "&Cascade", kCascade, BS_PUSHBUTTON | WS_TABSTOP, 6, 70, 46, 14),
        TemplateControl("Button", "&Tile", kTile, BS_PUSHBUTTON | WS_TABSTOP, 57, 70, 46, 14),
        TemplateControl("Button", "&Arrange Icons", kArrangeIcons, BS_PUSHBUTTON | WS_TABSTOP, 108, 70, 46, 14),
    };
    return t;
}

// The window that stands for a listed one when it cannot take the activation: the enabled
// window it owns (its dialog or message box), or itself.
HWND ActivePartOf(HWND hwnd)
{
    if (IsWindowEnabled(hwnd)) {
        return hwnd;
    }
    HWND desktop = GetDesktopWindow();
    for (HWND h = GetWindow(desktop, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        if (GetWindow(h, GW_OWNER) == hwnd && IsWindowVisible(h) && IsWindowEnabled(h)) {
            return h;
        }
    }
    return hwnd;
}

void SwitchTo(const WindowRef& window)
{
    if (!window) {
        return;
    }
    HWND hwnd = window.hwnd();
    if (IsIconic(hwnd)) {
        ShowWindow(hwnd, SW_RESTORE);
    }
    BringWindowToTop(hwnd);
    HWND part = ActivePartOf(hwnd);
    if (part != hwnd && IsWindow(part)) {
        BringWindowToTop(part);
    }
}

void EndTask(const WindowRef& window)
{
    if (!window) {
        return;
    }
    HWND hwnd = window.hwnd();
    if (!IsWindowEnabled(hwnd)) {
        // A window busy with its own dialog cannot close now: show the user what holds it.
        MessageBeep(0);
        SwitchTo(window);
        return;
    }
    PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The desktop's open windows that Cascade and Tile move: listed, not icons, with a sizing frame.
std::vector<HWND> ArrangeableWindows()
{
    std::vector<HWND> out;
    for (HWND h : TaskListWindows()) {
        if (!IsIconic(h) && (GetWindowLong(h, GWL_STYLE) & WS_THICKFRAME)) {
            out.push_back(h);
        }
    }
    return out;
}

// The screen, less the row of icons at its bottom when there are icons.
Rect DesktopArea()
{
    Rect area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    std::vector<HWND> listed = TaskListWindows();
    if (std::any_of(listed.begin(), listed.end(), [](HWND h) { return IsIconic(h) != FALSE; })) {
        area.bottom -= GetSystemMetrics(SM_CYICONSPACING);
    }
    return area;
}

void PlaceAll(const std::vector<HWND>& wins, const std::vector<Rect>& places, bool stack)
{
    // The bottom window first, so that a stack ends with the topmost on top.
    const std::vector<WindowRef> refs(wins.begin(), wins.end());
    for (size_t i = wins.size(); i-- > 0;) {
        if (!refs[i]) {
            continue;
        }
        if (IsZoomed(wins[i])) {
            ShowWindow(wins[i], SW_SHOWNOACTIVATE);
        }
        const Rect& r = places[i];
        SetWindowPos(wins[i], stack ? HWND_TOP : 0, static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
                     static_cast<int16_t>(r.width()), static_cast<int16_t>(r.height()),
                     SWP_NOACTIVATE | (stack ? 0 : SWP_NOZORDER));
    }
}

void Carry(const TaskListRun& run)
{
    switch (run.choice) {
    case kSwitchTo:
        SwitchTo(run.chosen);
        break;
    case kEndTask:
        EndTask(run.chosen);
        break;
    case kCascade: {
        std::vector<HWND> wins = ArrangeableWindows();
        PlaceAll(wins, CascadedPlaces(static_cast<int>(wins.size()), DesktopArea()), true);
        break;
    }
    case kTile: {
        std::vector<HWND> wins = ArrangeableWindows();
        PlaceAll(wins, TiledPlaces(static_cast<int>(wins.size()), DesktopArea(), false), false);
        break;
    }
    case kArrangeIcons:
        ArrangeIconicWindows(GetDesktopWindow());
        break;
    default:
        break;
    }
}

// The list box's chosen window, 0 when none is chosen.
HWND Chosen(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kList);
    auto index = static_cast<int16_t>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (index < 0) {
        return 0;
    }
    return static_cast<HWND>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

BOOL TaskListProc(TaskListRun& run, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        HWND list = GetDlgItem(dialog, kList);
        for (HWND h : TaskListWindows()) {
            if (h == dialog) {
                continue;
            }
            ScratchString title(WindowTextOf(h));
            auto index = static_cast<int16_t>(SendMessage(list, LB_ADDSTRING, 0, static_cast<LPARAM>(title.far())));
            if (index >= 0) {
                SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(h));
            }
        }
        SendMessage(list, LB_SETCURSEL, 0, 0);
        SetDialogFocus(dialog, list);
        return FALSE;  // the focus is set
    }
    case WM_ACTIVATE:
        if (wParam == WA_INACTIVE && IsWindowVisible(dialog)) {
            EndDialog(dialog, IDCANCEL);  // another window was chosen: the list is no longer wanted
        }
        return FALSE;
    case WM_COMMAND: {
        auto id = static_cast<int16_t>(wParam);
        if (id == kList && HIWORD(lParam) != LBN_DBLCLK) {
            return TRUE;
        }
        if (id == kList) {
            id = kSwitchTo;  // a double click on a title switches to it
        }
        run.choice = id;
        run.chosen = WindowRef(Chosen(dialog));
        if ((id == kSwitchTo || id == kEndTask) && run.chosen.hwnd() == 0) {
            MessageBeep(0);
            return TRUE;
        }
        if (id == kSwitchTo || id == kEndTask || id == kCascade || id == kTile || id == kArrangeIcons ||
            id == IDCANCEL) {
            EndDialog(dialog, id);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

std::vector<HWND> TaskListWindows()
{
    std::vector<HWND> out;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        if (IsWindowVisible(h) && GetWindow(h, GW_OWNER) == 0 && !WindowTextOf(h).empty()) {
            out.push_back(h);
        }
    }
    return out;
}

void RunTaskList()
{
    if (User().taskListOpen) {
        return;  // one Task List at a time: the open one has the activation already
    }
    if (menubar::Tracking().active) {
        return;  // a menu is being chosen from: it ends first
    }
    RegisterDialogClasses();
    auto run = std::make_shared<TaskListRun>();
    DialogProcedure procedure;
    procedure.host = [run](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        return TaskListProc(*run, dialog, message, wParam, lParam);
    };
    HWND dialog = CreateDialogFromTemplate(TaskListTemplate(), 0, 0, procedure);
    if (dialog == 0) {
        return;
    }
    // Centred on the screen, as Windows 3.1 shows it.
    RECT r;
    GetWindowRect(dialog, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    MoveWindow(dialog, static_cast<int16_t>(std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2)),
               static_cast<int16_t>(std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2)),
               static_cast<int16_t>(width), static_cast<int16_t>(height), FALSE);
    {
        struct Open {
            Open() { User().taskListOpen = true; }
            ~Open() { User().taskListOpen = false; }
        } open;
        RunModalDialog(dialog, 0);
    }
    Carry(*run);
}

void InstallTaskListKey()
{
    // Ctrl+Esc asks the active window for the Task List, as the key does on Windows 3.1; the
    // window's default procedure opens it in the window's own task.
    AddDesktopHotKey(VK_ESCAPE, true, false, false, [] {
        if (HWND active = GetActiveWindow()) {
            PostMessage(active, WM_SYSCOMMAND, SC_TASKLIST, 0);
        }
    });
}

}  // namespace emu::user
