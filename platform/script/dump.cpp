// The state of the screen as stable text: windows, menus, what the windows' last paints drew,
// the open dialog, the monochrome screen and the debug terminal.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "platform/script/dump.h"
#include "platform/script/script.h"
#include "platform/script/script_state.h"
#include "platform/user/inspect.h"

namespace emu::script {
namespace {

// The buffer starts as an empty string, so a call that writes nothing yields an empty title. Its
// size counts the terminator, which leaves room for 255 characters.
std::string Title(HWND hwnd)
{
    char text[256] = "";
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

std::string ClassOf(HWND hwnd) { return user::ClassNameOf(hwnd); }

// Right and bottom lie just outside the window, so plain differences give the size: left 10 and
// right 110 print as width 100.
std::string Placement(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    std::ostringstream out;
    out << "at " << r.left << "," << r.top << " size " << (r.right - r.left) << "x" << (r.bottom - r.top);
    return out.str();
}

// Follows the sibling chain from the first child, and so keeps the windows' stacking order. The
// handles are collected before anyone loops over them, so a caller that sends messages meanwhile
// does not depend on the links staying as they were.
std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> out;
    for (HWND h = GetWindow(parent, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        out.push_back(h);
    }
    return out;
}

// "#32768" is the system's class for menu popups. The window, menu and text sections pass over
// such windows; DumpMenus reports open popups from the menu tracking state instead.
bool IsMenuPopup(HWND hwnd) { return ClassOf(hwnd) == "#32768"; }

// Looks at direct children only and returns 0 when none is an MDI client. Window class names do
// not depend on case, hence the lowered copy for the comparison.
HWND MdiClientOf(HWND frame)
{
    for (HWND h : Children(frame)) {
        std::string cls = ClassOf(h);
        std::transform(cls.begin(), cls.end(), cls.begin(), [](unsigned char c) { return std::tolower(c); });
        if (cls == "mdiclient") {
            return h;
        }
    }
    return 0;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

std::string Shown(const std::string& text)
{
    std::string label = user::MenuItemDisplayText(text);
    return label;
}

// The words after a window's placement: " active" when it is `active`, " minimised",
// " maximised".
std::string States(HWND hwnd, HWND active)
{
    std::string words;
    if (hwnd == active) {
        words += " active";
    }
    if (IsIconic(hwnd)) {
        words += " minimised";
    }
    if (IsZoomed(hwnd)) {
        words += " maximised";
    }
    return words;
}

// A scroll bar's words: its name, position and range, as " vscroll 3 in 0-20".
std::string ScrollWords(const char* name, HWND hwnd, int16_t bar)
{
    int16_t low = 0, high = 0;
    GetScrollRange(hwnd, bar, &low, &high);
    std::ostringstream out;
    out << " " << name << " " << GetScrollPos(hwnd, bar) << " in " << low << "-" << high;
    return out.str();
}

// The window's own scroll bars that show.
std::string WindowScrollBars(HWND hwnd)
{
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    std::string words;
    if (style & WS_VSCROLL) {
        words += ScrollWords("vscroll", hwnd, SB_VERT);
    }
    if (style & WS_HSCROLL) {
        words += ScrollWords("hscroll", hwnd, SB_HORZ);
    }
    return words;
}

// Lists the visible top-level windows and, under a frame with an MDI client, its visible MDI
// children indented by two blanks. `active` is read once, so every top-level line is judged
// against the same window.
void DumpWindows(std::ostringstream& out)
{
    out << "== windows\n";
    HWND active = GetActiveWindow();
    for (HWND top : Children(GetDesktopWindow())) {
        if (!IsWindowVisible(top) || IsMenuPopup(top)) {
            continue;
        }
        out << "window " << Quote(Title(top)) << " " << Placement(top) << States(top, active);
        if (!IsWindowEnabled(top)) {
            out << " disabled";
        }
        out << WindowScrollBars(top) << "\n";
        HWND client = MdiClientOf(top);
        if (client == 0) {
            continue;
        }
        // The reply carries the active child's handle in its low word and the maximised flag in
        // its high word, so only the low word may be compared with a window handle.
        HWND activeChild = LOWORD(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
        for (HWND child : Children(client)) {
            if (GetWindow(child, GW_OWNER) != 0 || !IsWindowVisible(child)) {
                continue;  // icon titles go with their windows
            }
            out << "  mdi " << Quote(Title(child)) << " " << Placement(child) << States(child, activeChild)
                << WindowScrollBars(child) << "\n";
        }
    }
}

// The order of the tests matters: separators and bitmap entries are settled first, so only entries
// with a text of their own reach the label and its marks.
std::string EntryText(const user::MenuEntry& e)
{
    if (e.IsSeparator()) {
        return "-";
    }
    // A bitmap entry has no label to print, so a fixed word stands for it, chosen by whether it
    // opens a popup.
    if (e.flags & MF_BITMAP) {
        return e.IsPopup() ? "[system menu]" : "[restore]";
    }
    std::string s = Shown(e.text);
    // A tab sets the shortcut apart from the label; as a blank it lets a script's expectation
    // match the entry with ordinary spaces.
    for (char& c : s) {
        if (c == '\t') {
            c = ' ';
        }
    }
    if (e.flags & MF_CHECKED) {
        s += " [checked]";
    }
    // Either flag gives the same mark, so a disabled entry and a grayed one read alike in the
    // dump.
    if (e.flags & (MF_GRAYED | MF_DISABLED)) {
        s += " [grayed]";
    }
    return s;
}

// A menu's entries on one line, then each of its popups on a line of its own, `indent` and two
// blanks deeper at each level.
void DumpPopup(std::ostringstream& out, const std::string& indent, HMENU popup)
{
    const std::vector<user::MenuEntry>* entries = user::MenuEntries(popup);
    if (entries == nullptr) {
        return;
    }
    bool first = true;
    for (const user::MenuEntry& e : *entries) {
        out << (first ? "" : " | ") << EntryText(e);
        first = false;
    }
    out << "\n";
    // A second pass, because the entries' own line must be complete before any popup starts one. A
    // bar with File and Edit gives "File | Edit", then "  File: ..." and "  Edit: ..."; a popup
    // inside File is indented by four blanks.
    for (const user::MenuEntry& e : *entries) {
        // Popups behind a bitmap entry are named on the entries' line but not expanded.
        if (e.IsPopup() && !(e.flags & MF_BITMAP)) {
            out << indent << "  " << Shown(e.text) << ": ";
            DumpPopup(out, indent + "  ", e.popup);
        }
    }
}

// Writes two things: the menu bar of each visible top-level window with all its popups, open or
// not, and then, only while a menu is being tracked, the hot entry and the popups open at the
// moment.
void DumpMenus(std::ostringstream& out)
{
    out << "== menus\n";
    for (HWND top : Children(GetDesktopWindow())) {
        if (!IsWindowVisible(top) || IsMenuPopup(top)) {
            continue;
        }
        HMENU bar = GetMenu(top);
        // Checked before the heading is written, so a window without a menu leaves no line at all.
        if (user::MenuEntries(bar) == nullptr) {
            continue;
        }
        out << "menu " << Quote(Title(top)) << ": ";
        DumpPopup(out, "", bar);
    }
    const user::menubar::TrackingState& t = user::menubar::Tracking();
    if (t.active) {
        out << "tracking " << Quote(Title(t.owner));
        const std::vector<user::MenuEntry>* bar = user::MenuEntries(t.bar);
        // A negative `hot` means no bar entry, and the upper bound guards the index into the
        // entries. Only when no entry qualifies is the system menu box considered.
        if (bar != nullptr && t.hot >= 0 && static_cast<size_t>(t.hot) < bar->size()) {
            const user::MenuEntry& e = (*bar)[static_cast<size_t>(t.hot)];
            // Uses the bare label rather than EntryText, so that "[checked]" or "[grayed]" does
            // not end up inside the quotes; bitmap entries still need their fixed word.
            out << " bar entry " << Quote((e.flags & MF_BITMAP) ? EntryText(e) : Shown(e.text));
        } else if (t.systemBoxHot) {
            out << " system menu box";
        }
        out << "\n";
        for (const user::menubar::OpenPopup& p : t.popups) {
            out << "  open popup: ";
            DumpPopup(out, "  ", p.menu);
        }
    }
}

// Rebuilds lines of text from the runs of the window's last paint. A window that drew no text gets
// no heading either.
void DumpTextOf(std::ostringstream& out, HWND hwnd)
{
    std::vector<gdi::TextRun> runs = user::LastPaintText(hwnd);
    if (runs.empty()) {
        return;
    }
    // Lines in order of y; runs on one line in order of x, joined by a blank.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const gdi::TextRun& a, const gdi::TextRun& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    out << "text " << Quote(Title(hwnd)) << " (" << ClassOf(hwnd) << ")\n";
    // `i` is the first run of a line and `j` ends one past its last. This relies on the sort
    // having put equal y values side by side. Runs "b" at (50,10), "a" at (5,10) and "c" at (5,30)
    // give the lines "a b" and "c"; runs at y 10 and 11 stay two lines.
    for (size_t i = 0; i < runs.size();) {
        std::string line = runs[i].text;
        size_t j = i + 1;
        while (j < runs.size() && runs[j].y == runs[i].y) {
            line += " " + runs[j].text;
            ++j;
        }
        out << "  " << line << "\n";
        i = j;
    }
}

// Each visible top-level window comes first, then its descendants at any depth. Those are tested
// for being visible on the screen.
void DumpTexts(std::ostringstream& out)
{
    out << "== text\n";
    for (HWND top : Children(GetDesktopWindow())) {
        if (!IsWindowVisible(top) || IsMenuPopup(top)) {
            continue;
        }
        DumpTextOf(out, top);
        for (HWND h : user::Descendants(top)) {
            if (user::IsVisibleOnScreen(h)) {
                DumpTextOf(out, h);
            }
        }
    }
}

// A list box's items under its line, each with its index; those scrolled out of the box say
// `hidden`, the selected one `selected`.
void DumpListBoxItems(std::ostringstream& out, HWND hwnd)
{
    // DumpDialogs calls this for every control it lists; one that is no list box gives an empty
    // view and adds nothing.
    std::optional<user::ListBoxView> view = user::InspectListBox(hwnd);
    if (!view) {
        return;
    }
    for (size_t i = 0; i < view->items.size(); ++i) {
        int index = static_cast<int>(i);
        out << "    item " << index << " " << Quote(view->items[i]);
        if (index == view->selection) {
            out << " selected";
        }
        // The visible items are `top` up to but not including `top + rows`: with top 2 and 3 rows,
        // items 2, 3 and 4 show, while 0, 1 and 5 are marked hidden.
        if (index < view->top || index >= view->top + view->rows) {
            out << " hidden";
        }
        out << "\n";
    }
}

// Covers windows of the system dialog class "#32770" and their direct, visible children, one line
// for each control with its class, id and text, followed by the state words that fit its class.
void DumpDialogs(std::ostringstream& out)
{
    out << "== dialogs\n";
    for (HWND top : Children(GetDesktopWindow())) {
        if (!IsWindowVisible(top) || ClassOf(top) != "#32770") {
            continue;
        }
        out << "dialog " << Quote(Title(top)) << " " << Placement(top) << (top == GetActiveWindow() ? " active" : "")
            << "\n";
        for (HWND c : Children(top)) {
            if (!IsWindowVisible(c)) {
                continue;
            }
            std::string cls = ClassOf(c);
            // The id is printed as a signed 16-bit number, so the usual 0xFFFF of static controls
            // reads as -1.
            out << "  " << cls << " " << static_cast<int16_t>(GetDlgCtrlID(c)) << " " << Quote(Title(c));
            std::string lower = cls;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return std::tolower(ch); });
            if (lower == "button") {
                // The low four bits of a button's style hold its type; the other bits must go
                // before comparing with the BS_ constants.
                LONG style = GetWindowLong(c, GWL_STYLE) & 0x0F;
                if (style == BS_CHECKBOX || style == BS_AUTOCHECKBOX || style == BS_RADIOBUTTON ||
                    style == BS_AUTORADIOBUTTON || style == BS_3STATE || style == BS_AUTO3STATE) {
                    // Any state other than 0 counts as checked, the third state of a three-state
                    // box included.
                    out << (SendMessage(c, BM_GETCHECK, 0, 0) != 0 ? " checked" : " unchecked");
                } else if (style == BS_DEFPUSHBUTTON) {
                    out << " default";
                }
            } else if (lower == "scrollbar") {
                // A scroll bar control is asked with SB_CTL, for its own position, where
                // WindowScrollBars asks for the bars on a window's edge.
                out << ScrollWords("pos", c, SB_CTL);
            }
            if (GetFocus() == c) {
                out << " focus";
            }
            if (!IsWindowEnabled(c)) {
                out << " disabled";
            }
            out << "\n";
            DumpListBoxItems(out, c);
        }
    }
}

void DumpMono(std::ostringstream& out)
{
    out << "== mono\n";
    std::vector<BYTE> bytes = MonoDisplayBytes();
    for (int row = 0; row < kMonoRows; ++row) {
        std::string line;
        for (int col = 0; col < kMonoColumns; ++col) {
            // A cell takes two bytes, the character first, so column 3 of row 0 is at byte 6. A
            // cell past the end of the buffer reads as 0 and becomes a blank.
            size_t at = static_cast<size_t>((row * kMonoColumns + col) * 2);
            BYTE ch = at < bytes.size() ? bytes[at] : 0;
            line.push_back(ch < 0x20 ? ' ' : static_cast<char>(ch));
        }
        // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
        // line is erased. Empty rows are then left out, and the printed row number keeps the
        // others in place.
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) {
            out << "  row " << row << ": " << line << "\n";
        }
    }
}

// Every local heap in the global heap, checked: what a heap walker would find wrong.
void DumpHeaps(std::ostringstream& out)
{
    out << "== heaps\n";
    std::vector<GlobalSegmentInfo> segments = GlobalSegments();
    // The totals count every global segment; the lines below cover only those that hold a local
    // heap.
    out << "global " << segments.size() << " segments " << GlobalHeapBytesInUse() << " bytes\n";
    for (const GlobalSegmentInfo& info : segments) {
        if (!info.holdsLocalHeap) {
            continue;
        }
        char selector[8];
        std::snprintf(selector, sizeof selector, "%04X", info.selector);
        out << "heap " << selector << " " << GlobalKindName(info.kind) << " size " << info.size;
        HeapCheckResult check = CheckLocalHeap(info.selector);
        if (check.ok) {
            out << " ok\n";
        } else {
            out << " damaged";
            for (const std::string& problem : check.problems) {
                out << ": " << problem;
            }
            out << "\n";
        }
    }
}

}  // namespace

// The section is kept as a function and run at each dump, so it reports the state at that time.
// Sections appear in the order they were added, after the debug lines.
void AddDumpSection(std::function<std::string()> section) { Script().dumpSections.push_back(std::move(section)); }

std::string DumpState(const std::vector<std::string>& debugLines, size_t firstDebugLine)
{
    // Clamped so that a start past the end prints no lines: with 10 lines and a start of 12, the
    // dump says "earlier: 10 lines" and nothing more.
    firstDebugLine = std::min(firstDebugLine, debugLines.size());
    std::ostringstream out;
    DumpWindows(out);
    DumpMenus(out);
    DumpTexts(out);
    DumpDialogs(out);
    DumpMono(out);
    DumpHeaps(out);
    out << "== debug\n";
    if (firstDebugLine > 0) {
        out << "earlier: " << firstDebugLine << " lines\n";
    }
    for (size_t i = firstDebugLine; i < debugLines.size(); ++i) {
        out << "  " << debugLines[i] << "\n";
    }
    for (const auto& section : Script().dumpSections) {
        out << section();
    }
    out << "== end\n";
    return out.str();
}

}  // namespace emu::script
