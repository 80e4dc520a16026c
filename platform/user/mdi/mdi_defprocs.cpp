// The default procedures of an MDI frame and of its children, and the MDI system keys.
#include "platform/user/mdi/mdi.h"
#include "platform/user/windows/activation.h"
#include "platform/user/windows/nonclient.h"
#include "platform/user/windows/scratch.h"
#include "platform/user/windows/window.h"

namespace emu::user::mdi {

// Works out where a maximised child lies and gives frames and children their default MDI
// behaviour. DefFrameProc and DefMDIChildProc look up the client's record and turn commands,
// system commands and focus, size or title changes into the operations on it; what they do not
// finish goes to DefWindowProc. TranslateMDISysAccel feeds the same path by sending keyboard
// shortcuts to the active child as WM_SYSCOMMAND. Operations can destroy the client, so the record
// is looked up again before further use.
RECT MaximizedPlacement(HWND child)
{
    RECT area{};
    GetClientRect(GetParent(child), &area);
    Window* w = FindNonDesktop(child);
    if (w == nullptr) {
        return area;
    }
    // The frame's thickness on each side as the child draws it when it is not an icon (it may be
    // one now: maximised straight from its icon).
    Window shape;
    shape.style = (w->style | WS_CHILD) & ~(WS_MINIMIZE | WS_MAXIMIZE);
    shape.exStyle = w->exStyle;
    // The probe size itself cancels out: the right and bottom borders are what remains between the
    // client edge and 400.
    const int probe = 400;
    FrameLayout f = LayoutFrame(shape, probe, probe);
    RECT r;
    // With borders of 4 and a caption of 20, the probe's client area runs from 4, 24 to 396, 396.
    // In a 600 by 400 client the result is -4, -24, 604, 404, so the child's own client area
    // covers exactly 600 by 400.
    r.left = static_cast<int16_t>(-f.client.left);
    r.top = static_cast<int16_t>(-f.client.top);
    r.right = static_cast<int16_t>(area.right + (probe - f.client.right));
    r.bottom = static_cast<int16_t>(area.bottom + (probe - f.client.bottom));
    return r;
}

namespace {

#pragma pack(push, 1)
// Laid over the program's MINMAXINFO in WM_GETMINMAXINFO, so the order of the points and the
// packing must match that structure.
struct MinMax {
    POINT reserved, maxSize, maxPosition, minTrack, maxTrack;
};
#pragma pack(pop)

}  // namespace

}  // namespace emu::user::mdi

using namespace emu::user;

// Default procedure for a frame. A zero client, or one without a record, leaves just the plain
// default handling.
LRESULT DefFrameProc(HWND hwnd, HWND client, UINT message, WPARAM wParam, LPARAM lParam)
{
    mdi::Client* c = client != 0 ? mdi::Find(client) : nullptr;
    if (c != nullptr) {
        switch (message) {
        case WM_COMMAND: {
            WORD id = wParam;
            // This id is also the tenth child's: with a first id of 100 and nine entries listed,
            // both are 109. It therefore has to be tested before the range of child ids.
            if (id == c->firstId + mdi::kListedChildren && c->children.size() > mdi::kListedChildren) {
                mdi::SelectWindow(client);
                return 0;
            }
            if (id >= c->firstId && id < c->firstId + c->children.size()) {
                mdi::ActivateChosen(*c, c->children[id - c->firstId]);
                return 0;
            }
            // Commands of a maximised child's system menu, which sits in the frame's menu bar.
            if ((id & 0xF000) == 0xF000 && c->active != 0 && c->maximized == c->active) {
                // System commands have 0xF in their top four bits, as SC_RESTORE (0xF120) does, so
                // the restore button in the bar reaches the maximised child here.
                SendMessage(c->active, WM_SYSCOMMAND, id, lParam);
                return 0;
            }
            break;
        }
        case WM_NCACTIVATE:
            if (c->active != 0 && IsWindow(c->active)) {
                // The active child's caption follows the frame's; the break then lets the frame
                // draw its own.
                SendMessage(c->active, WM_NCACTIVATE, wParam, 0);
            }
            break;
        case WM_SETFOCUS:
            // The client's own WM_SETFOCUS handling passes the focus on to the active child.
            SetFocus(client);
            return 0;
        case WM_SIZE:
            if (wParam != SIZEICONIC) {
                RECT r;
                GetClientRect(hwnd, &r);
                MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
            }
            break;
        case WM_SETTEXT:
            // While changingFrameTitle is set, the text comes from ShowJoinedTitle or SplitFrame
            // and is stored as it is, without touching the saved title.
            if (c->maximized != 0 && !c->changingFrameTitle) {
                // The program retitles the frame: keep the child's part of the caption.
                c->frameTitle = lParam != 0 ? ReadFarString(static_cast<FARPTR>(lParam)) : "";
                LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
                if (mdi::Client* again = mdi::Find(client)) {
                    mdi::ShowJoinedTitle(*again);
                }
                return r;
            }
            break;
        default:
            break;
        }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Default procedure for a child. While the child is not in its client's list, during creation and
// destruction, it behaves as a plain window.
LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    mdi::Client* c = mdi::ClientOfChild(hwnd);
    if (c == nullptr) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_SYSCOMMAND:
        // The system uses the low four bits of a system command for itself, so they are masked off
        // before comparing.
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
            mdi::Maximize(*c, hwnd);
            if ((c = mdi::ClientOfChild(hwnd)) != nullptr) {
                mdi::Activate(*c, hwnd);
            }
            return 0;
        case SC_MINIMIZE:
            mdi::Minimize(*c, hwnd);
            return 0;
        case SC_RESTORE:
            mdi::Restore(*c, hwnd);
            return 0;
        case SC_NEXTWINDOW:
            mdi::Next(*c, hwnd, false);
            return 0;
        case SC_PREVWINDOW:
            mdi::Next(*c, hwnd, true);
            return 0;
        case SC_MOVE:
        case SC_SIZE:
            if (IsZoomed(hwnd)) {
                return 0;  // a maximised child stays where it is
            }
            break;
        case SC_KEYMENU:
            // A maximised child's system menu hangs in its frame's menu bar: open it there.
            if (IsZoomed(hwnd) && c->frame != 0 && c->barWithChildItems != 0 &&
                c->barWithChildItems == GetMenu(c->frame)) {
                SendMessage(c->frame, WM_SYSCOMMAND, SC_KEYMENU, '-');
                return 0;
            }
            break;
        default:
            break;
        }
        break;
    case WM_CLOSE:
        // Closing goes through the client, so that Destroy can choose a successor and update the
        // menus before the window goes.
        SendMessage(c->client, WM_MDIDESTROY, hwnd, 0);
        return 0;
    case WM_MOUSEACTIVATE:
    case WM_CHILDACTIVATE:
        if (c->active != hwnd) {
            mdi::Activate(*c, hwnd);
        }
        break;
    case WM_SETFOCUS:
        // Activate may itself set the focus to this child; it records the child as active first,
        // so this test ends the round.
        if (c->active != hwnd) {
            mdi::Activate(*c, hwnd);
        }
        break;
    case WM_SETTEXT: {
        // The new text is stored first, because the menu entry, the joined caption and the icon
        // title are all read back from the window.
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        if ((c = mdi::ClientOfChild(hwnd)) != nullptr) {
            mdi::ListChildren(*c);
            if ((c = mdi::ClientOfChild(hwnd)) == nullptr) {
                return r;  // asking the children for their titles let the client go
            }
            if (c->maximized == hwnd) {
                mdi::ShowJoinedTitle(*c);
            }
            if ((c = mdi::ClientOfChild(hwnd)) != nullptr && c->titles.count(hwnd) != 0) {
                mdi::PlaceIconTitle(*c, hwnd);
            }
        }
        return r;
    }
    case WM_MOVE:
        if (IsIconic(hwnd) && c->titles.count(hwnd) != 0) {
            mdi::PlaceIconTitle(*c, hwnd);  // the title follows its icon
        }
        break;
    case WM_GETMINMAXINFO: {
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        if (lParam != 0) {
            RECT place = mdi::MaximizedPlacement(hwnd);
            FarPtr<mdi::MinMax> info(static_cast<FARPTR>(lParam));
            // Only the maximised position and size are replaced; the tracking limits stay as the
            // default handling left them.
            info->maxPosition = {place.left, place.top};
            info->maxSize = {static_cast<int16_t>(place.right - place.left),
                             static_cast<int16_t>(place.bottom - place.top)};
        }
        return r;
    }
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Returns TRUE when the key was used, in which case the caller should not dispatch the message
// further. A missing or disabled active child leaves the keys alone.
BOOL TranslateMDISysAccel(HWND client, LPMSG msg)
{
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    mdi::Client* c = mdi::Find(client);
    if (c == nullptr || c->active == 0 || !IsWindow(c->active) || !IsWindowEnabled(c->active)) {
        return FALSE;
    }
    // GetKeyState sets the high bit while a key is down, which makes the result negative.
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    // Alt is the key's context bit: with no focus (an icon is active) every key comes as a
    // system key, Alt or not.
    bool alt = (msg->lParam & (1L << 29)) != 0;
    WORD command = 0;
    LPARAM param = 0;
    if (ctrl && !alt && msg->wParam == VK_F4) {
        command = SC_CLOSE;
    } else if (ctrl && !alt && (msg->wParam == VK_F6 || msg->wParam == VK_TAB)) {
        command = shift ? SC_PREVWINDOW : SC_NEXTWINDOW;
    } else if (alt && !ctrl && (msg->wParam == VK_OEM_MINUS || msg->wParam == VK_SUBTRACT)) {
        command = SC_KEYMENU;  // the child's system menu
        param = '-';
    }
    if (command == 0) {
        return FALSE;
    }
    // The command goes through the child's own window procedure, so a program can act on it before
    // DefMDIChildProc does.
    SendMessage(c->active, WM_SYSCOMMAND, command, param);
    return TRUE;
}
