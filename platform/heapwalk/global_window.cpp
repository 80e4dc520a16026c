// The walker's main window: every global segment, one line each, with a selected line that the
// mouse and the arrow keys move; Enter or a double click walks the selected segment's heap.
#include <algorithm>
#include <cstdio>

#include "platform/heapwalk/walker.h"

namespace emu::heapwalk::detail {
namespace {

constexpr const char* kClassName = "HeapWalkGlobal";
constexpr int kHeaderLines = 2;  // the totals and the column names
constexpr int kMargin = 2;

// The sizes a paint or a hit test needs. visibleRows counts whole rows below the header lines and
// is at least 1, even in a window too low to show any.
struct Geometry {
    TextMetrics text;
    int width = 0;
    int visibleRows = 1;
};

Geometry Measure(HWND hwnd, HDC dc)
{
    Geometry g;
    g.text = SelectListingFont(dc);
    RECT client;
    GetClientRect(hwnd, &client);
    g.width = client.right;
    // With a client height of 400 and lines of 12, this is (400 - 24) / 12 = 31 whole rows.
    g.visibleRows = std::max(1, (client.bottom - kHeaderLines * g.text.lineHeight) / g.text.lineHeight);
    return g;
}

// For callers outside WM_PAINT, which have no DC of their own: borrows one for the measurement and
// gives it back.
Geometry MeasureNow(HWND hwnd)
{
    HDC dc = GetDC(hwnd);
    Geometry g = Measure(hwnd, dc);
    ReleaseDC(hwnd, dc);
    return g;
}

// The selection is kept as a selector, not as a row number, so it stays on its segment when the
// order changes or rows come and go. The row is looked up afresh each time; -1 means that the
// segment is not listed.
int IndexOf(const std::vector<GlobalRow>& rows, WORD selector)
{
    auto it = std::find_if(rows.begin(), rows.end(), [&](const GlobalRow& r) { return r.selector == selector; });
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

void Paint(HWND hwnd)
{
    WalkerState& s = Walker();
    const std::vector<GlobalRow> rows = GlobalRows(s.order);
    const int selected = IndexOf(rows, s.selected);
    // The scroll bar first: showing or hiding it changes the width there is to paint.
    s.globalTop = PaintedTop(hwnd, s.globalTop, s.globalRevealed, selected, MeasureNow(hwnd).visibleRows,
                             static_cast<int>(rows.size()));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Measured again, since the client width may have changed with the scroll bar.
    const Geometry g = Measure(hwnd, dc);
    // Keeps the text of the same rows that are drawn below, so the stored listing and the picture
    // agree.
    s.shownGlobal = GlobalListingText(rows, s.order);
    const int lh = g.text.lineHeight;
    DrawListingLine(dc, kMargin, 0, GlobalHeaderLine() + ", sorted by " + SortOrderText(s.order), false, g.width, lh);
    DrawListingLine(dc, kMargin, lh, GlobalColumnsLine(), false, g.width, lh);
    // Goes one row past the whole rows that fit, so a row cut off by the bottom edge is drawn as
    // well.
    for (int i = s.globalTop, line = kHeaderLines;
         i < static_cast<int>(rows.size()) && line < kHeaderLines + g.visibleRows + 1; ++i, ++line) {
        DrawListingLine(dc, kMargin, line * lh, FormatGlobalRow(rows[static_cast<size_t>(i)]), i == selected, g.width,
                        lh);
    }
    EndPaint(hwnd, &ps);
}

// With `absolute` set, delta is the row to go to; otherwise it is a distance from the selected
// row. If nothing listed is selected, a relative move of any size goes to the first row.
void MoveSelection(HWND hwnd, int delta, bool absolute)
{
    WalkerState& s = Walker();
    const std::vector<GlobalRow> rows = GlobalRows(s.order);
    if (rows.empty()) {
        return;
    }
    const int current = IndexOf(rows, s.selected);
    int next = absolute ? delta : (current < 0 ? 0 : current + delta);
    // Lets callers overshoot: in a list of 10 rows, the End key's 0xFFFF becomes row 9, and Up on
    // row 0 stays there.
    next = std::clamp(next, 0, static_cast<int>(rows.size()) - 1);
    s.selected = rows[static_cast<size_t>(next)].selector;
    s.globalTop = ScrollToShow(s.globalTop, next, MeasureNow(hwnd).visibleRows, static_cast<int>(rows.size()));
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The row under a client point, or -1.
int RowAt(HWND hwnd, int y)
{
    const Geometry g = MeasureNow(hwnd);
    const int line = y / g.text.lineHeight - kHeaderLines;
    if (line < 0) {
        return -1;
    }
    // The bottom of the window may be blank when the list is short, so the index is checked
    // against the current number of rows.
    const int index = Walker().globalTop + line;
    return index < static_cast<int>(GlobalRows(Walker().order).size()) ? index : -1;
}

// The selected segment when it holds a local heap; otherwise a beep or a word why not.
WORD SelectedHeap(HWND hwnd)
{
    // Returns 0 once the user has been told, so the callers just test the result and do nothing
    // further.
    const WORD selector = Walker().selected;
    const std::vector<GlobalRow> rows = GlobalRows(Walker().order);
    const int index = IndexOf(rows, selector);
    if (index < 0) {
        MessageBeep(0);
        return 0;
    }
    if (!rows[static_cast<size_t>(index)].holdsLocalHeap) {
        char text[80];
        std::snprintf(text, sizeof text, "Segment %04X holds no local heap.", selector);
        MessageBox(hwnd, text, "Heap Walker", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return selector;
}

void OnCommand(HWND hwnd, WORD id)
{
    switch (id) {
    case kSave:
        SaveListingOf(hwnd);
        break;
    case kExit:
        Close();
        break;
    case kSortByAddress:
        SetSortOrder(SortOrder::Address);
        break;
    case kSortBySize:
        SetSortOrder(SortOrder::Size);
        break;
    case kSortByFlags:
        SetSortOrder(SortOrder::Flags);
        break;
    case kLocalWalk:
        if (WORD selector = SelectedHeap(hwnd)) {
            OpenLocalWalk(selector);
        }
        break;
    case kInfo:
        if (WORD selector = SelectedHeap(hwnd)) {
            ShowInfo(hwnd, selector);
        }
        break;
    case kCheck:
        if (WORD selector = SelectedHeap(hwnd)) {
            ShowCheck(hwnd, selector);
        }
        break;
    default:
        break;
    }
}

LRESULT GlobalWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_SIZE:
        // Breaks instead of returning, so the default procedure still handles the message.
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case WM_COMMAND:
        OnCommand(hwnd, wParam);
        return 0;
    // Scrolling moves only the top row and leaves the selection as it was. In the 16-bit message
    // layout the scroll code is in wParam and the thumb position in the low word of lParam.
    case WM_VSCROLL: {
        WalkerState& s = Walker();
        const int count = static_cast<int>(GlobalRows(s.order).size());
        s.globalTop =
            ScrolledTop(wParam, static_cast<int16_t>(LOWORD(lParam)), s.globalTop, MeasureNow(hwnd).visibleRows, count);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_KEYDOWN: {
        // One row less than fits, so a row of the old page stays in view, but never 0, or the page
        // keys would do nothing in a low window.
        const int page = std::max(1, MeasureNow(hwnd).visibleRows - 1);
        switch (wParam) {
        case VK_UP:
            MoveSelection(hwnd, -1, false);
            return 0;
        case VK_DOWN:
            MoveSelection(hwnd, 1, false);
            return 0;
        case VK_PRIOR:
            MoveSelection(hwnd, -page, false);
            return 0;
        case VK_NEXT:
            MoveSelection(hwnd, page, false);
            return 0;
        case VK_HOME:
            MoveSelection(hwnd, 0, true);
            return 0;
        case VK_END:
            MoveSelection(hwnd, 0xFFFF, true);
            return 0;
        case VK_RETURN:
            OnCommand(hwnd, kLocalWalk);
            return 0;
        default:
            break;
        }
        break;
    }
    // The second press of a double click arrives as WM_LBUTTONDBLCLK instead of WM_LBUTTONDOWN,
    // because the class has CS_DBLCLKS. Both select the row, so the walk that follows uses the one
    // under the mouse.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The coordinate is signed, so the high word is cast before it is widened.
        const int row = RowAt(hwnd, static_cast<int16_t>(HIWORD(lParam)));
        if (row >= 0) {
            MoveSelection(hwnd, row, true);
            if (message == WM_LBUTTONDBLCLK) {
                OnCommand(hwnd, kLocalWalk);
            }
        }
        return 0;
    }
    // The local window goes down with the main one. The handles and the stored listing are then
    // cleared, so nothing refers to a destroyed window. The test on the handle leaves the shared
    // state alone if this is not the window recorded there.
    case WM_DESTROY:
        if (Walker().global == hwnd) {
            if (HWND local = Walker().local; local != 0 && IsWindow(local)) {
                DestroyWindow(local);
            }
            Walker().local = 0;
            Walker().global = 0;
            Walker().shownGlobal.clear();
        }
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

HWND CreateGlobalWindow(bool activate)
{
    RegisterWalkerClass(kClassName, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, GlobalWndProc);
    // Read before the walker's window is made, so that it names the window the user was working
    // in.
    const HWND program = GetActiveWindow();
    const RECT place = GlobalWindowPlace(program);
    HWND hwnd = CreateWalkerWindow(kClassName, "Heap Walker", place, MakeGlobalMenu());
    if (hwnd == 0) {
        return 0;
    }
    Walker().global = hwnd;
    SetSortOrder(Walker().order);
    // With no active window there is nothing to place the walker behind, so it is shown normally
    // even when activation was not asked for.
    if (activate || program == 0) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
    } else {
        // Opened for the program's session: the program keeps the activation and stays on top,
        // so the walker never stands in the way of its menus. A click or F11 brings it forward.
        SetWindowPos(hwnd, program, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
    return hwnd;
}

}  // namespace emu::heapwalk::detail
