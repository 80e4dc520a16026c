// DefWindowProc: what a window does with the messages its procedure passes on, and the
// desktop window's own procedure.
#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/user/controls/scrollbar.h"
#include "platform/user/dialogs/tasklist.h"
#include "platform/user/messages/input.h"
#include "platform/user/messages/queue.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/nonclient.h"
#include "platform/user/windows/position.h"
#include "platform/user/windows/scratch.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

using namespace emu::user;

namespace {

// The WM_SYSCOMMAND a press on a frame part asks for.
WPARAM SizeCommandOf(int hit) { return static_cast<WPARAM>(SC_SIZE + (hit - HTLEFT + 1)); }

// A caption button acts when the button goes up over it, as a press the user may still take back.
bool TrackButton(HWND hwnd, int hit)
{
    // The loop below can run for long, and the window may be gone when it ends. The reference is
    // tested again on return, so a lost window never yields a completed press.
    WindowRef self(hwnd);
    SetCapture(hwnd);
    bool inside = true;
    emu::display::InputEvent e;
    for (;;) {
        // No event is not the same as no more input. When InputEnded reports the end, the press
        // counts as given up; otherwise the loop asks again.
        if (!NextRawInput(e, true)) {
            if (InputEnded()) {
                inside = false;
                break;
            }
            continue;
        }
        if (e.kind == emu::display::InputKind::MouseMove || e.kind == emu::display::InputKind::ButtonUp) {
            // This loop takes the events itself, so it also has to keep the shared cursor position
            // current, and further down the button state.
            S().cursorPos = {static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)};
            // The release is tested as well as the moves, so the point where the button goes up
            // decides. Pressed on HTMINBUTTON and slid onto the title, the test gives HTCAPTION
            // and inside turns false; sliding back makes it true again.
            inside = NcHitTest(hwnd, e.x, e.y) == hit;
        }
        if (e.kind == emu::display::InputKind::ButtonUp) {
            UpdateKeyState(e.button == emu::display::MouseButton::Right ? VK_RBUTTON : VK_LBUTTON, false);
            break;
        }
        // Escape gives the press up even while the cursor is still over the button.
        if (e.kind == emu::display::InputKind::KeyDown && e.vk == VK_ESCAPE) {
            inside = false;
            break;
        }
    }
    // Another window may have taken the capture meanwhile, and its capture must not be ended here.
    if (GetCapture() == hwnd) {
        ReleaseCapture();
    }
    return inside && self;
}

// Frame presses, double clicks and menu keys are first turned into WM_SYSCOMMAND, so the window's
// own procedure sees the command before it is carried out here.
LRESULT SysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return 0;
    }
    // The low four bits are not part of the command but say where it came from. SC_MOVE +
    // HTCAPTION is 0xF012, which masks to 0xF010, SC_MOVE, and leaves 2 in the low bits.
    WORD command = static_cast<WORD>(wParam & 0xFFF0);
    switch (command) {
    case SC_CLOSE:
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        break;
    case SC_MINIMIZE:
        ShowWindow(hwnd, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        break;
    case SC_RESTORE:
        ShowWindow(hwnd, SW_RESTORE);
        break;
    case SC_MOVE:
    case SC_SIZE:
        // For sizing, the low bits are the edge number from SizeCommandOf: 1 for HTLEFT up to 8
        // for HTBOTTOMRIGHT. The halves of lParam are cast as signed because a point left of or
        // above the screen's origin is negative: 0xFFFF means -1.
        TrackMoveSize(hwnd, command, static_cast<int>(wParam & 0x000F),
                      POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
        break;
    case SC_VSCROLL:
    case SC_HSCROLL:
        TrackScrollBar(hwnd, command == SC_VSCROLL ? SB_VERT : SB_HORZ,
                       POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
        break;
    case SC_KEYMENU:
    case SC_MOUSEMENU:
        // The menu code may not have set its hook, and then the command does nothing. The hook
        // gets wParam whole, with the hit code still in its low bits.
        if (MenuHooks().track) {
            MenuHooks().track(hwnd, wParam, lParam);
        }
        break;
    case SC_TASKLIST:
        RunTaskList();
        break;
    default:
        break;
    }
    return 0;
}

// A press on the frame is not acted on directly but sent back to the window as WM_SYSCOMMAND, so a
// procedure that handles that message itself can replace or refuse the action.
LRESULT NcButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam)
{
    // A reference rather than a plain pointer, because the caption case looks at the window again
    // after a SendMessage that may have destroyed it.
    WindowRef w(FindNonDesktop(hwnd));
    if (!w) {
        return 0;
    }
    int h = static_cast<int16_t>(hit);
    switch (h) {
    case HTCAPTION: {
        // State and position are noted before the send, which returns after the whole move has
        // been tracked. Comparing them afterwards tells a click from a drag.
        bool icon = (w->style & WS_MINIMIZE) != 0;
        Rect before = w->window;
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
        // An icon clicked and not dragged opens its system menu.
        if (icon && w && (w->style & WS_MINIMIZE) && w->window == before && !InputEnded()) {
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lParam);
        }
        break;
    }
    case HTSYSMENU:
    case HTMENU:
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + static_cast<WPARAM>(h), lParam);
        break;
    case HTVSCROLL:
        SendMessage(hwnd, WM_SYSCOMMAND, SC_VSCROLL, lParam);
        break;
    case HTHSCROLL:
        SendMessage(hwnd, WM_SYSCOMMAND, SC_HSCROLL, lParam);
        break;
    case HTMINBUTTON:
        // TrackButton has given the capture back by the time the command goes out. Escape or a
        // release elsewhere sends nothing.
        if (TrackButton(hwnd, h)) {
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
        }
        break;
    case HTMAXBUTTON:
        if (TrackButton(hwnd, h)) {
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        }
        break;
    default:
        // The sizing codes run without a gap from HTLEFT, 10, to HTBOTTOMRIGHT, 17, which is what
        // SizeCommandOf counts on. A maximised window keeps its thick frame style but must not be
        // sized by it.
        if (h >= HTLEFT && h <= HTBOTTOMRIGHT && (w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
            SendMessage(hwnd, WM_SYSCOMMAND, SizeCommandOf(h), lParam);
        }
        break;
    }
    return 0;
}

void SetCursorFor(int hit, HWND hwnd)
{
    LPCSTR name = IDC_ARROW;
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        name = IDC_SIZEWE;
        break;
    case HTTOP:
    case HTBOTTOM:
        name = IDC_SIZENS;
        break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        name = IDC_SIZENWSE;
        break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        name = IDC_SIZENESW;
        break;
    case HTCLIENT: {
        Window* w = Find(hwnd);
        if (w != nullptr && w->cls != nullptr) {
            if (w->cls->cursor != 0) {
                SetCursor(w->cls->cursor);
            }
            return;  // no class cursor: the window sets its own
        }
        // Reached when no window or class is found; the arrow is then set as it is for the caption
        // and other parts.
        break;
    }
    default:
        break;
    }
    SetCursor(LoadCursor(0, name));
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer may go stale once a message is sent, so the branches below read w before their
    // SendMessage and use no more than hwnd after it.
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    State& s = S();
    switch (message) {
    case WM_NCCREATE:
        // Zero here would make the creation of the window fail.
        return TRUE;
    case WM_NCCALCSIZE:
        return NcCalcSize(hwnd, lParam);
    case WM_NCHITTEST:
        return NcHitTest(hwnd, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
    case WM_NCPAINT:
        NcPaint(hwnd);
        return 0;
    case WM_NCACTIVATE:
        // Set before painting, since NcPaint and PaintIconic choose their colours by it.
        w->ncActive = wParam != 0;
        // Only the border and the caption show the change; a frame about to be redrawn whole
        // shows it then.
        if (IsVisibleOnScreen(hwnd) && !(w->ncDirty && w->ncWhole)) {
            // An icon is redrawn whole. LayoutFrame gives it neither border nor caption, so
            // ActivationArea would come out empty and NcPaintPart would draw nothing.
            if (w->style & WS_MINIMIZE) {
                NcPaint(hwnd);
            } else {
                NcPaintPart(hwnd, ActivationArea(*w));
            }
        }
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The pair marks the window as painted. Without it the update region would stay and
        // WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls != nullptr ? BackgroundBrush(w->cls->background) : 0;
        // Zero tells the sender that the background was not erased.
        if (brush == 0 || wParam == 0) {
            return 0;
        }
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(static_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_SETTEXT:
        w->text = ReadFarString(static_cast<FARPTR>(lParam));
        if (IsVisibleOnScreen(hwnd) && (w->style & WS_CAPTION) == WS_CAPTION) {
            NcPaint(hwnd);
        } else if (w->style & WS_MINIMIZE) {
            // An icon shows the text as its title even when its style has no caption. NcPaint
            // tests visibility itself.
            NcPaint(hwnd);
        }
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0) {
            return 0;
        }
        // wParam counts the whole buffer, so one byte is kept for the terminator. With the text
        // "Window" and wParam 4, n is 3: "Win" is written, the terminator goes to offset 3, and 3
        // is returned. The test above keeps wParam - 1 from wrapping at 0.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1u);
        FarWrite(static_cast<FARPTR>(lParam), w->text.data(), static_cast<DWORD>(n));
        FarWrite(static_cast<FARPTR>(lParam) + static_cast<DWORD>(n), "", 1);
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        return SysCommand(hwnd, wParam, lParam);
    case WM_NCLBUTTONDOWN:
        return NcButtonDown(hwnd, wParam, lParam);
    case WM_NCLBUTTONDBLCLK: {
        int hit = static_cast<int16_t>(wParam);
        if (hit == HTVSCROLL || hit == HTHSCROLL) {
            return NcButtonDown(hwnd, wParam, lParam);  // a quick second press scrolls again
        }
        // This comes first because NcHitTest reports the whole icon as HTCAPTION. In the other
        // order an icon with a maximise box would be maximised instead of restored.
        if (w->style & WS_MINIMIZE) {
            SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
        } else if (hit == HTCAPTION && (w->style & WS_MAXIMIZEBOX)) {
            SendMessage(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        } else if (hit == HTSYSMENU) {
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        }
        return 0;
    }
    case WM_MOUSEACTIVATE:
        if (w->style & WS_CHILD) {
            // The parent is asked first and its nonzero answer stands. If it passes the message on
            // to here, the question climbs until a window without WS_CHILD answers MA_ACTIVATE.
            if (LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam)) {
                return r;
            }
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        if (w->style & WS_CHILD) {
            // A parent using this default returns TRUE for a frame part, having set the cursor,
            // and the child stops. For HTCLIENT it returns FALSE, so the child goes on and its own
            // class cursor replaces the parent's.
            if (SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) {
                return TRUE;
            }
        }
        SetCursorFor(static_cast<int16_t>(LOWORD(lParam)), hwnd);
        return static_cast<int16_t>(LOWORD(lParam)) == HTCLIENT ? FALSE : TRUE;
    case WM_ACTIVATE:
        // A minimised window can become active without taking the keyboard focus.
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) {
            SetFocus(hwnd);
        }
        return 0;
    case WM_SYSKEYDOWN:
        // A key that may act ends a double click begun before it; Shift and Ctrl alone do
        // nothing, and a click made with one held stays half of a double click.
        if (wParam != VK_SHIFT && wParam != VK_CONTROL) {
            s.lastClick.valid = false;
        }
        if (wParam == VK_MENU) {
            // Arms the menu for the release of Alt. Another system key, a WM_SYSCHAR or a plain
            // WM_KEYDOWN disarms it, so Alt, F4, Alt up does not open the menu.
            s.altAlone = true;
            return 0;
        }
        s.altAlone = false;
        // Bit 29 of lParam is set while Alt is held, which tells Alt+F4 from a bare F4. The close
        // is posted rather than sent, so this key message finishes before the window can go.
        if (wParam == VK_F4 && (lParam & (1L << 29))) {
            HWND top = TopLevelOf(hwnd);
            if (top != 0) {
                PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        } else if (wParam == VK_F10) {
            s.altAlone = true;  // F10 alone opens the menu when it goes up
            s.altKey = VK_F10;
        }
        return 0;
    case WM_SYSKEYUP:
        // F10 going up counts when F10 going down was what armed the menu. Both fields are cleared
        // before the send, so messages handled during menu tracking find them reset.
        if (s.altAlone && (wParam == VK_MENU || (wParam == VK_F10 && s.altKey == VK_F10))) {
            s.altAlone = false;
            s.altKey = 0;
            HWND top = TopLevelOf(hwnd);
            if (top != 0) {
                SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
        }
        return 0;
    case WM_SYSCHAR:
        s.altAlone = false;
        if (lParam & (1L << 29)) {
            HWND top = TopLevelOf(hwnd);
            if (top != 0) {
                // The character travels in lParam so that the menu can pick the item by its
                // letter; the release of Alt alone sends 0 there.
                SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
            }
        }
        return 0;
    case WM_KEYDOWN:
        s.altAlone = false;
        return 0;
    case WM_CTLCOLOR: {
        HDC dc = static_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        // The brush matches the background colour set for text, so text cells do not stand out.
        // USER owns it, and the receiver must not delete it.
        return SysColorBrush(COLOR_WINDOW);
    }
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION:
        // Nonzero lets the icon open and the session end; the zero of the default case would
        // refuse both.
        return TRUE;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd) {
            ReleaseCapture();
        }
        return 0;
    default:
        return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallProc(proc, hwnd, message, wParam, lParam);
}

namespace emu::user {

LRESULT DesktopWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        // The size is read from the screen at each erase, and cast because RECT holds 16-bit
        // fields.
        RECT r{0, 0, static_cast<int16_t>(ScreenWidth()), static_cast<int16_t>(ScreenHeight())};
        FillRect(static_cast<HDC>(wParam), &r, SysColorBrush(COLOR_BACKGROUND));
        return 1;
    }
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace emu::user
