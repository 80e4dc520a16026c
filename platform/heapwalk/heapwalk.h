// The heap walker: a tool of the desktop that shows the emulated system's global segments and
// the local heap of any segment that holds one, refreshed whenever the heaps change.
//
// It sits on top of USER: its windows are ordinary top-level windows of the task that is running
// when it opens (so that task's message loop drives them), they use no task's data segment, and
// they never allocate in a heap they show. Nothing below it calls it.
#pragma once

#include <string>

#include "platform/heapwalk/listing.h"

namespace emu::heapwalk {

// Opens the walker's global list (or brings it forward when it is open). With `activate` false
// the window is shown without taking the activation from the program. False when no window
// could be made.
bool Open(bool activate = true);
// Opens the walker at the first moment a task's queue is idle (after the program's start-up has
// made its windows), without activating it. For the start-up's --heapwalker.
void OpenWhenIdle();
// The desktop key that opens the walker (F11) on the machine booted now, for programs started by
// the platform's start-up.
void InstallDesktopKey();
inline constexpr WORD kDesktopKey = 0x7A;  // VK_F11

// Opens the local walk of a segment, opening the global list too. False when no window could be
// made; a segment that holds no heap opens all the same and says so.
bool OpenLocalWalk(WORD selector);
void CloseLocalWalk();
// Closes both windows.
void Close();

HWND GlobalWindow();
HWND LocalWindow();  // 0 when no local walk is open
WORD LocalWalkSelector();

void SetSortOrder(SortOrder order);
SortOrder CurrentSortOrder();
// The selected segment of the global list (0 when none) and the selected object of the local
// walk (its row, -1 when none).
WORD SelectedSegment();
void SelectSegment(WORD selector);
int SelectedLocalRow();

// The local walk's history of its heap: step 0 is the heap when the walk opened, every call of the
// local heap's services that may change it is one more step (LocalAlloc, LocalReAlloc,
// LocalFree, LocalLock, LocalUnlock, LocalCompact, LocalShrink, LocalInit), and so is a change
// made some other way. The window shows the present (the latest step, followed as the heap
// changes) or a step a person went back to. The last SystemOptions::heapHistoryLength steps are
// kept.
struct LocalHistoryPosition {
    bool open = false;   // a local walk is open
    uint64_t first = 0;  // the oldest step kept
    uint64_t shown = 0;
    uint64_t last = 0;
    bool present = true;  // the window follows the latest step
};
LocalHistoryPosition LocalHistory();
// Shows a step (clamped to the steps kept); the latest one, or any beyond it, is the present.
void ShowLocalStep(uint64_t number);
// Goes back (negative) or forward by steps.
void StepLocalHistory(int steps);
void ShowPresentLocalStep();

// The walker's state as stable text for scripted sessions:
//   "Heap Walker: closed" when it is not open; otherwise the global list (its header, the column
//   line and one line per segment, the selected one marked "> ", the others "  "), and when a
//   local walk is open a line "Local walk", then the walk: title, verdict, summary, once the heap
//   has a history the two lines of the step shown ("Step N of M: CALL by TASK" and "Changes: ..."),
//   the column line and one line per object, marked the same way, each object the step touched
//   followed by what it did to it in brackets ("  [moved from 0114]").
std::string DumpText();

// The listing the window shows (global list or local walk, without selection marks), as Save
// writes it; for a local walk whose heap has a history, the whole history follows it.
std::string ListingText(HWND window);
// Writes text to exactly the file named (created or replaced). False with a reason on failure;
// nothing else is written.
bool WriteListing(const std::string& path, const std::string& text, std::string& error);

// Where a segment offset's cell lies on the screen in the open local walk's picture; false when
// no local walk is open or the offset is outside the picture.
bool PictureCellOnScreen(WORD offset, RECT& cell);

}  // namespace emu::heapwalk
