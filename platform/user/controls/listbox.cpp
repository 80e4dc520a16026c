// The "ListBox" class, single selection. The control keeps its items (text and a 32-bit value
// each), the selection (-1: none), the caret (the item with the focus frame, which follows the
// selection), and the first item shown. Items are as high as the font; without
// LBS_NOINTEGRALHEIGHT the box is cut to a whole number of them when it is made.
//
// The user's changes of the selection (keys, mouse) are reported with LBN_SELCHANGE, a double
// click with LBN_DBLCLK, both only with LBS_NOTIFY; the program's own LB_SETCURSEL and
// LB_SELECTSTRING are not reported, as Windows 3.1 does. LBS_SORT keeps LB_ADDSTRING's items in
// order of their text without regard to case. Multiple selection and owner drawing are not
// offered: such a list box behaves as a single-selection list of strings.
#include "platform/user/controls/listbox.h"

#include <algorithm>
#include <unordered_map>

#include "platform/user/dialogs/dialog.h"
#include "platform/user/dialogs/dialog_draw.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/scratch.h"

namespace emu::user {
namespace {

constexpr int kTextMargin = 2;  // pixels between the left edge and an item's text

struct ListItem {
    std::string text;
    DWORD data = 0;
};

struct ListBoxState {
    std::vector<ListItem> items;
    int selection = -1;
    int caret = 0;
    int top = 0;
    int itemHeight = 16;
    bool focused = false;
    bool hasBar = false;        // made with WS_VSCROLL: the bar shows while the items overflow
    bool tracking = false;      // the left button went down in the box and is held
    int selectionAtPress = -1;  // what the drag started from, for LBN_SELCHANGE at its end
};

}  // namespace

// The record of each list box (made in WM_NCCREATE, dropped in WM_NCDESTROY).
struct ListBoxRecords {
    std::unordered_map<HWND, ListBoxState> byWindow;
};

namespace {

std::unordered_map<HWND, ListBoxState>& States() { return User().listBoxes.get().byWindow; }

ListBoxState* StateOf(HWND hwnd)
{
    auto it = States().find(hwnd);
    return it == States().end() ? nullptr : &it->second;
}

int Count(const ListBoxState& st) { return static_cast<int>(st.items.size()); }

bool Valid(const ListBoxState& st, int index) { return index >= 0 && index < Count(st); }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Text order without regard to case, as LBS_SORT and the searches use it.
int CompareNoCase(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = Upper(a[i]);
        char y = Upper(b[i]);
        if (x != y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// How many items the client area shows whole (at least one, so that paging always moves).
int Rows(HWND hwnd, const ListBoxState& st)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    return std::max(1, (client.bottom - client.top) / std::max(1, st.itemHeight));
}

int MaxTop(HWND hwnd, const ListBoxState& st) { return std::max(0, Count(st) - Rows(hwnd, st)); }

// The vertical bar follows the items: its range is every first item the box can show, and it
// goes away while every item shows.
void SyncScrollBar(HWND hwnd, const ListBoxState& st)
{
    if (st.hasBar) {
        const int top = st.top;
        SetScrollRange(hwnd, SB_VERT, 0, static_cast<int16_t>(MaxTop(hwnd, st)), TRUE);
        SetScrollPos(hwnd, SB_VERT, static_cast<int16_t>(top), TRUE);
    }
}

// The items, their number or the first one shown changed.
void ContentsChanged(HWND hwnd, ListBoxState& st)
{
    st.top = std::clamp(st.top, 0, MaxTop(hwnd, st));
    RedrawControl(hwnd);
    SyncScrollBar(hwnd, st);
}

void SetTop(HWND hwnd, ListBoxState& st, int top)
{
    top = std::clamp(top, 0, MaxTop(hwnd, st));
    if (top != st.top) {
        st.top = top;
        ContentsChanged(hwnd, st);
    }
}

void ScrollIntoView(HWND hwnd, ListBoxState& st, int index)
{
    if (!Valid(st, index)) {
        return;
    }
    int rows = Rows(hwnd, st);
    if (index < st.top) {
        SetTop(hwnd, st, index);
    } else if (index >= st.top + rows) {
        SetTop(hwnd, st, index - rows + 1);
    }
}

void NotifyIfAsked(HWND hwnd, WORD code)
{
    if (WindowStyleOf(hwnd) & LBS_NOTIFY) {
        NotifyParent(hwnd, code);
    }
}

// Selects an item (-1: none), moves the caret to it and shows it. True when the selection changed.
bool Select(HWND hwnd, ListBoxState& st, int index)
{
    if (!Valid(st, index)) {
        index = -1;
    }
    bool changed = index != st.selection;
    st.selection = index;
    if (index >= 0) {
        st.caret = index;
    }
    ScrollIntoView(hwnd, st, index);
    if (changed) {
        RedrawControl(hwnd);
    }
    return changed;
}

// A selection the user made: reported to the parent when it changed.
void SelectByUser(HWND hwnd, int index)
{
    ListBoxState* st = StateOf(hwnd);
    if (st != nullptr && Select(hwnd, *st, index)) {
        NotifyIfAsked(hwnd, LBN_SELCHANGE);
    }
}

// The item under a client y, or -1 below the last one.
int ItemAt(const ListBoxState& st, int y)
{
    if (y < 0) {
        return -1;
    }
    int index = st.top + y / std::max(1, st.itemHeight);
    return Valid(st, index) ? index : -1;
}

RECT ItemRect(HWND hwnd, const ListBoxState& st, int index)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    int top = (index - st.top) * st.itemHeight;
    return MakeRect(0, top, client.right, top + st.itemHeight);
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == 0) {
        return;
    }
    ListBoxState* st = StateOf(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillSysColor(dc, client, COLOR_WINDOW);
    if (st != nullptr) {
        bool enabled = IsWindowEnabled(hwnd);
        SetBkMode(dc, TRANSPARENT);
        for (int i = st->top; i < Count(*st); ++i) {
            RECT row = ItemRect(hwnd, *st, i);
            if (row.top >= client.bottom) {
                break;
            }
            bool selected = i == st->selection;
            if (selected) {
                FillSysColor(dc, row, COLOR_HIGHLIGHT);
            }
            int color = !enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
            SetTextColor(dc, GetSysColor(color));
            const std::string& text = st->items[static_cast<size_t>(i)].text;
            TextOut(dc, kTextMargin, row.top, text.data(), static_cast<int16_t>(std::min<size_t>(text.size(), 0x7FFF)));
        }
        if (st->focused) {
            DrawFocusFrame(dc, ItemRect(hwnd, *st, std::clamp(st->caret, 0, std::max(0, Count(*st) - 1))));
        }
    }
    EndPaint(hwnd, &ps);
}

// Arrows, Home, End and the page keys move the selection from the caret.
bool KeyDown(HWND hwnd, WPARAM key)
{
    ListBoxState* st = StateOf(hwnd);
    if (st == nullptr) {
        return false;
    }
    if (Count(*st) == 0) {
        return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT || key == VK_HOME || key == VK_END ||
               key == VK_PRIOR || key == VK_NEXT;
    }
    int from = std::clamp(st->caret, 0, Count(*st) - 1);
    int page = std::max(1, Rows(hwnd, *st) - 1);
    bool none = st->selection < 0;  // the first move selects the caret's item itself
    int to = from;
    switch (key) {
    case VK_UP:
    case VK_LEFT:
        to = none ? from : from - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        to = none ? from : from + 1;
        break;
    case VK_PRIOR:
        to = from - page;
        break;
    case VK_NEXT:
        to = from + page;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = Count(*st) - 1;
        break;
    default:
        return false;
    }
    SelectByUser(hwnd, std::clamp(to, 0, Count(*st) - 1));
    return true;
}

// A typed character selects the next item that starts with it, from the caret on, round the end.
void Char(HWND hwnd, BYTE ch)
{
    ListBoxState* st = StateOf(hwnd);
    if (st == nullptr || ch < 0x20 || Count(*st) == 0) {
        return;
    }
    char wanted = Upper(static_cast<char>(ch));
    for (int step = 1; step <= Count(*st); ++step) {
        int i = (st->caret + step) % Count(*st);
        const std::string& text = st->items[static_cast<size_t>(i)].text;
        if (!text.empty() && Upper(text[0]) == wanted) {
            SelectByUser(hwnd, i);
            return;
        }
    }
}

void ButtonDown(HWND hwnd, int y)
{
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
    }
    ListBoxState* st = StateOf(hwnd);
    if (st == nullptr) {
        return;
    }
    st->tracking = true;
    st->selectionAtPress = st->selection;
    SetCapture(hwnd);
    int index = ItemAt(*st, y);
    if (index >= 0) {
        Select(hwnd, *st, index);
    }
}

// Dragging with the button held moves the selection; past the top or bottom edge it scrolls
// one item for each move.
void Drag(HWND hwnd, int y)
{
    ListBoxState* st = StateOf(hwnd);
    if (st == nullptr || !st->tracking || Count(*st) == 0) {
        return;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    int index;
    if (y < 0) {
        index = st->top - 1;
    } else if (y >= client.bottom) {
        index = st->top + Rows(hwnd, *st);
    } else {
        index = st->top + y / std::max(1, st->itemHeight);
    }
    Select(hwnd, *st, std::clamp(index, 0, Count(*st) - 1));
}

void EndTracking(HWND hwnd, bool report)
{
    ListBoxState* st = StateOf(hwnd);
    if (st == nullptr || !st->tracking) {
        return;
    }
    st->tracking = false;
    bool changed = st->selection != st->selectionAtPress;
    if (GetCapture() == hwnd) {
        ReleaseCapture();
    }
    if (report && changed) {
        NotifyIfAsked(hwnd, LBN_SELCHANGE);
    }
}

// Puts a new item at `index` (0 to the count): its index, or LB_ERRSPACE when the box is full.
int InsertItem(HWND hwnd, ListBoxState& st, int index, const std::string& text)
{
    if (Count(st) >= kListBoxMaxItems) {
        NotifyParent(hwnd, static_cast<WORD>(LBN_ERRSPACE));
        return LB_ERRSPACE;
    }
    bool wasEmpty = st.items.empty();
    st.items.insert(st.items.begin() + index, ListItem{text, 0});
    // Selection and caret stay on the items they were on.
    if (st.selection >= index) {
        ++st.selection;
    }
    if (!wasEmpty && st.caret >= index) {
        ++st.caret;
    }
    ContentsChanged(hwnd, st);
    return index;
}

// Where LBS_SORT puts a new item: after every item whose text does not come after its own.
int SortedPlace(const ListBoxState& st, const std::string& text)
{
    auto at = std::upper_bound(st.items.begin(), st.items.end(), text, [](const std::string& t, const ListItem& item) {
        return CompareNoCase(t, item.text) < 0;
    });
    return static_cast<int>(at - st.items.begin());
}

LRESULT DeleteItem(HWND hwnd, ListBoxState& st, int index)
{
    if (!Valid(st, index)) {
        return LB_ERR;
    }
    st.items.erase(st.items.begin() + index);
    if (st.selection == index) {
        st.selection = -1;
    } else if (st.selection > index) {
        --st.selection;
    }
    if (st.caret > index) {
        --st.caret;
    }
    st.caret = std::clamp(st.caret, 0, std::max(0, Count(st) - 1));
    ContentsChanged(hwnd, st);
    return Count(st);
}

// LB_FINDSTRING and LB_FINDSTRINGEXACT: from the item after `start` (-1: from the first) round
// the end to `start` itself.
int FindItem(const ListBoxState& st, int start, const std::string& wanted, bool exact)
{
    int count = Count(st);
    if (count == 0) {
        return LB_ERR;
    }
    if (!Valid(st, start)) {
        start = -1;
    }
    for (int step = 1; step <= count; ++step) {
        int i = (start + step) % count;
        const std::string& text = st.items[static_cast<size_t>(i)].text;
        if (exact ? CompareNoCase(text, wanted) == 0 : StartsWithNoCase(text, wanted)) {
            return i;
        }
    }
    return LB_ERR;
}

// Cuts the box to a whole number of items, keeping its top-left corner.
void FitIntegralHeight(HWND hwnd, const ListBoxState& st)
{
    RECT window{};
    RECT client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    int extra = client.bottom % std::max(1, st.itemHeight);
    if (extra == 0 || client.bottom < st.itemHeight) {
        return;
    }
    POINT origin{window.left, window.top};
    if (HWND parent = GetParent(hwnd)) {
        ScreenToClient(parent, &origin);
    }
    MoveWindow(hwnd, origin.x, origin.y, static_cast<int16_t>(window.right - window.left),
               static_cast<int16_t>(window.bottom - window.top - extra), FALSE);
}

void Create(HWND hwnd)
{
    ListBoxState& st = States()[hwnd];
    if (HDC dc = GetDC(hwnd)) {
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        st.itemHeight = std::max<int>(1, tm.tmHeight);
        ReleaseDC(hwnd, dc);
    }
    if (!(WindowStyleOf(hwnd) & LBS_NOINTEGRALHEIGHT)) {
        FitIntegralHeight(hwnd, st);
    }
    st.hasBar = (WindowStyleOf(hwnd) & WS_VSCROLL) != 0;
    SyncScrollBar(hwnd, st);
}

// WM_VSCROLL from the box's own bar: lines, pages of the rows shown less one, the thumb.
void Scroll(HWND hwnd, WPARAM code, int thumb)
{
    ListBoxState* st = StateOf(hwnd);
    if (st == nullptr) {
        return;
    }
    const int page = std::max(1, Rows(hwnd, *st) - 1);
    switch (code) {
    case SB_LINEUP:
        SetTop(hwnd, *st, st->top - 1);
        break;
    case SB_LINEDOWN:
        SetTop(hwnd, *st, st->top + 1);
        break;
    case SB_PAGEUP:
        SetTop(hwnd, *st, st->top - page);
        break;
    case SB_PAGEDOWN:
        SetTop(hwnd, *st, st->top + page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        SetTop(hwnd, *st, thumb);
        break;
    case SB_TOP:
        SetTop(hwnd, *st, 0);
        break;
    case SB_BOTTOM:
        SetTop(hwnd, *st, MaxTop(hwnd, *st));
        break;
    default:
        break;
    }
}

// The messages that work on the items.
LRESULT ListMessage(HWND hwnd, ListBoxState& st, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int16_t>(wParam);
    switch (message) {
    case LB_ADDSTRING: {
        std::string text = ReadFarString(static_cast<FARPTR>(lParam));
        bool sorted = (WindowStyleOf(hwnd) & LBS_SORT) != 0;
        return InsertItem(hwnd, st, sorted ? SortedPlace(st, text) : Count(st), text);
    }
    case LB_INSERTSTRING:
        if (index < -1 || index > Count(st)) {
            return LB_ERR;
        }
        return InsertItem(hwnd, st, index == -1 ? Count(st) : index, ReadFarString(static_cast<FARPTR>(lParam)));
    case LB_DELETESTRING:
        return DeleteItem(hwnd, st, index);
    case LB_RESETCONTENT:
        st.items.clear();
        st.selection = -1;
        st.caret = 0;
        st.top = 0;
        ContentsChanged(hwnd, st);
        return 0;
    case LB_GETCOUNT:
        return Count(st);
    case LB_GETCURSEL:
        return st.selection;
    case LB_SETCURSEL:
        Select(hwnd, st, index);
        return Valid(st, index) ? index : LB_ERR;
    case LB_GETSEL:
        return Valid(st, index) ? (index == st.selection ? 1 : 0) : LB_ERR;
    case LB_GETTEXT: {
        if (!Valid(st, index) || lParam == 0) {
            return LB_ERR;
        }
        const std::string& text = st.items[static_cast<size_t>(index)].text;
        FarWrite(static_cast<FARPTR>(lParam), text.c_str(), static_cast<DWORD>(text.size() + 1));
        return static_cast<LRESULT>(text.size());
    }
    case LB_GETTEXTLEN:
        return Valid(st, index) ? static_cast<LRESULT>(st.items[static_cast<size_t>(index)].text.size()) : LB_ERR;
    case LB_GETITEMDATA:
        return Valid(st, index) ? static_cast<LRESULT>(st.items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!Valid(st, index)) {
            return LB_ERR;
        }
        st.items[static_cast<size_t>(index)].data = static_cast<DWORD>(lParam);
        return LB_OKAY;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return FindItem(st, index, ReadFarString(static_cast<FARPTR>(lParam)), message == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int found = FindItem(st, index, ReadFarString(static_cast<FARPTR>(lParam)), false);
        if (found >= 0) {
            Select(hwnd, st, found);
        }
        return found;
    }
    case LB_GETTOPINDEX:
        return st.top;
    case LB_SETTOPINDEX:
        if (!Valid(st, index)) {
            return LB_ERR;
        }
        SetTop(hwnd, st, index);
        return LB_OKAY;
    case LB_GETCARETINDEX:
        return st.caret;
    case LB_SETCARETINDEX:
        if (!Valid(st, index)) {
            return LB_ERR;
        }
        st.caret = index;
        ScrollIntoView(hwnd, st, index);
        RedrawControl(hwnd);
        return LB_OKAY;
    case LB_GETITEMHEIGHT:
        return st.itemHeight;
    case LB_SETITEMHEIGHT:
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) {
            return LB_ERR;
        }
        st.itemHeight = LOWORD(lParam);
        ContentsChanged(hwnd, st);
        return LB_OKAY;
    case LB_GETITEMRECT: {
        if (!Valid(st, index) || lParam == 0) {
            return LB_ERR;
        }
        RECT r = ItemRect(hwnd, st, index);
        FarWrite(static_cast<FARPTR>(lParam), &r, sizeof r);
        return LB_OKAY;
    }
    default:
        // Multiple selection and the directory listing are not offered.
        return LB_ERR;
    }
}

}  // namespace

std::optional<ListBoxView> InspectListBox(HWND hwnd)
{
    ListBoxState* st = StateOf(hwnd);
    if (st == nullptr) {
        return std::nullopt;
    }
    ListBoxView view;
    for (const ListItem& item : st->items) {
        view.items.push_back(item.text);
    }
    view.selection = st->selection;
    view.top = st->top;
    view.rows = Rows(hwnd, *st);
    return view;
}

LRESULT ListBoxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= LB_ADDSTRING && message <= LB_FINDSTRINGEXACT) {
        ListBoxState* st = StateOf(hwnd);
        return st != nullptr ? ListMessage(hwnd, *st, message, wParam, lParam) : LB_ERR;
    }
    switch (message) {
    case WM_NCCREATE:
        States()[hwnd] = ListBoxState{};
        break;
    case WM_CREATE:
        Create(hwnd);
        return 0;
    case WM_NCDESTROY:
        States().erase(hwnd);
        break;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
        if (ListBoxState* st = StateOf(hwnd)) {
            ContentsChanged(hwnd, *st);
        }
        break;
    case WM_VSCROLL:
        Scroll(hwnd, wParam, static_cast<int16_t>(LOWORD(lParam)));
        return 0;
    case WM_ENABLE:
        RedrawControl(hwnd);
        return 0;
    case WM_SETFOCUS:
        if (ListBoxState* st = StateOf(hwnd)) {
            st->focused = true;
        }
        NoteControlFocus(hwnd);
        RedrawControl(hwnd);
        NotifyParent(hwnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        EndTracking(hwnd, true);
        if (ListBoxState* st = StateOf(hwnd)) {
            st->focused = false;
        }
        RedrawControl(hwnd);
        NotifyParent(hwnd, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        ButtonDown(hwnd, static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_LBUTTONDBLCLK: {
        ButtonDown(hwnd, static_cast<int16_t>(HIWORD(lParam)));
        ListBoxState* st = StateOf(hwnd);
        if (st != nullptr && ItemAt(*st, static_cast<int16_t>(HIWORD(lParam))) >= 0) {
            NotifyIfAsked(hwnd, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        Drag(hwnd, static_cast<int16_t>(HIWORD(lParam)));
        return 0;
    case WM_LBUTTONUP:
        EndTracking(hwnd, true);
        return 0;
    case WM_CANCELMODE:
        EndTracking(hwnd, false);
        return 0;
    case WM_KEYDOWN:
        if (KeyDown(hwnd, wParam)) {
            return 0;
        }
        break;
    case WM_CHAR:
        Char(hwnd, static_cast<BYTE>(wParam));
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace emu::user
