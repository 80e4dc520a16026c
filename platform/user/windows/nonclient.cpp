// The non-client area as Windows 3.1 draws it: sizing borders with their corner notches, dialog
// frames, thin borders, the caption with the system menu box and the minimise and maximise
// buttons, the menu bar (drawn by the menu code through its hooks), and minimised windows as
// their class icon with the title below.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/user/controls/scrollbar.h"
#include "platform/user/windows/metrics.h"
#include "platform/user/windows/nonclient.h"
#include "platform/user/windows/paint.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"
#include "platform/user/windows/window_ref.h"

namespace emu::user {

// The hooks live in the shared state and may be empty, one by one or all together, so the code
// here tests a hook before calling it.
void SetMenuBarHooks(MenuBarHooks hooks) { S().menuHooks = std::move(hooks); }
const MenuBarHooks& MenuHooks() { return S().menuHooks; }

namespace {

int MenuBarHeight(const Window& w, int width)
{
    const auto& hooks = MenuHooks();
    if (hooks.barHeight) {
        // The bar may wrap to several lines, so the height depends on the width. A negative answer
        // counts as 0.
        return std::max(hooks.barHeight(w.hwnd, w.menu, width), 0);
    }
    return GetSystemMetrics(SM_CYMENU);
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. A test for nonzero would take a
// window with just a thin border for one with a caption.
bool HasCaption(const Window& w) { return (w.style & WS_CAPTION) == WS_CAPTION; }

// The window's scroll bars take the right and bottom of what would be its client area; each
// bar's outline lies on the border (or the caption's or menu bar's line) next to it, so the
// lines are not doubled. A bar that finds no room is left out.
void LayOutScrollBars(const Window& w, FrameLayout& f)
{
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    Rect& c = f.client;
    // Whether there is room for each bar is decided from the full client area, before either has
    // taken its share.
    const bool vertical = (w.style & WS_VSCROLL) && c.width() >= cx;
    const bool horizontal = (w.style & WS_HSCROLL) && c.height() >= cy;
    const int onBorder = f.border > 0 ? 1 : 0;
    const int onTop = c.top > 0 ? 1 : 0;
    if (vertical) {
        // With a border of 1, a client right of 100 and a bar 17 wide, the client shrinks by 16 to
        // 84 and the bar covers 84 to 101, its last column being the border. Without a border it
        // shrinks by 17, to 83, and the bar ends at 100.
        c.right -= cx - onBorder;
    }
    if (horizontal) {
        c.bottom -= cy - onBorder;
    }
    // Both cuts must be made before either bar is placed: the vertical bar ends at the client
    // bottom the horizontal one has already raised. Alone, it reaches one pixel further, onto the
    // border.
    if (vertical) {
        f.vScroll = {c.right, c.top - onTop, c.right + cx, c.bottom + (horizontal ? 0 : onBorder)};
    }
    if (horizontal) {
        f.hScroll = {c.left - onBorder, c.bottom, c.right + (vertical ? 0 : onBorder), c.bottom + cy};
    }
    // With two bars neither runs into the corner, and this square fills it.
    if (vertical && horizontal) {
        f.sizeBox = {c.right, c.bottom, c.right + cx, c.bottom + cy};
    }
}

}  // namespace

FrameLayout LayoutFrame(const Window& w, int width, int height)
{
    FrameLayout f;
    // An icon has no frame parts, and their rectangles stay empty. NcCalcSize, NcHitTest and
    // NcPaint each treat icons apart.
    if (w.style & WS_MINIMIZE) {
        f.client = {0, 0, 0, 0};
        return f;
    }
    // The order settles styles that overlap. A sizing frame wins over the rest, a dialog frame
    // needs WS_DLGFRAME without WS_BORDER, and the last test also catches captioned windows,
    // because WS_CAPTION contains WS_BORDER.
    if (w.style & WS_THICKFRAME) {
        f.thick = true;
        f.border = GetSystemMetrics(SM_CXFRAME);
    } else if ((w.exStyle & WS_EX_DLGMODALFRAME) || (w.style & WS_CAPTION) == WS_DLGFRAME) {
        f.dialog = true;
        f.border = GetSystemMetrics(SM_CXDLGFRAME);
    } else if (w.style & WS_BORDER) {
        f.border = GetSystemMetrics(SM_CXBORDER);
    }
    int b = f.border;
    int y = b;
    if (HasCaption(w)) {
        int h = GetSystemMetrics(SM_CYCAPTION) - 1;  // the line below belongs to the caption
        // With a border of 4 and SM_CYCAPTION at 20, the caption takes rows 4 to 22, its line row
        // 23, and what follows starts at 24.
        f.caption = {b, y, width - b, y + h};
        int box = h;
        if (w.style & WS_SYSMENU) {
            f.sysMenuBox = {f.caption.left, f.caption.top, f.caption.left + box, f.caption.bottom};
        }
        // The buttons are packed from the right. In a window 200 wide with a border of 4 and boxes
        // of 19, the maximise box runs from 177 to 196 and the minimise box from 158 to 177;
        // without the first, the second moves out to 196.
        int right = f.caption.right;
        if (w.style & WS_MAXIMIZEBOX) {
            f.maxBox = {right - box, f.caption.top, right, f.caption.bottom};
            right -= box;
        }
        if (w.style & WS_MINIMIZEBOX) {
            f.minBox = {right - box, f.caption.top, right, f.caption.bottom};
        }
        y += h + 1;
    }
    // A child gets no menu bar whatever w.menu holds; in the Windows API a child's menu argument
    // is its control id.
    if (!(w.style & WS_CHILD) && w.menu != 0) {
        int h = MenuBarHeight(w, width - 2 * b);
        f.menuBar = {b, y, width - b, y + h};
        y += h + 1;
    }
    // The clamps keep the client from turning inside out in a small window. With height 10, border
    // 4 and y at 24, the bottom is 6 and the top is pulled up to 6, an empty client. A width of 5
    // gives left and right both 4.
    f.client = {b, std::min(y, std::max(height - b, b)), std::max(width - b, b), std::max(height - b, b)};
    if (f.client.bottom < f.client.top) {
        f.client.bottom = f.client.top;
    }
    // This has to come last, as it cuts the bars out of the finished client area.
    LayOutScrollBars(w, f);
    return f;
}

LRESULT NcCalcSize(HWND hwnd, LPARAM lParam)
{
    Window* w = Find(hwnd);
    if (w == nullptr || lParam == 0) {
        return 0;
    }
    RECT r;
    FarRead(&r, static_cast<FARPTR>(lParam), sizeof r);
    Rect win = gdi::FromRECT(r);
    FrameLayout f = LayoutFrame(*w, win.width(), win.height());
    // LayoutFrame works from the window's own corner, so the result is moved back to where the
    // caller's rectangle lies. A window at 100,50 to 300,200 with a border of 1 and nothing else
    // gets 101,51 to 299,199. An icon gets an empty client at its top left corner.
    Rect c = (w->style & WS_MINIMIZE) ? Rect{win.left, win.top, win.left, win.top} : f.client.offset(win.left, win.top);
    r = gdi::ToRECT(c);
    FarWrite(static_cast<FARPTR>(lParam), &r, sizeof r);
    return 0;
}

LRESULT NcHitTest(HWND hwnd, int sx, int sy)
{
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return HTNOWHERE;
    }
    Rect wr = WindowRectOnScreen(*w);
    if (!wr.contains(sx, sy)) {
        return HTNOWHERE;
    }
    // The whole icon counts as caption, so it can be dragged by any point and a click on it
    // reaches the caption case of NcButtonDown.
    if (w->style & WS_MINIMIZE) {
        return HTCAPTION;
    }
    if (ClientRectOnScreen(*w).contains(sx, sy)) {
        return HTCLIENT;
    }
    int x = sx - wr.left, y = sy - wr.top, W = wr.width(), H = wr.height();
    FrameLayout f = LayoutFrame(*w, W, H);
    int b = f.border;
    // The border is tested before the scroll bars, whose outline lies on it, so the shared pixels
    // belong to the frame. HTBORDER lies outside the sizing codes and a press on it does nothing.
    if (x < b || y < b || x >= W - b || y >= H - b) {
        if (!f.thick) {
            return HTBORDER;
        }
        // The notches mark the corners: a caption's height (and the frame) from each corner.
        int k = GetSystemMetrics(SM_CYCAPTION) + b;
        // With a caption of 20 and a border of 4, k is 24: on the left edge, y 10 is HTTOPLEFT and
        // y 100 in a window 200 high is HTLEFT. In a window too small to keep the corners apart,
        // top wins over bottom and left over right.
        bool left = x < k, right = x >= W - k, top = y < k, bottom = y >= H - k;
        if (x < b) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        if (x >= W - b) return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
        if (y < b) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    }
    if (f.vScroll.contains(x, y)) return HTVSCROLL;
    if (f.hScroll.contains(x, y)) return HTHSCROLL;
    if (f.sysMenuBox.contains(x, y)) return HTSYSMENU;
    if (f.minBox.contains(x, y)) return HTMINBUTTON;
    if (f.maxBox.contains(x, y)) return HTMAXBUTTON;
    // The boxes lie inside the caption and so were tested first. The bottom row is included
    // because the dividing line there belongs to the caption, as it does to the menu bar below.
    if (!f.caption.empty() && y >= f.caption.top && y <= f.caption.bottom) return HTCAPTION;
    if (!f.menuBar.empty() && y >= f.menuBar.top && y <= f.menuBar.bottom) return HTMENU;
    // The square between two scroll bars ends up here, and NcButtonDown ignores a press on it.
    return HTNOWHERE;
}

Rect IconSlotAt(HWND parent, int n)
{
    Window* p = Find(parent);
    int pw = p != nullptr ? p->client.width() : ScreenWidth();
    int ph = p != nullptr ? p->client.height() : ScreenHeight();
    int sx = GetSystemMetrics(SM_CXICONSPACING), sy = GetSystemMetrics(SM_CYICONSPACING);
    // At least one per row, even in a parent narrower than a slot, or the divisions by perRow
    // below would fail.
    int perRow = std::max(pw / sx, 1);
    int h = GetSystemMetrics(SM_CYICON) + 32;  // the icon and two lines of title
    int col = n % perRow, row = n / perRow;
    // Rows are counted from the bottom up. With a parent 640 by 480, a spacing of 75 each way and
    // h at 64, a row holds 8; slot 9 is column 1 of row 1, from 75,341 to 150,405.
    return {col * sx, ph - (row + 1) * sy + (sy - h), col * sx + sx, ph - (row + 1) * sy + sy};
}

Rect IconSlot(HWND parent, HWND hwnd)
{
    Window* p = Find(parent);
    // The first slot from the bottom left that no other minimised sibling holds.
    for (int n = 0; n < 1000; ++n) {
        Rect slot = IconSlotAt(parent, n);
        bool taken = false;
        // Without a parent there are no siblings to compare, and the first slot is returned.
        if (p != nullptr) {
            for (HWND c : p->children) {
                Window* cw = Find(c);
                // A slot is held only by an icon that lies exactly on it, so an icon dragged away
                // frees its place even if it still overlaps it. The window itself is skipped and
                // may keep its slot.
                if (c != hwnd && cw != nullptr && (cw->style & WS_MINIMIZE) && cw->window == slot) {
                    taken = true;
                    break;
                }
            }
        }
        if (!taken) {
            return slot;
        }
    }
    // When a thousand slots are all taken, icons start to share the first one.
    return IconSlotAt(parent, 0);
}

namespace {

COLORREF C(int index) { return GetSysColor(static_cast<int16_t>(index)); }

void Line(HDC dc, int l, int t, int r, int b, COLORREF color) { gdi::FillRectColor(dc, {l, t, r, b}, color); }

// A triangle pointing up or down, centred in a box: the glyphs of the caption buttons.
void Triangle(HDC dc, const Rect& box, bool up, int yShift)
{
    int cx = (box.left + box.right) / 2;
    int rows = 4;
    int top = (box.top + box.bottom) / 2 - rows / 2 + yShift;
    for (int i = 0; i < rows; ++i) {
        // A row is 2 * half + 1 pixels wide: 1, 3, 5, 7 going down for an upward triangle and 7,
        // 5, 3, 1 for a downward one.
        int half = up ? i : rows - 1 - i;
        Line(dc, cx - half - 1, top + i, cx + half, top + i + 1, C(COLOR_BTNTEXT));
    }
}

void CaptionButton(HDC dc, const Rect& box, int kind)
{
    // The line at the button's left separates it from the caption.
    Line(dc, box.left, box.top, box.left + 1, box.bottom, C(COLOR_WINDOWFRAME));
    Rect face{box.left + 1, box.top, box.right, box.bottom};
    gdi::FillRectColor(dc, face, C(COLOR_BTNFACE));
    gdi::Draw3DEdge(dc, face, C(COLOR_BTNHIGHLIGHT), C(COLOR_BTNSHADOW), 2);
    // Kind 0 is the minimise button, 1 maximise, and anything else restore, with both triangles.
    // The shifts of 3 leave two empty rows between them.
    if (kind == 0) {
        Triangle(dc, face, false, 0);
    } else if (kind == 1) {
        Triangle(dc, face, true, 0);
    } else {
        Triangle(dc, face, true, -3);
        Triangle(dc, face, false, 3);
    }
}

void SystemMenuBox(HDC dc, const Rect& box)
{
    gdi::FillRectColor(dc, box, C(COLOR_BTNFACE));
    Line(dc, box.right - 1, box.top, box.right, box.bottom, C(COLOR_WINDOWFRAME));
    // The bar: a white bar with a black outline and a grey shadow, like a space bar.
    int w = box.width() - 1;
    // The bar is 13 by 3 pixels, so its outline leaves a white strip of 11 by 1. It is centred
    // without the box's dividing line, and the shadow is drawn first because the bar covers most
    // of it.
    Rect bar{box.left + w / 2 - 6, box.top + box.height() / 2 - 2, box.left + w / 2 + 7,
             box.top + box.height() / 2 + 1};
    gdi::FillRectColor(dc, bar.offset(1, 1), C(COLOR_BTNSHADOW));
    gdi::FillRectColor(dc, bar, C(COLOR_BTNHIGHLIGHT));
    gdi::FrameRectColor(dc, bar, C(COLOR_WINDOWFRAME), 1);
}

void PaintIconic(Window& w, HDC dc)
{
    Rect all{0, 0, w.window.width(), w.window.height()};
    Window* p = Find(w.parent);
    // The icon is drawn on its parent's class background so that it seems to lie directly on the
    // parent.
    HBRUSH back = (p != nullptr && p->cls != nullptr && p->cls->background != 0) ? BackgroundBrush(p->cls->background)
                                                                                 : SysColorBrush(COLOR_BACKGROUND);
    RECT ar = gdi::ToRECT(all);
    FillRect(dc, &ar, back);
    int ix = (all.width() - GetSystemMetrics(SM_CXICON)) / 2;
    HICON icon = w.cls != nullptr ? w.cls->icon : 0;
    if (icon != 0) {
        DrawIcon(dc, static_cast<int16_t>(ix), 0, icon);
    } else {
        // A window of a class without an icon shows an empty framed square.
        Rect sq{ix, 0, ix + GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
        gdi::FillRectColor(dc, sq, C(COLOR_WINDOW));
        gdi::FrameRectColor(dc, sq, C(COLOR_WINDOWFRAME), 1);
    }
    // The title goes below the icon, broken at blanks into lines as wide as the slot.
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    // Four pixels are held back for the two-pixel margin on either side of the title box below.
    const int room = all.width() - 4;
    while (at < w.text.size() && lines.size() < 2) {
        size_t end = w.text.find(' ', at);
        std::string word = w.text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? w.text.size() : end + 1;
        std::string joined = line.empty() ? word : line + " " + word;
        // A word is accepted on an empty line even when it is too wide, or it would never be
        // placed; the loop that draws the lines shortens it.
        if (!line.empty() && gdi::TextLineWidth(dc, joined, false) > room) {
            lines.push_back(line);
            line = word;
        } else {
            line = joined;
        }
    }
    // When the loop stopped because two lines were full, the word left over in line is dropped
    // here.
    if (!line.empty() && lines.size() < 2) {
        lines.push_back(line);
    }
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    bool active = w.ncActive;
    int y = GetSystemMetrics(SM_CYICON) + 2;
    for (std::string& text : lines) {
        // Characters go from the end until the text fits, but one is kept however narrow the slot.
        while (text.size() > 1 && gdi::TextLineWidth(dc, text, false) > room) {
            text.pop_back();
        }
        int tw = gdi::TextLineWidth(dc, text, false);
        Rect title{(all.width() - tw) / 2 - 2, y, (all.width() + tw) / 2 + 2, y + tm.tmHeight};
        if (active) {
            gdi::FillRectColor(dc, title, C(COLOR_ACTIVECAPTION));
        }
        gdi::DrawTextLine(dc, title.left + 2, y, text, active ? C(COLOR_CAPTIONTEXT) : C(COLOR_WINDOWTEXT), false);
        y += tm.tmHeight;
    }
}

}  // namespace

Region ActivationArea(const Window& w)
{
    const Rect window = WindowRectOnScreen(w);
    const int W = w.window.width(), H = w.window.height();
    FrameLayout f = LayoutFrame(w, W, H);
    const int below = f.caption.empty() ? f.border : f.caption.bottom + 1;
    Region area(window);
    // What remains is the border and the caption with its line. For a window of 200 by 150 with a
    // border of 4 and a caption ending at 23, the part taken out is 4,24 to 196,146, so menu bar,
    // scroll bars and client are not redrawn.
    area.subtract(Rect{f.border, below, W - f.border, H - f.border}.offset(window.left, window.top));
    return area;
}

Region MenuBarArea(const Window& w)
{
    FrameLayout f = LayoutFrame(w, w.window.width(), w.window.height());
    if (f.menuBar.empty()) {
        return Region();
    }
    const Rect window = WindowRectOnScreen(w);
    Rect bar = f.menuBar;
    // Takes in the line under the bar, which lies one row below the rectangle from LayoutFrame.
    bar.bottom += 1;
    return Region(bar.offset(window.left, window.top));
}

Region SystemMenuBoxArea(const Window& w)
{
    FrameLayout f = LayoutFrame(w, w.window.width(), w.window.height());
    if (f.sysMenuBox.empty()) {
        return Region();
    }
    const Rect window = WindowRectOnScreen(w);
    return Region(f.sysMenuBox.offset(window.left, window.top));
}

void NcPaintPart(HWND hwnd, const Region& area)
{
    WindowRef w(hwnd);
    if (!w || area.empty()) {
        return;
    }
    // Within a partial redraw already, only what both parts share.
    Region limit = area;
    if (w->ncLimit != nullptr) {
        limit.intersect(*w->ncLimit);
    }
    const Region* outer = w->ncLimit;
    // The window now points at a local, so the old limit must be put back before this function
    // returns. A null limit means the drawing is not restricted.
    w->ncLimit = &limit;
    NcPaint(hwnd);
    // Painting calls out to the menu hooks, so the window is checked again before it is written
    // to.
    if (w) {
        w->ncLimit = outer;
    }
}

void NcPaint(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (w == nullptr || hwnd == Desktop() || !IsVisibleOnScreen(hwnd)) {
        return;
    }
    if (w->style & WS_MINIMIZE) {
        HDC dc = GetWindowDC(hwnd);
        if (dc != 0) {
            PaintIconic(*w, dc);
            ReleaseDC(hwnd, dc);
        }
        return;
    }
    HDC dc = GetFrameDC(hwnd);
    if (dc == 0) {
        return;
    }
    int W = w->window.width(), H = w->window.height();
    FrameLayout f = LayoutFrame(*w, W, H);
    bool active = w->ncActive;
    int b = f.border;
    COLORREF frame = C(COLOR_WINDOWFRAME);
    // From the outside in, a border of 4 is one line of frame colour, two of fill and one more of
    // frame colour. A border of 1 is just the first line.
    if (b > 0) {
        gdi::FrameRectColor(dc, {0, 0, W, H}, frame, 1);
    }
    if (b > 2) {
        COLORREF fill = f.thick ? C(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                : C(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        gdi::FrameRectColor(dc, {1, 1, W - 1, H - 1}, fill, b - 2);
        gdi::FrameRectColor(dc, {b - 1, b - 1, W - b + 1, H - b + 1}, frame, 1);
        if (f.thick) {
            // The notches must stay at the same distance as the corners in NcHitTest, or the lines
            // would no longer show where sizing changes direction.
            int k = GetSystemMetrics(SM_CYCAPTION) + b;
            Line(dc, k, 0, k + 1, b, frame);
            Line(dc, W - k - 1, 0, W - k, b, frame);
            Line(dc, k, H - b, k + 1, H, frame);
            Line(dc, W - k - 1, H - b, W - k, H, frame);
            Line(dc, 0, k, b, k + 1, frame);
            Line(dc, 0, H - k - 1, b, H - k, frame);
            Line(dc, W - b, k, W, k + 1, frame);
            Line(dc, W - b, H - k - 1, W, H - k, frame);
        }
    }
    if (!f.caption.empty()) {
        gdi::FillRectColor(dc, f.caption, C(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        Line(dc, f.caption.left, f.caption.bottom, f.caption.right, f.caption.bottom + 1, frame);
        // These two close in as the boxes are drawn, and the title is centred in what is left
        // between them.
        int left = f.caption.left, right = f.caption.right;
        if (!f.sysMenuBox.empty()) {
            SystemMenuBox(dc, f.sysMenuBox);
            const auto& hooks = MenuHooks();
            if (hooks.systemBoxHot && hooks.systemBoxHot(hwnd)) {
                // Chosen, the box shows inverted, its dividing line left alone.
                Rect inside = f.sysMenuBox;
                inside.right -= 1;
                RECT box = gdi::ToRECT(inside);
                InvertRect(dc, &box);
            }
            left = f.sysMenuBox.right;
        }
        if (!f.maxBox.empty()) {
            CaptionButton(dc, f.maxBox, (w->style & WS_MAXIMIZE) ? 2 : 1);
            right = f.maxBox.left;
        }
        if (!f.minBox.empty()) {
            CaptionButton(dc, f.minBox, 0);
            right = f.minBox.left;
        }
        int tw = gdi::TextLineWidth(dc, w->text, false);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        // With left at 24, right at 158 and a title 60 wide, the text starts at 24 + 37, which is
        // 61. The margin never falls below 2.
        int x = left + std::max((right - left - tw) / 2, 2);
        int y = f.caption.top + (f.caption.height() - tm.tmHeight) / 2;
        // A title too long for the caption is cut where the buttons begin.
        if (tw <= right - left - 4) {
            gdi::DrawTextLine(dc, x, y, w->text, C(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT), false);
        } else {
            // The cutting is done on a copy, since w->text is also what WM_GETTEXT returns.
            std::string shown = w->text;
            while (!shown.empty() && gdi::TextLineWidth(dc, shown, false) > right - left - 4) {
                shown.pop_back();
            }
            gdi::DrawTextLine(dc, left + 2, y, shown, C(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT), false);
        }
    }
    if (!f.menuBar.empty()) {
        const auto& hooks = MenuHooks();
        if (hooks.drawBar) {
            hooks.drawBar(hwnd, w->menu, dc, gdi::ToRECT(f.menuBar));
        } else {
            gdi::FillRectColor(dc, f.menuBar, C(COLOR_MENU));
        }
        // LayoutFrame keeps one row free below the bar for this line.
        Line(dc, f.menuBar.left, f.menuBar.bottom, f.menuBar.right, f.menuBar.bottom + 1, frame);
    }
    if (!f.vScroll.empty()) {
        DrawBar(dc, MeasureBar(f.vScroll, true, w->vScroll, -1), ScrollPart::None, true);
    }
    if (!f.hScroll.empty()) {
        DrawBar(dc, MeasureBar(f.hScroll, false, w->hScroll, -1), ScrollPart::None, true);
    }
    if (!f.sizeBox.empty()) {
        gdi::FillRectColor(dc, f.sizeBox, C(COLOR_SCROLLBAR));
    }
    ReleaseDC(hwnd, dc);
}

}  // namespace emu::user
