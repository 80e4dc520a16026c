// The local walk window: the segment's title, the heap check's verdict and the summary, the step
// of the heap's history it shows, the picture of the whole segment with its legend, and every
// object of the heap in address order. A click on a cell or a line selects that object; Up and
// Down move the selection, Left and Right step back and forth through the history, Home and End
// go to its first and its present step (with Ctrl: the first and the last object).
#include <algorithm>
#include <cstdio>

#include "platform/heapwalk/picture.h"
#include "platform/heapwalk/walker.h"

namespace emu::heapwalk::detail {
namespace {

constexpr const char* kClassName = "HeapWalkLocal";
// The sum must match what Paint draws: two lines, then kSummaryLines, kStepLines and the legend,
// so 2 + 3 + 2 + 1 = 8. The picture starts right under this many lines, so a new text line needs a
// higher count here or the picture covers the legend.
constexpr int kTextLines = 8;  // title, verdict, three summary lines, two step lines, legend
constexpr size_t kSummaryLines = 3;
constexpr size_t kStepLines = 2;
constexpr int kMargin = 4;

// Nothing here is kept between messages. Painting, clicking and scrolling each measure afresh, and
// they agree on where things lie only because they all go through Measure with the shown view's
// segment size.
struct Geometry {
    TextMetrics text;
    int width = 0;
    PictureLayout picture;
    int listTop = 0;  // the column line; rows follow it
    int visibleRows = 1;
};

// Stacks the window from the top: text lines, picture, column line, rows. The picture may take
// half of the height left under the text, but at least four cells. With lines of 16 pixels and a
// client height of 400, the picture starts at 132 and may be 134 pixels high.
Geometry Measure(HWND hwnd, HDC dc, DWORD segmentSize)
{
    Geometry g;
    g.text = SelectListingFont(dc);
    RECT client;
    GetClientRect(hwnd, &client);
    g.width = client.right;
    const int lh = g.text.lineHeight;
    const int pictureTop = kTextLines * lh + kMargin;
    const int maxHeight = std::max(PictureLayout::kCellPixels * 4, (client.bottom - pictureTop) / 2);
    g.picture = LayOutPicture(segmentSize, kMargin, pictureTop, std::max(1, client.right - 2 * kMargin), maxHeight);
    g.listTop = pictureTop + g.picture.height() + kMargin;
    // The one taken off is the column line, and the division counts whole rows only: 200 pixels at
    // 16 a line hold 12 lines, so 11 rows. The lower bound of 1 keeps paging and scrolling working
    // in a window too small for any row.
    g.visibleRows = std::max(1, (client.bottom - g.listTop) / lh - 1);
    return g;
}

// For callers outside WM_PAINT: borrows the window's device context for the measuring and gives it
// back before returning.
Geometry MeasureNow(HWND hwnd, DWORD segmentSize)
{
    HDC dc = GetDC(hwnd);
    Geometry g = Measure(hwnd, dc, segmentSize);
    ReleaseDC(hwnd, dc);
    return g;
}

// The History menu's entries, greyed where they lead nowhere.
void EnableHistoryMenu(HWND hwnd)
{
    const LocalHistoryPosition position = LocalHistory();
    HMENU menu = GetMenu(hwnd);
    if (menu == 0) {
        return;
    }
    // Both backward entries share one state and both forward entries the other: at the first step
    // there is nothing to go back to, and at the present one nothing to go forward to.
    const UINT back = position.shown > position.first ? MF_ENABLED : MF_GRAYED;
    const UINT forward = position.present ? MF_GRAYED : MF_ENABLED;
    EnableMenuItem(menu, kStepBack, back);
    EnableMenuItem(menu, kFirstStep, back);
    EnableMenuItem(menu, kStepForward, forward);
    EnableMenuItem(menu, kPresentStep, forward);
}

// A row with what the step shown did to its block after it, as a run of its own.
void DrawLocalRow(HDC dc, const Geometry& g, int y, const LocalRow& row, bool selected)
{
    const std::string text = FormatLocalRow(row);
    DrawListingLine(dc, kMargin, y, text, selected, g.width, g.text.lineHeight);
    if (!row.mark.empty()) {
        const std::string mark = "[" + row.mark + "]";
        // Leaves two character widths between the row's text and the mark: after 40 characters the
        // mark starts at column 42. This counts on every character of the listing font being
        // equally wide.
        TextOut(dc, static_cast<int16_t>(kMargin + static_cast<int>(text.size() + 2) * g.text.charWidth),
                static_cast<int16_t>(y), mark.c_str(), static_cast<int16_t>(mark.size()));
    }
}

void Paint(HWND hwnd)
{
    WalkerState& s = Walker();
    const LocalWalkView view = ShownLocalView();
    const int count = static_cast<int>(view.rows.size());
    // Another step of the history can have fewer rows than the one selected in. A selection of 9
    // in a list of 5 becomes 4, and an empty list gives -1, which stands for no selection.
    if (s.localSelected >= count) {
        s.localSelected = count - 1;
    }
    // The scroll bar first: showing or hiding it changes the width there is to paint.
    s.localTop = PaintedTop(hwnd, s.localTop, s.localRevealed, s.localSelected,
                            MeasureNow(hwnd, view.segmentSize).visibleRows, count);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Taken from the same view that is drawn below, so the kept text and the painted window show
    // the same walk.
    s.shownLocal = LocalListingText(view);
    // Measured again rather than reused from above, because setting the scroll bar may have
    // changed the client width, and with it the picture's columns and height.
    const Geometry g = Measure(hwnd, dc, view.segmentSize);
    const int lh = g.text.lineHeight;

    DrawListingLine(dc, kMargin, 0, LocalTitleLine(view), false, g.width, lh);
    DrawListingLine(dc, kMargin, lh, VerdictLine(view), false, g.width, lh);
    const std::vector<std::string> summary = SummaryLines(view);
    for (size_t i = 0; i < summary.size() && i < kSummaryLines; ++i) {
        DrawListingLine(dc, kMargin, static_cast<int>(2 + i) * lh, summary[i], false, g.width, lh);
    }
    const std::vector<std::string> stepLines =
        view.stepLines.empty()
            ? std::vector<std::string>{"History: no change yet (Left, Right, Home, End step through it)"}
            : view.stepLines;
    for (size_t i = 0; i < stepLines.size() && i < kStepLines; ++i) {
        DrawListingLine(dc, kMargin, static_cast<int>(2 + kSummaryLines + i) * lh, stepLines[i], false, g.width, lh);
    }
    EnableHistoryMenu(hwnd);
    // Without a present view the legend and picture are skipped, but the room Measure set aside
    // for them stays, so the list does not move up.
    if (view.present) {
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        DrawLegend(dc, kMargin, static_cast<int>(2 + kSummaryLines + kStepLines) * lh, lh);
        DrawPicture(dc, g.picture, CellsOf(view, g.picture), s.localSelected);
    }
    DrawListingLine(dc, kMargin, g.listTop, LocalColumnsLine(), false, g.width, lh);
    for (int i = s.localTop, line = 1; i < count && line <= g.visibleRows + 1; ++i, ++line) {
        DrawLocalRow(dc, g, g.listTop + line * lh, view.rows[static_cast<size_t>(i)], i == s.localSelected);
    }
    EndPaint(hwnd, &ps);
}

// Callers may pass a row beyond either end, since it is clamped here; an empty list leaves the
// selection as it is. The repaint itself is left to the next WM_PAINT.
void Select(HWND hwnd, int row)
{
    WalkerState& s = Walker();
    const LocalWalkView view = ShownLocalView();
    const int count = static_cast<int>(view.rows.size());
    if (count == 0) {
        return;
    }
    s.localSelected = std::clamp(row, 0, count - 1);
    s.localTop = ScrollToShow(s.localTop, s.localSelected, MeasureNow(hwnd, view.segmentSize).visibleRows, count);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Tries the picture first and the list second, using the same geometry as Paint.
void Click(HWND hwnd, int x, int y)
{
    const WalkerState& s = Walker();
    const LocalWalkView view = ShownLocalView();
    const Geometry g = MeasureNow(hwnd, view.segmentSize);
    const int cell = g.picture.cellAt(x, y);
    if (cell >= 0) {
        const std::vector<Cell> cells = CellsOf(view, g.picture);
        // A cell that no block claims has row -1; clicking it leaves the selection alone.
        if (static_cast<size_t>(cell) < cells.size() && cells[static_cast<size_t>(cell)].row >= 0) {
            Select(hwnd, cells[static_cast<size_t>(cell)].row);
        }
        return;
    }
    // Taking one off skips the column line, which itself gives -1. With listTop 200 and lines of
    // 16, a click at y 240 gives 40 / 16 - 1 = 1, the second row in view.
    const int line = (y - g.listTop) / g.text.lineHeight - 1;
    if (y >= g.listTop && line >= 0 && s.localTop + line < static_cast<int>(view.rows.size())) {
        Select(hwnd, s.localTop + line);
    }
}

void OnCommand(HWND hwnd, WORD id)
{
    switch (id) {
    case kSave:
        SaveListingOf(hwnd);
        break;
    case kExit:
        CloseLocalWalk();
        break;
    case kInfo:
        ShowInfo(hwnd, Walker().localSelector);
        break;
    case kCheck:
        ShowCheck(hwnd, Walker().localSelector);
        break;
    case kGlobalList:
        Open(true);
        break;
    case kStepBack:
        StepLocalHistory(-1);
        break;
    case kStepForward:
        StepLocalHistory(1);
        break;
    case kFirstStep:
        ShowLocalStep(0);
        break;
    case kPresentStep:
        ShowPresentLocalStep();
        break;
    default:
        break;
    }
}

// Handled messages return 0; everything else, including keys without a case and WM_DESTROY after
// its cleanup, goes on to DefWindowProc.
LRESULT LocalWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_COMMAND:
        OnCommand(hwnd, wParam);
        return 0;
    case WM_VSCROLL: {
        WalkerState& s = Walker();
        const LocalWalkView view = ShownLocalView();
        // In the 16-bit message layout wParam holds the scroll code and the low word of lParam the
        // thumb position. Only the top row changes; the selection may scroll out of sight.
        s.localTop = ScrolledTop(wParam, static_cast<int16_t>(LOWORD(lParam)), s.localTop,
                                 MeasureNow(hwnd, view.segmentSize).visibleRows, static_cast<int>(view.rows.size()));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_KEYDOWN: {
        const int current = Walker().localSelected;
        // A page is one row less than fits, so a row of the old page stays in view: 11 visible
        // rows move by 10.
        const int page = std::max(1, MeasureNow(hwnd, ShownLocalView().segmentSize).visibleRows - 1);
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        switch (wParam) {
        case VK_UP:
            Select(hwnd, current < 0 ? 0 : current - 1);
            return 0;
        case VK_DOWN:
            // With nothing selected current is -1, so Down lands on row 0.
            Select(hwnd, current + 1);
            return 0;
        case VK_PRIOR:
            Select(hwnd, current - page);
            return 0;
        case VK_NEXT:
            Select(hwnd, current + page);
            return 0;
        case VK_LEFT:
            StepLocalHistory(-1);
            return 0;
        case VK_RIGHT:
            StepLocalHistory(1);
            return 0;
        case VK_HOME:
            if (ctrl) {
                Select(hwnd, 0);
            } else {
                ShowLocalStep(0);
            }
            return 0;
        case VK_END:
            if (ctrl) {
                // Meant to lie past the end: Select clamps it to the last row.
                Select(hwnd, 0xFFFF);
            } else {
                ShowPresentLocalStep();
            }
            return 0;
        case VK_ESCAPE:
            CloseLocalWalk();
            return 0;
        default:
            break;
        }
        break;
    }
    case WM_LBUTTONDOWN:
        // The cast to a signed word keeps coordinates left of or above the client area negative
        // instead of turning them into large positive ones.
        Click(hwnd, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_DESTROY:
        // Only the window on record clears the shared state; the destruction of any other window
        // of this class leaves it untouched.
        if (Walker().local == hwnd) {
            Walker().local = 0;
            Walker().shownLocal.clear();
            Walker().history.reset();
            Walker().shownStep.reset();
        }
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

std::string LocalWalkTitle(WORD selector)
{
    char title[40];
    std::snprintf(title, sizeof title, "Local Walk - %04X", selector);
    return title;
}

HWND CreateLocalWindow(WORD selector)
{
    // The redraw styles repaint the whole window on any change of size, which is needed because
    // the picture's columns and scale depend on both width and height.
    RegisterWalkerClass(kClassName, CS_HREDRAW | CS_VREDRAW, LocalWndProc);
    const RECT place = LocalWindowPlace(Walker().global);
    HWND hwnd = CreateWalkerWindow(kClassName, LocalWalkTitle(selector).c_str(), place, MakeLocalMenu());
    if (hwnd == 0) {
        return 0;
    }
    Walker().local = hwnd;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

// Writes the rectangle, in screen coordinates, only when it returns true. It fails when no local
// window is open or the offset lies past the segment.
bool LocalPictureCell(WORD offset, RECT& cell)
{
    const WalkerState& s = Walker();
    if (s.local == 0 || !IsWindow(s.local)) {
        return false;
    }
    const LocalWalkView view = ShownLocalView();
    const Geometry g = MeasureNow(s.local, view.segmentSize);
    const int index = g.picture.cellOf(offset);
    if (index < 0) {
        return false;
    }
    cell = g.picture.cellRect(index);
    // ClientToScreen converts one point at a time, so the rectangle travels as its two corners.
    POINT topLeft{cell.left, cell.top};
    POINT bottomRight{cell.right, cell.bottom};
    ClientToScreen(s.local, &topLeft);
    ClientToScreen(s.local, &bottomRight);
    cell = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    return true;
}

}  // namespace emu::heapwalk::detail

namespace emu::heapwalk {

bool PictureCellOnScreen(WORD offset, RECT& cell) { return detail::LocalPictureCell(offset, cell); }

}  // namespace emu::heapwalk
