// What the walker's two windows share: their class and creation, the listing font and lines,
// the menus, and the Info and Check boxes.
#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/heapwalk/walker.h"
#include "platform/user/tools.h"

namespace emu::heapwalk::detail {

// Does nothing when the class is already there, so it can be called before each window is created.
// The style and procedure of the first registration then stay in force.
void RegisterWalkerClass(const char* className, UINT style, WNDPROC procedure)
{
    WNDCLASS registered{};
    if (GetClassInfo(0, className, &registered)) {
        return;
    }
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // The brush field takes a system colour as its index plus one, which keeps index 0 apart from
    // a null brush.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = className;
    user::RegisterSystemClass(wc);
}

// Takes over the menu. A window destroys its menu along with itself, and when creation fails the
// menu is destroyed here, so the caller must not free it in either case.
HWND CreateWalkerWindow(const char* className, const char* title, const RECT& place, HMENU menu)
{
    HWND hwnd = CreateWindow(className, title, WS_OVERLAPPEDWINDOW, place.left, place.top,
                             static_cast<int16_t>(place.right - place.left),
                             static_cast<int16_t>(place.bottom - place.top), 0, menu, 0, 0);
    if (hwnd == 0) {
        DestroyMenu(menu);
    }
    return hwnd;
}

// Leaves the font selected in the DC, so lines drawn afterwards match the measurements returned.
TextMetrics SelectListingFont(HDC dc)
{
    SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    TextMetrics m;
    // At least 1, because callers divide by the line height.
    m.lineHeight = std::max(1, tm.tmHeight + tm.tmExternalLeading);
    // One character is enough to measure in a fixed-pitch font. A failed call gives 0, which
    // becomes 1.
    m.charWidth = std::max<int>(1, LOWORD(GetTextExtent(dc, "0", 1)));
    return m;
}

void DrawListingLine(HDC dc, int x, int y, const std::string& text, bool selected, int width, int lineHeight)
{
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    if (selected) {
        // The bar starts at column 0, not at x, so the margin is highlighted too.
        gdi::FillRectColor(dc, {0, y, std::max(width, x), y + lineHeight}, back);
    }
    SetBkColor(dc, back);
    SetTextColor(dc, fore);
    // The count is a signed 16-bit value. Without the cap a string of 40000 characters would give
    // a negative length, and TextOut would refuse it.
    TextOut(dc, static_cast<int16_t>(x), static_cast<int16_t>(y), text.c_str(),
            static_cast<int16_t>(std::min<size_t>(text.size(), 0x7FFF)));
}

namespace {

// Both windows use the same command ids here; only the caption of the exit item differs.
HMENU FilePopup(const char* exitText)
{
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kSave, "&Save...");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING, kExit, exitText);
    return file;
}

}  // namespace

HMENU MakeGlobalMenu()
{
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, FilePopup("E&xit"), "&File");
    HMENU sort = CreatePopupMenu();
    AppendMenu(sort, MF_STRING | MF_CHECKED, kSortByAddress, "By &Address");
    AppendMenu(sort, MF_STRING, kSortBySize, "By &Size");
    AppendMenu(sort, MF_STRING, kSortByFlags, "By &Flags");
    AppendMenu(bar, MF_POPUP, sort, "&Sort");
    HMENU walk = CreatePopupMenu();
    AppendMenu(walk, MF_STRING, kLocalWalk, "&Local Walk\tEnter");
    AppendMenu(walk, MF_STRING, kInfo, "&Info");
    AppendMenu(walk, MF_STRING, kCheck, "&Check");
    AppendMenu(bar, MF_POPUP, walk, "&Walk");
    return bar;
}

HMENU MakeLocalMenu()
{
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, FilePopup("&Close"), "&File");
    HMENU walk = CreatePopupMenu();
    AppendMenu(walk, MF_STRING, kInfo, "&Info");
    AppendMenu(walk, MF_STRING, kCheck, "&Check");
    AppendMenu(walk, MF_SEPARATOR, 0, nullptr);
    AppendMenu(walk, MF_STRING, kGlobalList, "&Global List");
    AppendMenu(bar, MF_POPUP, walk, "&Walk");
    HMENU history = CreatePopupMenu();
    AppendMenu(history, MF_STRING, kStepBack, "&Back\tLeft");
    AppendMenu(history, MF_STRING, kStepForward, "&Forward\tRight");
    AppendMenu(history, MF_SEPARATOR, 0, nullptr);
    AppendMenu(history, MF_STRING, kFirstStep, "F&irst Step\tHome");
    AppendMenu(history, MF_STRING, kPresentStep, "&Present\tEnd");
    AppendMenu(bar, MF_POPUP, history, "&History");
    return bar;
}

// Turns a scroll bar code into a new top row. With 100 rows and 30 visible, last is 70 and a page
// is 29 rows, so one row stays in sight from page to page; a page down from 60 gives 89, which is
// clamped to 70. Codes not listed leave the row alone apart from the clamp.
int ScrolledTop(WPARAM code, int thumb, int top, int visible, int count)
{
    const int last = std::max(0, count - visible);
    const int page = std::max(1, visible - 1);
    switch (code) {
    case SB_LINEUP:
        top -= 1;
        break;
    case SB_LINEDOWN:
        top += 1;
        break;
    case SB_PAGEUP:
        top -= page;
        break;
    case SB_PAGEDOWN:
        top += page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        top = thumb;
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        top = last;
        break;
    default:
        break;
    }
    return std::clamp(top, 0, last);
}

// Scrolls to the selection only when it differs from the row last revealed. Without that memory
// each repaint would pull the list back to the selected row after someone had scrolled away from
// it.
int PaintedTop(HWND hwnd, int top, int& revealed, int selected, int visible, int count)
{
    if (selected != revealed) {
        top = ScrollToShow(top, selected, visible, count);
        revealed = selected;
    }
    // The list may have become shorter since the last paint, so the old top row can lie beyond the
    // new end.
    top = std::clamp(top, 0, std::max(0, count - visible));
    // When all the rows fit, the range is 0 to 0, which hides the scroll bar. The upper limit is
    // capped to fit a signed 16-bit value.
    SetScrollRange(hwnd, SB_VERT, 0, static_cast<int16_t>(std::min(0x7FFF, std::max(0, count - visible))), TRUE);
    SetScrollPos(hwnd, SB_VERT, static_cast<int16_t>(top), TRUE);
    return top;
}

// Walks the segment when called, so the box tells the state of the heap at that moment and not
// what a window last painted.
void ShowInfo(HWND owner, WORD selector)
{
    const LocalWalkView view = WalkSegment(selector);
    std::string text = LocalTitleLine(view);
    for (const std::string& line : SummaryLines(view)) {
        text += "\n" + line;
    }
    MessageBox(owner, text.c_str(), "Local Heap Info", MB_OK | MB_ICONINFORMATION);
}

void ShowCheck(HWND owner, WORD selector)
{
    const LocalWalkView view = WalkSegment(selector);
    std::string text = LocalTitleLine(view) + "\n" + VerdictLine(view);
    // The icon follows the result of the check, so a failed one stands out before the text is
    // read.
    MessageBox(owner, text.c_str(), "Local Heap Check",
               MB_OK | (view.check.ok ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

}  // namespace emu::heapwalk::detail
