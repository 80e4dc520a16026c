// Scroll bars as Windows 3.1 draws and drives them: a black outline, an arrow box at each end, a
// square thumb in the grey shaft between them. A press on an arrow scrolls a line, on the shaft
// a page, each once per press (there are no timers to repeat it while the button is held); the
// thumb follows the mouse with SB_THUMBTRACK, and lands with SB_THUMBPOSITION where it is
// released, unless the mouse went far off the bar, which puts it back. Every press ends with
// SB_ENDSCROLL. A window's own bars (WS_HSCROLL, WS_VSCROLL) tell the window itself, a
// "ScrollBar" control tells its parent with its handle in the high word of lParam.
#include "platform/user/controls/scrollbar.h"

#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/user/messages/input.h"
#include "platform/user/messages/queue.h"
#include "platform/user/windows/nonclient.h"
#include "platform/user/windows/paint.h"
#include "platform/user/windows/position.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {
namespace {

COLORREF C(int index) { return GetSysColor(static_cast<int16_t>(index)); }

// The bar's rectangle along and across, whatever its direction.
Rect Span(const BarGeometry& g, int from, int to)
{
    return g.vertical ? Rect{g.bar.left, g.bar.top + from, g.bar.right, g.bar.top + to}
                      : Rect{g.bar.left + from, g.bar.top, g.bar.left + to, g.bar.bottom};
}

enum class Direction { Up, Down, Left, Right };

// A filled arrow head centred in a box.
void ArrowGlyph(HDC dc, const Rect& box, Direction direction, COLORREF color)
{
    const int size = std::max(2, std::min(box.width(), box.height()) / 4);
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    for (int i = 0; i < size; ++i) {
        int half = i;  // the row i pixels from the tip is 2i+1 wide
        switch (direction) {
        case Direction::Up:
            gdi::FillRectColor(dc, {cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i + 1}, color);
            break;
        case Direction::Down:
            gdi::FillRectColor(dc, {cx - half, cy + size / 2 - i, cx + half + 1, cy + size / 2 - i + 1}, color);
            break;
        case Direction::Left:
            gdi::FillRectColor(dc, {cx - size / 2 + i, cy - half, cx - size / 2 + i + 1, cy + half + 1}, color);
            break;
        case Direction::Right:
            gdi::FillRectColor(dc, {cx + size / 2 - i, cy - half, cx + size / 2 - i + 1, cy + half + 1}, color);
            break;
        }
    }
}

// A raised box with a black outline (an arrow box or the thumb); pressed, it lies flat.
void BoxWithOutline(HDC dc, const Rect& box, bool pressed)
{
    gdi::FrameRectColor(dc, box, C(COLOR_WINDOWFRAME), 1);
    Rect face{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    gdi::FillRectColor(dc, face, C(COLOR_BTNFACE));
    if (pressed) {
        gdi::FrameRectColor(dc, face, C(COLOR_BTNSHADOW), 1);
    } else {
        gdi::Draw3DEdge(dc, face, C(COLOR_BTNHIGHLIGHT), C(COLOR_BTNSHADOW), 1);
        gdi::FillRectColor(dc, {face.left + 1, face.bottom - 2, face.right - 1, face.bottom - 1}, C(COLOR_BTNSHADOW));
        gdi::FillRectColor(dc, {face.right - 2, face.top + 1, face.right - 1, face.bottom - 1}, C(COLOR_BTNSHADOW));
    }
}

ScrollBarState* StateOf(HWND hwnd, int bar)
{
    if (bar == SB_CTL) {
        return ControlState(hwnd);
    }
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    return bar == SB_VERT ? &w->vScroll : bar == SB_HORZ ? &w->hScroll : nullptr;
}

// The bar's rectangle in coordinates of `dc`: a window DC for a window's own bar, the control's
// client DC for a control. Empty when the bar is not there.
Rect BarRect(HWND hwnd, int bar)
{
    if (bar == SB_CTL) {
        RECT client{};
        GetClientRect(hwnd, &client);
        return gdi::FromRECT(client);
    }
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr) {
        return {};
    }
    FrameLayout f = LayoutFrame(*w, w->window.width(), w->window.height());
    return bar == SB_VERT ? f.vScroll : f.hScroll;
}

bool IsVertical(HWND hwnd, int bar)
{
    return bar == SB_CTL ? (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0 : bar == SB_VERT;
}

void DrawNow(HWND hwnd, int bar, ScrollPart pressed, int trackPos)
{
    ScrollBarState* st = StateOf(hwnd, bar);
    Rect rect = BarRect(hwnd, bar);
    if (st == nullptr || rect.empty() || !IsVisibleOnScreen(hwnd)) {
        return;
    }
    HDC dc = bar == SB_CTL ? GetDC(hwnd) : GetFrameDC(hwnd);
    if (dc == 0) {
        return;
    }
    DrawBar(dc, MeasureBar(rect, IsVertical(hwnd, bar), *st, trackPos), pressed, IsWindowEnabled(hwnd));
    ReleaseDC(hwnd, dc);
}

}  // namespace

BarGeometry MeasureBar(const Rect& bar, bool vertical, const ScrollBarState& state, int trackPos)
{
    BarGeometry g;
    g.bar = bar;
    g.vertical = vertical;
    const int length = g.length();
    const int arrow = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    const int thumb = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    g.arrow = std::min(arrow, length / 2);
    // The thumb's outline may lie on the arrow boxes' inner lines at either end.
    const int room = length - 2 * g.arrow + 2;
    if (state.max > state.min && room >= thumb) {
        g.thumbLength = thumb;
        g.travel = room - thumb;
        const int pos = std::clamp(trackPos >= 0 ? trackPos : state.pos, state.min, state.max);
        g.thumbStart =
            g.arrow - 1 + static_cast<int>(static_cast<long>(pos - state.min) * g.travel / (state.max - state.min));
    }
    return g;
}

ScrollPart PartAt(const BarGeometry& g, int x, int y)
{
    if (!g.bar.contains(x, y)) {
        return ScrollPart::None;
    }
    const int at = g.along(x, y);
    if (at < g.arrow) {
        return ScrollPart::LineUp;
    }
    if (at >= g.length() - g.arrow) {
        return ScrollPart::LineDown;
    }
    if (g.thumbLength == 0) {
        return ScrollPart::None;
    }
    if (at < g.thumbStart) {
        return ScrollPart::PageUp;
    }
    return at < g.thumbStart + g.thumbLength ? ScrollPart::Thumb : ScrollPart::PageDown;
}

int PositionAt(const BarGeometry& g, const ScrollBarState& state, int thumbStart)
{
    if (g.travel <= 0 || state.max <= state.min) {
        return state.min;
    }
    const int moved = std::clamp(thumbStart - (g.arrow - 1), 0, g.travel);
    // Rounded to the nearest position, so that the thumb lands where it was let go.
    const long span = state.max - state.min;
    return state.min + static_cast<int>((moved * span + g.travel / 2) / g.travel);
}

void DrawBar(HDC dc, const BarGeometry& g, ScrollPart pressed, bool enabled)
{
    if (g.bar.empty()) {
        return;
    }
    const int length = g.length();
    gdi::FillRectColor(dc, g.bar, C(COLOR_SCROLLBAR));
    gdi::FrameRectColor(dc, g.bar, C(COLOR_WINDOWFRAME), 1);
    if (g.arrow <= 2) {
        return;
    }
    const bool scrolls = enabled && g.thumbLength > 0;
    const COLORREF glyph = C(scrolls ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    Rect first = Span(g, 0, g.arrow);
    Rect last = Span(g, length - g.arrow, length);
    BoxWithOutline(dc, first, pressed == ScrollPart::LineUp);
    BoxWithOutline(dc, last, pressed == ScrollPart::LineDown);
    const int shift = 1;  // a pressed arrow moves down and right
    Rect firstGlyph = pressed == ScrollPart::LineUp ? first.offset(shift, shift) : first;
    Rect lastGlyph = pressed == ScrollPart::LineDown ? last.offset(shift, shift) : last;
    ArrowGlyph(dc, firstGlyph, g.vertical ? Direction::Up : Direction::Left, glyph);
    ArrowGlyph(dc, lastGlyph, g.vertical ? Direction::Down : Direction::Right, glyph);
    if (g.thumbLength == 0) {
        return;
    }
    // A held page part shows inverted, between the arrow box and the thumb.
    auto inner = [&](Rect r) {
        return g.vertical ? Rect{r.left + 1, r.top, r.right - 1, r.bottom}
                          : Rect{r.left, r.top + 1, r.right, r.bottom - 1};
    };
    if (pressed == ScrollPart::PageUp) {
        gdi::InvertRectArea(dc, inner(Span(g, g.arrow, g.thumbStart)));
    } else if (pressed == ScrollPart::PageDown) {
        gdi::InvertRectArea(dc, inner(Span(g, g.thumbStart + g.thumbLength, length - g.arrow)));
    }
    BoxWithOutline(dc, Span(g, g.thumbStart, g.thumbStart + g.thumbLength), false);
}

void RedrawScrollBar(HWND hwnd, int bar) { DrawNow(hwnd, bar, ScrollPart::None, -1); }

void TrackScrollBar(HWND hwnd, int bar, POINT screenPoint)
{
    ScrollBarState* st = StateOf(hwnd, bar);
    if (st == nullptr || !IsWindowEnabled(hwnd)) {
        return;
    }
    // Screen coordinates less this origin give the coordinates the bar's rectangle is in.
    POINT origin{0, 0};
    if (bar == SB_CTL) {
        ClientToScreen(hwnd, &origin);
    } else {
        RECT window{};
        GetWindowRect(hwnd, &window);
        origin = {window.left, window.top};
    }
    const bool vertical = IsVertical(hwnd, bar);
    const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    const WindowRef self(hwnd);
    const WindowRef target(bar == SB_CTL ? GetParent(hwnd) : hwnd);
    const HWND control = bar == SB_CTL ? hwnd : 0;
    auto tell = [&](WORD code, int pos) {
        if (target) {
            SendMessage(target.hwnd(), message, code, MAKELONG(static_cast<WORD>(pos), control));
            UpdateWindow(target.hwnd());  // what scrolled shows while the button is still held
        }
    };

    BarGeometry g = MeasureBar(BarRect(hwnd, bar), vertical, *st, -1);
    const ScrollPart part = PartAt(g, screenPoint.x - origin.x, screenPoint.y - origin.y);
    if (part == ScrollPart::None) {
        return;
    }
    const int grab = g.along(screenPoint.x - origin.x, screenPoint.y - origin.y) - g.thumbStart;
    const ScrollBarState start = *st;
    int trackPos = start.pos;
    bool inside = true;
    SetCapture(hwnd);
    switch (part) {
    case ScrollPart::LineUp:
        tell(SB_LINEUP, 0);
        break;
    case ScrollPart::LineDown:
        tell(SB_LINEDOWN, 0);
        break;
    case ScrollPart::PageUp:
        tell(SB_PAGEUP, 0);
        break;
    case ScrollPart::PageDown:
        tell(SB_PAGEDOWN, 0);
        break;
    default:
        break;
    }
    DrawNow(hwnd, bar, part, -1);
    display::InputEvent e;
    for (;;) {
        if (!NextRawInput(e, true)) {
            if (InputEnded() || !self) {
                break;
            }
            continue;
        }
        if (!self) {
            break;
        }
        const bool up = e.kind == display::InputKind::ButtonUp;
        if (e.kind == display::InputKind::MouseMove || up) {
            S().cursorPos = {static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)};
            st = StateOf(hwnd, bar);
            if (st == nullptr) {
                break;
            }
            g = MeasureBar(BarRect(hwnd, bar), vertical, start, -1);
            const int x = e.x - origin.x;
            const int y = e.y - origin.y;
            if (part == ScrollPart::Thumb) {
                // Far off the bar across its width the thumb goes back where it started.
                const int across =
                    vertical ? std::max(g.bar.left - x, x - g.bar.right) : std::max(g.bar.top - y, y - g.bar.bottom);
                const int thickness = vertical ? g.bar.width() : g.bar.height();
                const int pos = across > 2 * thickness ? start.pos : PositionAt(g, start, g.along(x, y) - grab);
                if (pos != trackPos) {
                    trackPos = pos;
                    tell(SB_THUMBTRACK, trackPos);
                }
                DrawNow(hwnd, bar, ScrollPart::Thumb, trackPos);
            } else {
                const bool now = PartAt(MeasureBar(BarRect(hwnd, bar), vertical, *st, -1), x, y) == part;
                if (now != inside) {
                    inside = now;
                    DrawNow(hwnd, bar, inside ? part : ScrollPart::None, -1);
                }
            }
        }
        if (up) {
            UpdateKeyState(e.button == display::MouseButton::Right ? VK_RBUTTON : VK_LBUTTON, false);
            break;
        }
    }
    if (GetCapture() == hwnd) {
        ReleaseCapture();
    }
    if (part == ScrollPart::Thumb) {
        tell(SB_THUMBPOSITION, trackPos);
    }
    tell(SB_ENDSCROLL, 0);
    if (self) {
        RedrawScrollBar(hwnd, bar);
    }
}

}  // namespace emu::user

using namespace emu::user;

int16_t SetScrollPos(HWND hwnd, int16_t bar, int16_t position, BOOL redraw)
{
    ScrollBarState* st = StateOf(hwnd, bar);
    if (st == nullptr) {
        return 0;
    }
    const int before = st->pos;
    st->pos = std::clamp<int>(position, st->min, std::max(st->min, st->max));
    if (redraw && st->pos != before) {
        RedrawScrollBar(hwnd, bar);
    }
    return static_cast<int16_t>(before);
}

int16_t GetScrollPos(HWND hwnd, int16_t bar)
{
    ScrollBarState* st = StateOf(hwnd, bar);
    return st != nullptr ? static_cast<int16_t>(st->pos) : 0;
}

void SetScrollRange(HWND hwnd, int16_t bar, int16_t minimum, int16_t maximum, BOOL redraw)
{
    ScrollBarState* st = StateOf(hwnd, bar);
    if (st == nullptr || maximum < minimum || maximum - minimum > 0x7FFF) {
        return;  // the range must run upwards and span at most 32767
    }
    const ScrollBarState before = *st;
    st->min = minimum;
    st->max = maximum;
    st->pos = std::clamp(st->pos, st->min, st->max);
    if (bar != SB_CTL) {
        // An empty range hides a window's own bar; a range that is not shows it again.
        ShowScrollBar(hwnd, static_cast<WORD>(bar), maximum > minimum);
    }
    st = StateOf(hwnd, bar);
    if (redraw && st != nullptr && (st->min != before.min || st->max != before.max || st->pos != before.pos)) {
        RedrawScrollBar(hwnd, bar);
    }
}

void GetScrollRange(HWND hwnd, int16_t bar, int16_t* minimum, int16_t* maximum)
{
    ScrollBarState* st = StateOf(hwnd, bar);
    if (minimum != nullptr) {
        *minimum = st != nullptr ? static_cast<int16_t>(st->min) : 0;
    }
    if (maximum != nullptr) {
        *maximum = st != nullptr ? static_cast<int16_t>(st->max) : 0;
    }
}

void ShowScrollBar(HWND hwnd, WORD bar, BOOL show)
{
    if (bar == SB_CTL) {
        if (IsScrollBarControl(hwnd)) {
            ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        }
        return;
    }
    Window* w = FindNonDesktop(hwnd);
    if (w == nullptr || bar > SB_BOTH) {
        return;
    }
    // Both bars change together, so the frame is recomputed once.
    DWORD flags = bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    DWORD style = show ? (w->style | flags) : (w->style & ~flags);
    if (style != w->style) {
        w->style = style;
        FrameChanged(hwnd);
    }
}
