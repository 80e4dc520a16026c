// Where windows are and whether they show: SetWindowPos, MoveWindow, ShowWindow, minimising,
// maximising and restoring, and the z-order. Every change repaints what it uncovers.
#include <algorithm>

#include "platform/user/windows/activation.h"
#include "platform/user/windows/nonclient.h"
#include "platform/user/windows/paint.h"
#include "platform/user/windows/position.h"
#include "platform/user/windows/scratch.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {

// Compares the client rectangle before and after RecalcFrame to choose the work: a changed one
// means a full repaint and WM_SIZE, an equal one redraws just the frame, and only if the window
// shows on screen.
void FrameChanged(HWND hwnd, const Region* part)
{
    // The reference turns null when the window is destroyed, which the handler of a sent message
    // may do, so it must be tested again after such a call before it is used.
    WindowRef w(FindNonDesktop(hwnd));
    if (!w) {
        return;
    }
    Rect before = w->client;
    RecalcFrame(hwnd);
    if (!w) {
        return;
    }
    if (!(w->client == before)) {
        InvalidateWholeWindow(hwnd, true);
        SendMessage(hwnd, WM_SIZE, (w->style & WS_MAXIMIZE) ? SIZEFULLSCREEN : SIZENORMAL,
                    MAKELONG(w->client.width(), w->client.height()));
    } else if (IsVisibleOnScreen(hwnd)) {
        if (part != nullptr) {
            NcPaintPart(hwnd, *part);
        } else {
            NcPaint(hwnd);
        }
    }
}

void RecalcFrame(HWND hwnd)
{
    WindowRef w(FindNonDesktop(hwnd));
    if (!w) {
        return;
    }
    ScratchBlock block(sizeof(RECT));
    RECT r = gdi::ToRECT(w->window);
    // Without a scratch block no message is sent and `r` keeps the window rectangle, so the client
    // area becomes the whole window.
    if (block) {
        FarWrite(block.far(), &r, sizeof r);
        SendMessage(hwnd, WM_NCCALCSIZE, 0, static_cast<LPARAM>(block.far()));
        FarRead(&r, block.far(), sizeof r);
    }
    if (!w) {
        return;
    }
    Rect c = gdi::FromRECT(r);
    // The client area stays inside the window whatever the window procedure answered.
    c.left = std::clamp(c.left, w->window.left, w->window.right);
    // The lower bound is the left edge just clamped, so the width cannot go negative: for a window
    // from 10 to 110, an answer of left 150 and right 5 gives 110 and 110, an empty client area.
    // std::clamp needs ordered bounds, so the window's own right edge must not lie left of its
    // left edge.
    c.right = std::clamp(c.right, c.left, w->window.right);
    c.top = std::clamp(c.top, w->window.top, w->window.bottom);
    c.bottom = std::clamp(c.bottom, c.top, w->window.bottom);
    w->client = c;
}

// The order matters: the visible region is taken with the old rectangle, then the new one is
// stored, then RecalcFrame asks the window about it. WM_MOVE and WM_SIZE go out last, when
// handlers already find the new rectangles.
void PlaceWindow(HWND hwnd, const Rect& rect, bool redraw, int sizeType)
{
    WindowRef w(FindNonDesktop(hwnd));
    if (!w) {
        return;
    }
    bool shown = IsVisibleOnScreen(hwnd);
    Region before = shown ? VisibleRegion(hwnd, false, false) : Region();
    Rect oldClient = w->client;
    w->window = rect;
    RecalcFrame(hwnd);
    if (!w) {
        return;
    }
    if (shown && redraw) {
        // What the window covered and covers no more shows the windows below.
        before.subtract(WindowRectOnScreen(*w));
        // A window from 0 to 100 moved to 30 to 130 leaves 0 to 30 here for others to paint. The
        // window itself is excepted because the next call marks all of it.
        InvalidateScreen(before, hwnd);
        InvalidateWholeWindow(hwnd, true);
    }
    // Both tests use the client area, not the outer rectangle, so a frame that changes thickness
    // can cause WM_MOVE or WM_SIZE although the window stayed where it was.
    bool moved = oldClient.left != w->client.left || oldClient.top != w->client.top;
    bool sized = oldClient.width() != w->client.width() || oldClient.height() != w->client.height();
    if (moved) {
        SendMessage(hwnd, WM_MOVE, 0, MAKELONG(w->client.left, w->client.top));
        if (!w) {
            return;
        }
    }
    if (sized || sizeType >= 0) {
        // With no forced type the style decides, the minimised bit first.
        WPARAM type = sizeType >= 0              ? static_cast<WPARAM>(sizeType)
                      : (w->style & WS_MINIMIZE) ? SIZEICONIC
                      : (w->style & WS_MAXIMIZE) ? SIZEFULLSCREEN
                                                 : SIZENORMAL;
        SendMessage(hwnd, WM_SIZE, type, MAKELONG(w->client.width(), w->client.height()));
    }
}

// Changes the WS_VISIBLE bit and what follows from it; WM_SHOWWINDOW is left to ShowWindow. Asking
// for the state the window already has does nothing.
void SetVisible(HWND hwnd, bool visible)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr || ((w->style & WS_VISIBLE) != 0) == visible) {
        return;
    }
    if (visible) {
        w->style |= WS_VISIBLE;
        if (IsVisibleOnScreen(hwnd)) {
            InvalidateWholeWindow(hwnd, true);
        }
        return;
    }
    // Taken before the bit is cleared, since a hidden window no longer counts as visible on screen
    // and its old area could not be found afterwards.
    Region was = IsVisibleOnScreen(hwnd) ? VisibleRegion(hwnd, false, false) : Region();
    w->style &= ~WS_VISIBLE;
    InvalidateScreen(was, hwnd);
    State& s = S();
    if (s.active != 0 && (s.active == hwnd || IsChild(hwnd, s.active))) {
        ActivateNext(hwnd);
    }
    // Read after ActivateNext, which may itself have moved the focus.
    if (s.focus != 0 && (s.focus == hwnd || IsChild(hwnd, s.focus))) {
        // Focus leaves a hidden child for its parent's top-level window, or nobody.
        HWND top = TopLevelOf(hwnd);
        // Hiding a top-level window makes `top` equal to `hwnd`, so the focus goes to nobody; a
        // hidden child passes it on only if its top-level window is the active one.
        SetFocus(top != hwnd && s.active == top ? top : 0);
    }
}

// Moves the window to the front of its parent's child list, which is the top of the z-order. It
// does not activate the window.
void RaiseToTop(HWND hwnd)
{
    Window* w = FindNonDesktop(hwnd);
    Window* p = w != nullptr ? Find(w->parent) : nullptr;
    if (p == nullptr || p->children.empty() || p->children.front() == hwnd) {
        return;
    }
    bool shown = IsVisibleOnScreen(hwnd);
    Region before = shown ? VisibleRegion(hwnd, false, false) : Region();
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    c.insert(c.begin(), hwnd);
    if (shown) {
        // Only what was hidden under the windows above needs painting.
        Region now = VisibleRegion(hwnd, false, false);
        // If windows above covered 40 to 100 of a window from 0 to 100, only 40 to 100 is marked;
        // the part that already showed keeps its pixels.
        now.subtract(before);
        InvalidateScreen(now);
    }
}

namespace {

// Puts the window directly behind `after`, or last for HWND_BOTTOM. With siblings A, B, C, D from
// the top, placing A after C gives B, C, A, D.
void LowerToBottom(HWND hwnd, HWND after)
{
    Window* w = FindNonDesktop(hwnd);
    Window* p = w != nullptr ? Find(w->parent) : nullptr;
    if (p == nullptr) {
        return;
    }
    bool shown = IsVisibleOnScreen(hwnd);
    Region before = shown ? VisibleRegion(hwnd, false, false) : Region();
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    // Searched after the erase, because erasing invalidates iterators into the list. An `after`
    // that is not a sibling is not found, which puts the window at the bottom.
    auto at = after == HWND_BOTTOM ? c.end() : std::find(c.begin(), c.end(), after);
    if (at != c.end()) {
        ++at;
    }
    c.insert(at, hwnd);
    if (shown) {
        Region now = VisibleRegion(hwnd, false, false);
        before.subtract(now);
        InvalidateScreen(before, hwnd);
    }
}

}  // namespace

void ShowMinimized(HWND hwnd, bool activate)
{
    WindowRef w(FindNonDesktop(hwnd));
    if (!w) {
        return;
    }
    if (!(w->style & WS_MINIMIZE)) {
        // A maximised window already has its normal rectangle saved; storing the current one would
        // make the maximised size the one to restore to.
        if (!w->hasNormal) {
            w->normal = w->window;
            w->hasNormal = true;
        }
        // Must be read before the next line clears WS_MAXIMIZE; ShowRestored uses it to open the
        // icon back to full size.
        w->restoreMaximized = (w->style & WS_MAXIMIZE) != 0;
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        State& s = S();
        // An icon keeps no focus, neither for itself nor for a child inside it.
        if (s.focus != 0 && (s.focus == hwnd || IsChild(hwnd, s.focus))) {
            SetFocus(0);
            if (!w) {
                return;  // destroyed as it lost the focus
            }
        }
        PlaceWindow(hwnd, IconSlot(w->parent, hwnd), true, SIZEICONIC);
    }
    // Reached for a window that was an icon already too, so activation is still settled when
    // nothing had to be placed.
    if (!w || !IsTopLevel(*w)) {
        return;
    }
    if (activate) {
        Activate(hwnd, WA_ACTIVE);
    } else if (S().active == hwnd) {
        // An active window minimised without activation hands its place to another one.
        ActivateNext(hwnd);
    }
}

void ShowMaximized(HWND hwnd, bool activate)
{
    WindowRef w(FindNonDesktop(hwnd));
    if (!w) {
        return;
    }
    if (!(w->style & WS_MAXIMIZE)) {
        // When coming from an icon, `window` is the icon's spot and the normal rectangle is
        // already saved, so it is left alone.
        if (!w->hasNormal) {
            w->normal = w->window;
            w->hasNormal = true;
        }
        POINT maxSize, maxPos, minTrack, maxTrack;
        QueryMinMax(hwnd, maxSize, maxPos, minTrack, maxTrack);
        // QueryMinMax asks the window by message, and the handler may have destroyed it.
        if (!w) {
            return;
        }
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        // Position plus size gives the far edges: position -4, -4 with size 648 by 488 becomes -4,
        // -4, 644, 484.
        PlaceWindow(hwnd, {maxPos.x, maxPos.y, maxPos.x + maxSize.x, maxPos.y + maxSize.y}, true, SIZEFULLSCREEN);
    }
    if (activate && w && IsTopLevel(*w)) {
        Activate(hwnd, WA_ACTIVE);
    }
}

void ShowRestored(HWND hwnd, bool activate)
{
    WindowRef w(FindNonDesktop(hwnd));
    if (!w) {
        return;
    }
    if (w->style & WS_MINIMIZE) {
        // An icon is asked before it opens; a window that answers FALSE stays an icon.
        if (SendMessage(hwnd, WM_QUERYOPEN, 0, 0) == 0 || !w) {
            return;
        }
    }
    // Minimised from maximised: back to maximised, with the saved normal rectangle kept so that a
    // later restore still reaches it.
    if (w->style & WS_MINIMIZE && w->restoreMaximized) {
        w->style &= ~WS_MINIMIZE;
        w->restoreMaximized = false;
        POINT maxSize, maxPos, minTrack, maxTrack;
        QueryMinMax(hwnd, maxSize, maxPos, minTrack, maxTrack);
        if (w) {
            w->style |= WS_MAXIMIZE;
            PlaceWindow(hwnd, {maxPos.x, maxPos.y, maxPos.x + maxSize.x, maxPos.y + maxSize.y}, true, SIZEFULLSCREEN);
        }
    } else if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        Rect target = w->hasNormal ? w->normal : w->window;
        // Cleared so that the next minimise or maximise records the rectangle of that moment.
        w->hasNormal = false;
        PlaceWindow(hwnd, target, true, SIZENORMAL);
    }
    if (activate && w && IsTopLevel(*w)) {
        Activate(hwnd, WA_ACTIVE);
    }
}

}  // namespace emu::user

using namespace emu::user;

// Returns whether the window was visible before the call, not whether the command worked.
BOOL ShowWindow(HWND hwnd, int16_t command)
{
    WindowRef w(FindNonDesktop(hwnd));
    if (!w) {
        return FALSE;
    }
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    bool show = command != SW_HIDE;
    if (show != wasVisible) {
        // Sent only when visibility really changes, and before the style bit does, so the handler
        // still sees the old state.
        SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!w) {
            return wasVisible ? TRUE : FALSE;
        }
    }
    // Kept now, because the calls below can send messages that destroy the window.
    bool topLevel = IsTopLevel(*w);
    switch (command) {
    case SW_HIDE:
        SetVisible(hwnd, false);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        SetVisible(hwnd, true);
        // Only SW_SHOWMINIMIZED activates the icon; the other two leave activation to another
        // window.
        ShowMinimized(hwnd, command == SW_SHOWMINIMIZED);
        break;
    case SW_SHOWMAXIMIZED:
        SetVisible(hwnd, true);
        ShowMaximized(hwnd, true);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
        SetVisible(hwnd, true);
        ShowRestored(hwnd, command != SW_SHOWNOACTIVATE && topLevel);
        break;
    case SW_SHOWNA:
        SetVisible(hwnd, true);
        break;
    case SW_SHOW:
    default:
        SetVisible(hwnd, true);
        if (topLevel) {
            Activate(hwnd, WA_ACTIVE);
        }
        break;
    }
    return wasVisible ? TRUE : FALSE;
}

void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint)
{
    if (FindNonDesktop(hwnd) == nullptr) {
        return;
    }
    // Negative sizes count as zero, so the right and bottom edges never come before the left and
    // top, as the clamping in RecalcFrame requires.
    PlaceWindow(hwnd, {x, y, x + std::max<int>(width, 0), y + std::max<int>(height, 0)}, repaint != FALSE);
}

// The steps run in a fixed order: hide, z-order, place, show, activate. Placing comes before
// showing, so a hidden window appears at its new place at once.
void SetWindowPos(HWND hwnd, HWND after, int16_t x, int16_t y, int16_t cx, int16_t cy, UINT flags)
{
    WindowRef w(FindNonDesktop(hwnd));
    if (!w) {
        return;
    }
    if (flags & SWP_HIDEWINDOW) {
        SetVisible(hwnd, false);
    }
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_TOP) {
            RaiseToTop(hwnd);
        } else if (after == HWND_BOTTOM || Find(after) != nullptr) {
            // An `after` that is neither a special value nor a live window leaves the z-order as
            // it is.
            LowerToBottom(hwnd, after);
        }
    }
    if (!w) {
        return;
    }
    // SWP_FRAMECHANGED alone places the window at its present rectangle, which makes it recompute
    // its client area.
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED)) {
        Rect r = w->window;
        if (!(flags & SWP_NOMOVE)) {
            r = r.offset(x - r.left, y - r.top);
        }
        if (!(flags & SWP_NOSIZE)) {
            // Measured from the edge already moved: 10, 10, 110, 60 moved to 50, 20 is 50, 20,
            // 150, 70, and a size of 30 by 40 then makes it 50, 20, 80, 60.
            r.right = r.left + std::max<int>(cx, 0);
            r.bottom = r.top + std::max<int>(cy, 0);
        }
        PlaceWindow(hwnd, r, !(flags & SWP_NOREDRAW));
    }
    if (flags & SWP_SHOWWINDOW) {
        SetVisible(hwnd, true);
    }
    // The style is tested last, so a window that is hidden after the steps above is not activated.
    if (w && !(flags & SWP_NOACTIVATE) && IsTopLevel(*w) && (w->style & WS_VISIBLE)) {
        Activate(hwnd, WA_ACTIVE);
    }
}

void BringWindowToTop(HWND hwnd)
{
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return;
    }
    if (IsTopLevel(*w)) {
        Activate(hwnd, WA_ACTIVE);
    }
    // Looks the handle up again, so it does not matter if Activate destroyed the window; `w` must
    // not be used here.
    RaiseToTop(hwnd);
}

UINT ArrangeIconicWindows(HWND hwnd)
{
    HWND parent = hwnd == 0 ? Desktop() : hwnd;
    Window* p = Find(parent);
    if (p == nullptr) {
        return 0;
    }
    // The icons line up from the bottom left, the bottom of the z-order first.
    std::vector<WindowRef> icons;
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) {
        Window* c = Find(*it);
        if (c != nullptr && (c->style & WS_MINIMIZE) && (c->style & WS_VISIBLE)) {
            // Collected before anything moves, since placing sends messages whose handlers may
            // change the child list during the walk.
            icons.emplace_back(c);
        }
    }
    for (size_t n = 0; n < icons.size(); ++n) {
        if (icons[n]) {
            PlaceWindow(icons[n].hwnd(), IconSlotAt(parent, static_cast<int>(n)), true);
        }
    }
    return icons.empty() ? 0 : static_cast<UINT>(GetSystemMetrics(SM_CYICONSPACING));
}
