// Painting: visible regions, update regions, WM_PAINT and the device contexts that windows draw
// with. Windows draw straight into the screen; a DC is clipped to what of the window shows.
#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/paint.h"
#include "platform/user/windows/painttext.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {

// Works out which screen pixels belong to each window, records which of them need redrawing, and
// hands out device contexts clipped to them. Invalidation fills a window's update region and its
// frame flags; NextWindowToPaint and UpdateWindow look for windows with such work, and BeginPaint
// moves the update region into the clip of a DC and marks the window valid. Every DC made here is
// listed in the window's dcs until EndPaint or ReleaseDC takes it off again. Sending a message
// runs a window procedure that may destroy the window, so code that goes on using it holds a
// WindowRef and tests it afterwards.
Region VisibleRegion(HWND hwnd, bool clientOnly, bool clipChildren)
{
    Window* w = Find(hwnd);
    if (w == nullptr || !IsVisibleOnScreen(hwnd)) {
        return Region();
    }
    Region r(clientOnly ? ClientRectOnScreen(*w) : WindowRectOnScreen(*w));
    r.intersect(Rect{0, 0, ScreenWidth(), ScreenHeight()});
    // Each ancestor's client area bounds what shows, and the siblings above each level hide it.
    for (Window* cur = w; cur != nullptr && cur->hwnd != Desktop();) {
        Window* parent = Find(cur->parent);
        if (parent == nullptr) {
            break;
        }
        // The desktop needs no cut of its own, since the region was already limited to the screen.
        if (parent->hwnd != Desktop()) {
            r.intersect(ClientRectOnScreen(*parent));
        }
        // Children are kept topmost first, so only the siblings before this one can cover it. With
        // children {A, B, C}, the region of B loses A but not C.
        for (HWND sib : parent->children) {
            if (sib == cur->hwnd) {
                break;
            }
            Window* sw = Find(sib);
            if (sw != nullptr && (sw->style & WS_VISIBLE)) {
                r.subtract(WindowRectOnScreen(*sw));
            }
        }
        cur = parent;
    }
    // A minimised window keeps the pixels of its children even when the caller asks for them to be
    // clipped.
    if (clipChildren && !(w->style & WS_MINIMIZE)) {
        for (HWND c : w->children) {
            Window* cw = Find(c);
            if (cw != nullptr && (cw->style & WS_VISIBLE)) {
                r.subtract(WindowRectOnScreen(*cw));
            }
        }
    }
    return r;
}

namespace {

// Adds a screen area to a window's update state: the client part to its update region, the
// rest marks its frame for redrawing.
void AddToWindow(Window& w, const Region& screenArea)
{
    if (screenArea.empty()) {
        return;
    }
    Rect client = ClientRectOnScreen(w);
    Region inClient = screenArea;
    inClient.intersect(client);
    if (!inClient.empty()) {
        // The update region is kept in client coordinates, while ncArea stays in screen
        // coordinates. With the client area at (100, 50), a screen area from (110, 60) to (120,
        // 70) is stored as (10, 10) to (20, 20).
        inClient.offset(-client.left, -client.top);
        w.update.unite(inClient);
        w.erase = true;
    }
    Region outside = screenArea;
    outside.subtract(client);
    // The desktop has no frame to redraw, so what lies outside its client area is dropped.
    if (!outside.empty() && w.hwnd != Desktop()) {
        w.ncDirty = true;
        w.ncArea.unite(outside);
    }
}

}  // namespace

void InvalidateScreen(const Region& area, HWND except)
{
    if (area.empty()) {
        return;
    }
    std::vector<HWND> all = Descendants(Desktop());
    all.insert(all.begin(), Desktop());
    for (HWND h : all) {
        if (h == except) {
            continue;
        }
        Window* w = Find(h);
        if (w == nullptr || !IsVisibleOnScreen(h)) {
            continue;
        }
        // Without WS_CLIPCHILDREN the pixels under a child count for the parent too, so both
        // windows are marked for them.
        Region part = VisibleRegion(h, false, (w->style & WS_CLIPCHILDREN) != 0);
        part.intersect(area);
        AddToWindow(*w, part);
    }
}

void InvalidateWholeWindow(HWND hwnd, bool children)
{
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return;
    }
    w->update = Region(Rect{0, 0, w->client.width(), w->client.height()});
    if (w->update.empty()) {
        w->update.clear();
    }
    w->erase = true;
    w->ncDirty = hwnd != Desktop();
    // With ncWhole set, PaintFrameNow ignores ncArea and redraws the frame without a limit.
    w->ncWhole = w->ncDirty;
    if (children) {
        // Descendants already yields the whole subtree, so the nested call must not descend again.
        for (HWND c : Descendants(hwnd)) {
            InvalidateWholeWindow(c, false);
        }
    }
}

// Redraws the frame, only the part of it that was uncovered or invalidated unless all of it is
// to be redrawn: its other pixels are still on the screen.
void PaintFrameNow(HWND hwnd)
{
    WindowRef w(hwnd);
    if (!w) {
        return;
    }
    // The frame state is taken over and reset before WM_NCPAINT goes out, so damage that arrives
    // while the frame is being drawn is kept for the next round.
    w->ncDirty = false;
    Region area = std::move(w->ncArea);
    bool whole = w->ncWhole;
    w->ncArea.clear();
    w->ncWhole = false;
    if (IsVisibleOnScreen(hwnd) && hwnd != Desktop()) {
        // GetFrameDC reads this limit while WM_NCPAINT is handled; null means the whole frame. It
        // points at a local variable, so it has to be reset before this function returns.
        w->ncLimit = whole ? nullptr : &area;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        if (w) {
            w->ncLimit = nullptr;
        }
    }
}

// Walks the tree with the desktop first and returns the first window whose update region is not
// empty. Frame-only work is finished on the way and does not end the search.
HWND NextWindowToPaint(HINSTANCE task, HWND filter)
{
    std::vector<HWND> order = Descendants(Desktop());
    order.insert(order.begin(), Desktop());
    for (HWND h : order) {
        WindowRef w(h);
        if (!w || (w->task != task && h != Desktop())) {
            continue;
        }
        if (filter != 0 && h != filter && !IsChild(filter, h)) {
            continue;
        }
        if (!IsVisibleOnScreen(h)) {
            continue;
        }
        // A window that also waits for WM_PAINT is left alone here, because BeginPaint draws its
        // frame first.
        if (w->ncDirty && w->update.empty()) {
            PaintFrameNow(h);
            if (!w) {
                continue;
            }
        }
        if (!w->update.empty()) {
            return h;
        }
    }
    return 0;
}

namespace {

// Creates a DC with its origin at the window's or the client area's corner and lists it in the
// window's dcs. The limit is in screen coordinates, like the visible region it is intersected
// with; null means no further limit.
HDC MakeDC(Window& w, bool wholeWindow, const Region* limit)
{
    Rect origin = wholeWindow ? WindowRectOnScreen(w) : ClientRectOnScreen(w);
    gdi::DCSetup setup;
    setup.originX = origin.left;
    setup.originY = origin.top;
    // The desktop is clipped around its children whatever its style, or drawing the background
    // would paint over the windows.
    bool clipChildren = (w.style & WS_CLIPCHILDREN) != 0 || w.hwnd == Desktop();
    setup.clip = VisibleRegion(w.hwnd, !wholeWindow, clipChildren);
    if (limit != nullptr) {
        setup.clip.intersect(*limit);
    }
    HDC dc = gdi::CreateDeviceContext(setup);
    if (dc != 0) {
        w.dcs.push_back(dc);
    }
    return dc;
}

// Answers false for a DC that is not listed for this window, so that EndPaint and ReleaseDC delete
// a DC only once and only through the window it was made for.
bool Forget(Window& w, HDC dc)
{
    auto it = std::find(w.dcs.begin(), w.dcs.end(), dc);
    if (it == w.dcs.end()) {
        return false;
    }
    w.dcs.erase(it);
    return true;
}

}  // namespace

// A DC for drawing a window's frame: the whole window less its client area.
HDC GetFrameDC(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    Region frameOnly(WindowRectOnScreen(*w));
    frameOnly.subtract(ClientRectOnScreen(*w));
    // Set only while PaintFrameNow is sending WM_NCPAINT; at other times the DC covers all of the
    // visible frame.
    if (w->ncLimit != nullptr) {
        frameOnly.intersect(*w->ncLimit);
    }
    return MakeDC(*w, true, &frameOnly);
}

}  // namespace emu::user

using namespace emu::user;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    WindowRef w(hwnd);
    if (!w || ps == nullptr) {
        return 0;
    }
    *ps = PAINTSTRUCT{};
    // The frame comes before the client area. Its WM_NCPAINT may destroy the window, hence the
    // second test.
    if (w->ncDirty) {
        PaintFrameNow(hwnd);
        if (!w) {
            return 0;
        }
    }
    emu::gdi::Region update = w->update;
    bool erase = w->erase;
    // The window is valid from here on; what it draws is limited to what was invalid.
    w->update.clear();
    w->erase = false;
    Rect client = ClientRectOnScreen(*w);
    emu::gdi::Region limit = update;
    // The update region is in client coordinates and MakeDC takes its limit in screen coordinates.
    // An empty update region gives an empty clip, so the caller still gets a DC but nothing drawn
    // with it shows.
    limit.offset(client.left, client.top);
    HDC dc = MakeDC(*w, false, &limit);
    if (!update.empty()) {
        BeginPaintText(hwnd, dc);  // a paint with nothing to paint does not replace the last one
    }
    ps->hdc = dc;
    ps->rcPaint = emu::gdi::ToRECT(update.bounds());
    ps->fErase = TRUE;
    // The background is erased through the paint DC, so only the invalid part is touched. A
    // nonzero answer means the window procedure did the erasing, and fErase then tells the caller
    // there is nothing left to erase.
    if (erase && dc != 0) {
        ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, dc, 0) != 0 ? FALSE : TRUE;
    }
    return dc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (ps == nullptr) {
        return;
    }
    Window* w = Find(hwnd);
    if (w != nullptr && Forget(*w, ps->hdc)) {
        // The text log is read from the DC, so it must be closed before the DC is deleted.
        EndPaintText(hwnd, ps->hdc);
        emu::gdi::DeleteDeviceContext(ps->hdc);
    }
}

HDC GetDC(HWND hwnd)
{
    Window* w = Find(hwnd == 0 ? Desktop() : hwnd);
    return w != nullptr ? MakeDC(*w, false, nullptr) : 0;
}

HDC GetWindowDC(HWND hwnd)
{
    Window* w = Find(hwnd == 0 ? Desktop() : hwnd);
    return w != nullptr ? MakeDC(*w, true, nullptr) : 0;
}

int16_t ReleaseDC(HWND hwnd, HDC dc)
{
    Window* w = Find(hwnd == 0 ? Desktop() : hwnd);
    if (w == nullptr || !Forget(*w, dc)) {
        return 0;
    }
    emu::gdi::DeleteDeviceContext(dc);
    return 1;
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (hwnd == 0) {
        // No window: everything on the screen (or in the rectangle of it) is repainted.
        emu::gdi::Rect screen{0, 0, ScreenWidth(), ScreenHeight()};
        InvalidateScreen(emu::gdi::Region(rect != nullptr ? emu::gdi::FromRECT(*rect).intersect(screen) : screen));
        return;
    }
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return;
    }
    Rect whole{0, 0, w->client.width(), w->client.height()};
    // The rectangle is cut to the client area. In a client area of 200 by 100, (150, 50) to (300,
    // 150) becomes (150, 50) to (200, 100); one that lies wholly outside changes nothing.
    Rect r = rect != nullptr ? emu::gdi::FromRECT(*rect).intersect(whole) : whole;
    if (r.empty()) {
        return;
    }
    w->update.unite(r);
    // The flag is only ever set here: a call without erase keeps the request of an earlier one.
    if (erase) {
        w->erase = true;
    }
}

void ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* w = Find(hwnd == 0 ? Desktop() : hwnd);
    if (w == nullptr) {
        return;
    }
    if (rect == nullptr) {
        w->update.clear();
    } else {
        w->update.subtract(emu::gdi::FromRECT(*rect));
    }
    // With nothing left to paint, a pending background erase is dropped as well.
    if (w->update.empty()) {
        w->erase = false;
    }
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (rect != nullptr) {
        *rect = w->update.empty() ? RECT{0, 0, 0, 0} : emu::gdi::ToRECT(w->update.bounds());
    }
    if (erase && w->erase && !w->update.empty()) {
        WindowRef self(w);
        HDC dc = GetDC(hwnd);
        if (dc != 0) {
            // The erase request is dropped only when the window procedure reports that it erased;
            // otherwise the next BeginPaint sends WM_ERASEBKGND again.
            if (SendMessage(hwnd, WM_ERASEBKGND, dc, 0) != 0 && self) {
                self->erase = false;
            }
            ReleaseDC(hwnd, dc);
        }
        return (self && !self->update.empty()) ? TRUE : FALSE;
    }
    return !w->update.empty() ? TRUE : FALSE;
}

void UpdateWindow(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (w == nullptr || !IsVisibleOnScreen(hwnd)) {
        return;
    }
    if (w->ncDirty && w->update.empty()) {
        PaintFrameNow(hwnd);
    }
    // WM_PAINT is sent straight to the window instead of queued; its children wait their turn.
    std::vector<HWND> order{hwnd};
    for (HWND h : order) {
        WindowRef x(h);
        if (!x || !IsVisibleOnScreen(h)) {
            continue;
        }
        if (x->ncDirty && x->update.empty()) {
            PaintFrameNow(h);
        }
        if (x && !x->update.empty()) {
            SendMessage(h, WM_PAINT, 0, 0);
            // Whatever is still invalid after WM_PAINT is dropped, so a window procedure that did
            // not call BeginPaint does not leave the window waiting for another paint.
            if (x) {
                x->update.clear();
                x->erase = false;
            }
        }
    }
}
