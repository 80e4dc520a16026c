// The heap walker's inside: its state for the machine booted now, and what its two windows and
// the Save dialog share.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/heapwalk/heapwalk.h"
#include "platform/heapwalk/history.h"

namespace emu::heapwalk::detail {

// Menu commands of both windows.
enum Command : WORD {
    kSave = 100,
    kExit = 101,
    kSortByAddress = 110,
    kSortBySize = 111,
    kSortByFlags = 112,
    kLocalWalk = 120,
    kInfo = 121,
    kCheck = 122,
    kGlobalList = 123,
    kStepBack = 130,
    kStepForward = 131,
    kFirstStep = 132,
    kPresentStep = 133,
};

struct WalkerState {
    HWND global = 0;
    HWND local = 0;
    SortOrder order = SortOrder::Address;
    WORD selected = 0;        // the selected segment; the selection follows it when the list re-sorts
    int globalTop = 0;        // first row shown
    int globalRevealed = -1;  // the selected row the list was last scrolled to show
    WORD localSelector = 0;
    int localSelected = -1;
    int localTop = 0;
    int localRevealed = -1;
    // The walked heap's history, and the step the window shows (none: the present, followed as
    // the heap changes).
    std::unique_ptr<HeapHistory> history;
    std::optional<uint64_t> shownStep;
    // What each window showed when it was last painted or looked at: when the text of its
    // listing differs, the heaps changed and the window is repainted.
    std::string shownGlobal;
    std::string shownLocal;
    bool openPending = false;
};
// The one of the machine booted now (heapwalker_state.h).
WalkerState& Walker();
// Adds the section "== heap walker" (DumpText) to the machine's dump while the walker is open;
// the walker's state does, as it is made.
void AddDumpSection();
// Has USER run the walker's watch whenever a task's queue empties; the walker's state does, as
// it is made.
void WatchQueues();

HWND CreateGlobalWindow(bool activate);
// What the local walk shows: the heap now, or the step of its history that a person went back
// to, with that step's marks and lines.
LocalWalkView ShownLocalView();
HWND CreateLocalWindow(WORD selector);
// The local walk window's title: "Local Walk - " and the segment's selector in hexadecimal.
std::string LocalWalkTitle(WORD selector);
// The walker's window classes: system classes, so that any task's message loop can run the
// windows; registered once per machine, when a window of the class is first made.
void RegisterWalkerClass(const char* className, UINT style, WNDPROC procedure);
// A top-level window of the walker at the screen rectangle `place`, with its menu bar. 0 when it
// cannot be made; the menu is destroyed then.
HWND CreateWalkerWindow(const char* className, const char* title, const RECT& place, HMENU menu);
// Screen rectangles for the two windows: the global list beside `beside` (the program's active
// window) when there is room, the local walk under the global list.
RECT GlobalWindowPlace(HWND beside);
RECT LocalWindowPlace(HWND global);
// The screen rectangle of the local walk picture's cell for a segment offset.
bool LocalPictureCell(WORD offset, RECT& cell);

// Fixed-pitch text in the walker's windows.
struct TextMetrics {
    int lineHeight = 12;
    int charWidth = 8;
};
TextMetrics SelectListingFont(HDC dc);
// One line at x, y; a selected line is drawn in the highlight colours across `width` pixels.
void DrawListingLine(HDC dc, int x, int y, const std::string& text, bool selected, int width, int lineHeight);
// Menu bars of the two windows.
HMENU MakeGlobalMenu();
HMENU MakeLocalMenu();
// The first row to show so that `selected` stays within `visible` rows from `top`.
int ScrollToShow(int top, int selected, int visible, int count);
// The first row to show, from `top`, after a press on the window's vertical bar (a WM_VSCROLL
// code and the thumb's position): a row, the rows shown less one, the thumb's place, an end.
int ScrolledTop(WPARAM code, int thumb, int top, int visible, int count);
// The first row a paint shows: the selection is scrolled into view when it moved since the last
// paint (`revealed` keeps it); otherwise the list stays where the bar left it. The bar is set to
// match, and goes away while every row shows.
int PaintedTop(HWND hwnd, int top, int& revealed, int selected, int visible, int count);

// File / Save... of a window: asks for a file name and writes the window's listing there; a
// failure is told in a message box.
void SaveListingOf(HWND window);
// Walk / Info and Walk / Check for a segment, in message boxes owned by `owner`.
void ShowInfo(HWND owner, WORD selector);
void ShowCheck(HWND owner, WORD selector);

std::string MarkedLines(const std::vector<std::string>& lines, int selected);

}  // namespace emu::heapwalk::detail
