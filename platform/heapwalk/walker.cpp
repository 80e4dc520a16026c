// The heap walker's state, opening and closing, the watch that repaints it when the heaps
// change, the desktop key, and its text form.
#include <algorithm>

#include "platform/heapwalk/heapwalker_state.h"
#include "platform/heapwalk/picture.h"
#include "platform/heapwalk/walker.h"
#include "platform/kernel/system.h"
#include "platform/script/dump.h"
#include "platform/user/tools.h"

namespace emu::heapwalk {
namespace detail {

// Keeps two optional windows, the list of global segments and the walk of one local heap, in step
// with heaps that change underneath them. The functions share one WalkerState, and Alive tests a
// stored window handle before it is used, because a window may be gone while its handle is still
// kept. When a queue is idle, Watch rebuilds each listing as text and invalidates the window whose
// text differs. ShownLocalView chooses between the present heap and a past step for the watch, the
// dump and the listing. A local walk needs the global window first, and Close takes them down in
// the reverse order.
WalkerState& Walker() { return HeapWalker().walker; }

void AddDumpSection()
{
    script::AddDumpSection([]() -> std::string { return GlobalWindow() != 0 ? "== heap walker\n" + DumpText() : ""; });
}

}  // namespace detail

namespace {

using detail::Walker;
using detail::WalkerState;

bool Alive(HWND hwnd) { return hwnd != 0 && IsWindow(hwnd); }

// Restores the window when it is an icon and makes it the active window.
void BringForward(HWND hwnd)
{
    if (IsIconic(hwnd)) {
        ShowWindow(hwnd, SW_RESTORE);
    }
    SetActiveWindow(hwnd);
}

// Compares what each window shows with what the heaps hold now. Runs when a queue is idle, so a
// change made by any action (or by a self-test, or while a dialog is open) is painted before
// the system waits for input; when nothing changed it only builds the listing text.
void Watch()
{
    WalkerState& s = Walker();
    // The flag is cleared before Open, so each request gets one attempt: a failure is not retried
    // at the next idle, and a nested run of Watch finds nothing pending.
    if (s.openPending) {
        s.openPending = false;
        Open(false);
    }
    if (Alive(s.global)) {
        std::string text = GlobalListingText(GlobalRows(s.order), s.order);
        // The new text is stored before the window is invalidated, so the next idle run compares
        // equal. Without that, the window would be repainted at every idle.
        if (text != s.shownGlobal) {
            s.shownGlobal = std::move(text);
            InvalidateRect(s.global, nullptr, TRUE);
        }
    }
    if (Alive(s.local)) {
        std::string text = LocalListingText(detail::ShownLocalView());
        if (text != s.shownLocal) {
            s.shownLocal = std::move(text);
            InvalidateRect(s.local, nullptr, TRUE);
        }
    }
}

}  // namespace

void detail::WatchQueues() { user::AddQueueIdleWatcher(Watch); }

bool Open(bool activate)
{
    WalkerState& s = Walker();
    if (Alive(s.global)) {
        // While the walker's own dialog or message box is up, it keeps the activation.
        if (activate && IsWindowEnabled(s.global)) {
            BringForward(s.global);
        }
        return true;
    }
    // A handle that is no longer alive is simply replaced here, so a closed walker can be opened
    // again without calling Close first.
    s.global = detail::CreateGlobalWindow(activate);
    return s.global != 0;
}

void OpenWhenIdle() { Walker().openPending = true; }

void InstallDesktopKey()
{
    user::AddDesktopHotKey(kDesktopKey, false, false, false, [] { Open(true); });
}

bool OpenLocalWalk(WORD selector)
{
    if (!Open(false)) {
        return false;
    }
    WalkerState& s = Walker();
    // Asking again for the segment already on show keeps its history and the step shown. Another
    // selector, or a window that has gone, starts a fresh history at the present.
    if (!s.history || s.history->selector() != selector || !Alive(s.local)) {
        s.history.reset();  // stops watching the heap before another watch begins
        s.history = std::make_unique<HeapHistory>(selector, kernel::HeapHistoryLength());
        s.shownStep.reset();
    }
    s.localSelector = selector;
    // The selection is a row index, so it means nothing in another listing and is dropped with the
    // scroll place. The emptied text makes the next Watch see a difference and repaint.
    s.localSelected = -1;
    s.localTop = 0;
    s.localRevealed = -1;
    s.shownLocal.clear();
    if (Alive(s.local)) {
        SetWindowText(s.local, detail::LocalWalkTitle(selector).c_str());
        InvalidateRect(s.local, nullptr, TRUE);
        BringForward(s.local);
        return true;
    }
    s.local = detail::CreateLocalWindow(selector);
    // Without a window there is nothing to show, so the history goes too and the heap is not
    // watched for nobody.
    if (s.local == 0) {
        s.history.reset();
    }
    return s.local != 0;
}

void CloseLocalWalk()
{
    WalkerState& s = Walker();
    if (Alive(s.local)) {
        DestroyWindow(s.local);
    }
    // Runs even when the window was already gone, so the history and the remembered step never
    // outlast a close. Calling this twice does no harm.
    s.local = 0;
    s.history.reset();
    s.shownStep.reset();
}

void Close()
{
    CloseLocalWalk();
    WalkerState& s = Walker();
    if (Alive(s.global)) {
        DestroyWindow(s.global);
    }
    s.global = 0;
}

HWND GlobalWindow() { return Alive(Walker().global) ? Walker().global : 0; }
HWND LocalWindow() { return Alive(Walker().local) ? Walker().local : 0; }
WORD LocalWalkSelector() { return LocalWindow() != 0 ? Walker().localSelector : 0; }

void SetSortOrder(SortOrder order)
{
    WalkerState& s = Walker();
    // The order is kept even while the window is closed; GlobalRows gets it whenever a listing is
    // next built.
    s.order = order;
    if (Alive(s.global)) {
        if (HMENU menu = GetMenu(s.global)) {
            CheckMenuItem(menu, detail::kSortByAddress, order == SortOrder::Address ? MF_CHECKED : MF_UNCHECKED);
            CheckMenuItem(menu, detail::kSortBySize, order == SortOrder::Size ? MF_CHECKED : MF_UNCHECKED);
            CheckMenuItem(menu, detail::kSortByFlags, order == SortOrder::Flags ? MF_CHECKED : MF_UNCHECKED);
        }
        InvalidateRect(s.global, nullptr, TRUE);
    }
}

SortOrder CurrentSortOrder() { return Walker().order; }

WORD SelectedSegment() { return GlobalWindow() != 0 ? Walker().selected : 0; }

void SelectSegment(WORD selector)
{
    WalkerState& s = Walker();
    s.selected = selector;
    if (Alive(s.global)) {
        InvalidateRect(s.global, nullptr, TRUE);
    }
}

int SelectedLocalRow() { return LocalWindow() != 0 ? Walker().localSelected : -1; }

LocalWalkView detail::ShownLocalView()
{
    WalkerState& s = Walker();
    if (!s.history) {
        return WalkSegment(s.localSelector);
    }
    // Sync comes before the step count and the last step are read, so both include what the heap
    // has done up to now. With no step chosen, last() makes the view follow the present.
    s.history->Sync();
    if (s.history->steps().size() == 1) {
        return WalkSegment(s.localSelector);  // nothing happened yet: the plain walk
    }
    return ViewOfStep(*s.history, s.history->step(s.shownStep.value_or(s.history->last())));
}

LocalHistoryPosition LocalHistory()
{
    WalkerState& s = Walker();
    LocalHistoryPosition position;
    if (LocalWindow() == 0 || !s.history) {
        return position;
    }
    s.history->Sync();
    position.open = true;
    position.first = s.history->first();
    position.last = s.history->last();
    // The clamp keeps the reported step within the range held: with steps 5 to 12 and a stored 3,
    // shown is 5.
    position.shown = std::clamp(s.shownStep.value_or(position.last), position.first, position.last);
    position.present = !s.shownStep.has_value();
    return position;
}

void ShowLocalStep(uint64_t number)
{
    WalkerState& s = Walker();
    if (LocalWindow() == 0 || !s.history) {
        return;
    }
    s.history->Sync();
    // Taken before shownStep changes, because localSelected is an index into the rows of this view
    // and the object it names must be found again in the new one.
    const LocalWalkView before = detail::ShownLocalView();
    // Reaching the last step means following the present again, not staying at that number. With
    // steps 3 to 9, a request for 9 or more clears shownStep, 5 is stored as 5, and 1 becomes 3.
    if (number >= s.history->last()) {
        s.shownStep.reset();
    } else {
        s.shownStep = std::max(number, s.history->first());
    }
    // The selection stays on its object (by handle, or by place for the heap's own and free
    // blocks) when the step shown has it.
    if (s.localSelected >= 0 && static_cast<size_t>(s.localSelected) < before.rows.size()) {
        const LocalRow& selected = before.rows[static_cast<size_t>(s.localSelected)];
        const std::vector<LocalRow> rows = detail::ShownLocalView().rows;
        const auto same = std::find_if(rows.begin(), rows.end(), [&](const LocalRow& row) {
            return selected.handle != 0 ? row.handle == selected.handle
                                        : row.handle == 0 && !row.discarded && row.arena == selected.arena;
        });
        if (same != rows.end()) {
            s.localSelected = static_cast<int>(same - rows.begin());
        }
    }
    InvalidateRect(s.local, nullptr, TRUE);
}

void StepLocalHistory(int steps)
{
    const LocalHistoryPosition position = LocalHistory();
    if (!position.open) {
        return;
    }
    // Signed arithmetic lets a step back pass zero without wrapping to a huge number, which would
    // mean the present. From step 2, -5 gives -3, then 0, which ShowLocalStep raises to the first
    // step.
    const int64_t target = static_cast<int64_t>(position.shown) + steps;
    ShowLocalStep(static_cast<uint64_t>(std::max<int64_t>(0, target)));
}

void ShowPresentLocalStep() { ShowLocalStep(UINT64_MAX); }

std::string detail::MarkedLines(const std::vector<std::string>& lines, int selected)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Both prefixes are two characters wide, so the columns stay aligned with the heading that
        // DumpText indents likewise. A selection of -1 marks no line.
        text += (static_cast<int>(i) == selected ? "> " : "  ") + lines[i] + "\n";
    }
    return text;
}

std::string DumpText()
{
    if (GlobalWindow() == 0) {
        return "Heap Walker: closed\n";
    }
    const WalkerState& s = Walker();
    const std::vector<GlobalRow> rows = GlobalRows(s.order);
    std::string text = "Heap Walker: " + GlobalHeaderLine() + ", sorted by " + SortOrderText(s.order) + "\n";
    text += "  " + GlobalColumnsLine() + "\n";
    std::vector<std::string> lines;
    int selected = -1;
    for (const GlobalRow& row : rows) {
        // The global selection is a selector, so it is turned into a row index here; a segment no
        // longer listed leaves -1. The local selection is an index already.
        if (row.selector == s.selected) {
            selected = static_cast<int>(lines.size());
        }
        lines.push_back(FormatGlobalRow(row));
    }
    text += detail::MarkedLines(lines, selected);
    if (LocalWindow() == 0) {
        return text;
    }
    const LocalWalkView view = detail::ShownLocalView();
    text += "Local walk\n";
    text += LocalTitleLine(view) + "\n" + VerdictLine(view) + "\n";
    for (const std::string& line : SummaryLines(view)) {
        text += line + "\n";
    }
    for (const std::string& line : view.stepLines) {
        text += line + "\n";
    }
    text += "  " + LocalColumnsLine() + "\n";
    lines.clear();
    for (const LocalRow& row : view.rows) {
        lines.push_back(FormatMarkedLocalRow(row));
    }
    text += detail::MarkedLines(lines, s.localSelected);
    return text;
}

std::string ListingText(HWND window)
{
    const WalkerState& s = Walker();
    // The test for zero matters: LocalWindow and GlobalWindow return 0 when closed, and a zero
    // argument would otherwise match them.
    if (window != 0 && window == LocalWindow()) {
        const LocalWalkView view = detail::ShownLocalView();
        if (view.stepLines.empty()) {
            return LocalListingText(view);
        }
        return LocalListingText(view) + "\n" + HistoryText(*s.history);
    }
    if (window != 0 && window == GlobalWindow()) {
        return GlobalListingText(GlobalRows(s.order), s.order);
    }
    return "";
}

int detail::ScrollToShow(int top, int selected, int visible, int count)
{
    visible = std::max(1, visible);
    if (selected >= 0) {
        if (selected < top) {
            top = selected;
        } else if (selected >= top + visible) {
            top = selected - visible + 1;
        }
    }
    // Scrolls no further than needed, then keeps the last page full. With 20 rows, 10 visible and
    // top 0, selecting row 12 gives top 3; top 15 with no selection becomes 10. A list shorter
    // than the window gives 0.
    return std::clamp(top, 0, std::max(0, count - visible));
}

}  // namespace emu::heapwalk
