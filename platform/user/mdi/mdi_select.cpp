// "More Windows...": the Window popup lists nine children; the rest are reached through the
// "Select Window" dialog, a list box of every child's title (the active one selected), OK and
// Cancel. OK, Enter or a double click activates the chosen child, restoring it from an icon.
#include <algorithm>
#include <memory>

#include "platform/user/dialogs/dialog.h"
#include "platform/user/mdi/mdi.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/scratch.h"
#include "platform/user/windows/window.h"

namespace emu::user::mdi {
namespace {

constexpr int16_t kWindowList = 100;

emu::res::DialogTemplate SelectWindowTemplate()
{
    emu::res::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = "Select Window";
    t.cx = 168;
    t.cy = 76;
    t.controls = {
        TemplateControl("ListBox", "", kWindowList, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 6, 6,
                        112, 64),
        TemplateControl("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 124, 6, 38, 14),
        TemplateControl("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 124, 24, 38, 14),
    };
    return t;
}

// The dialog ends with the chosen child's place in the list plus one, 0 when cancelled.
BOOL SelectWindowProc(const std::vector<std::string>& titles, int active, HWND dialog, UINT message, WPARAM wParam,
                      LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        for (const std::string& title : titles) {
            ScratchString text(title);
            SendDlgItemMessage(dialog, kWindowList, LB_ADDSTRING, 0, static_cast<LPARAM>(text.far()));
        }
        SendDlgItemMessage(dialog, kWindowList, LB_SETCURSEL, static_cast<WPARAM>(std::max(active, 0)), 0);
        return TRUE;
    case WM_COMMAND: {
        bool chosen = wParam == IDOK || (wParam == kWindowList && HIWORD(lParam) == LBN_DBLCLK);
        if (chosen) {
            auto index = static_cast<int16_t>(SendDlgItemMessage(dialog, kWindowList, LB_GETCURSEL, 0, 0));
            EndDialog(dialog, static_cast<int16_t>(index >= 0 ? index + 1 : 0));
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

void SelectWindow(HWND client)
{
    Client* c = Find(client);
    if (c == nullptr || c->children.empty()) {
        return;
    }
    auto titles = std::make_shared<std::vector<std::string>>();
    for (HWND child : c->children) {
        char title[200] = "";
        GetWindowText(child, title, sizeof title);
        titles->push_back(title);
    }
    auto found = std::find(c->children.begin(), c->children.end(), c->active);
    int active = found == c->children.end() ? 0 : static_cast<int>(found - c->children.begin());
    HWND frame = c->frame;
    std::vector<HWND> children = c->children;

    DialogProcedure procedure;
    procedure.host = [titles, active](HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        return SelectWindowProc(*titles, active, dialog, message, wParam, lParam);
    };
    HWND dialog = CreateDialogFromTemplate(SelectWindowTemplate(), 0, frame, procedure);
    if (dialog == 0) {
        return;
    }
    // Centred over the frame, kept on the screen.
    RECT frameRect{};
    RECT box{};
    GetWindowRect(frame, &frameRect);
    GetWindowRect(dialog, &box);
    int width = box.right - box.left;
    int height = box.bottom - box.top;
    int x = std::clamp((frameRect.left + frameRect.right - width) / 2, 0, std::max(0, ScreenWidth() - width));
    int y = std::clamp((frameRect.top + frameRect.bottom - height) / 2, 0, std::max(0, ScreenHeight() - height));
    MoveWindow(dialog, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
               static_cast<int16_t>(height), FALSE);
    int16_t chosen = RunModalDialog(dialog, frame);

    // The dialog let other windows run: the client or the child may be gone by now.
    c = Find(client);
    if (c == nullptr || chosen <= 0 || static_cast<size_t>(chosen) > children.size()) {
        return;
    }
    HWND child = children[static_cast<size_t>(chosen - 1)];
    if (std::find(c->children.begin(), c->children.end(), child) == c->children.end()) {
        return;
    }
    ActivateChosen(*c, child);
}

}  // namespace emu::user::mdi
