// The window manager's inside: classes, the window records and the tree they form, the message
// queues of the tasks, and the helpers that the other parts of USER (menus, MDI, dialogs,
// controls, message boxes) build on. Programs never see this header; they use platform/win16.h.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/input.h"
#include "platform/gdi/geometry/region.h"
#include "platform/win16.h"

namespace emu::user {

using gdi::Rect;
using gdi::Region;

// ---- Classes -------------------------------------------------------------------------------------

struct WindowClass {
    ATOM atom = 0;
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = 0;  // 0 for system classes
    std::string module;      // a class belongs to its module: every instance of it finds the class
    HICON icon = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;  // a brush, or a system colour index plus one
    std::string menuName;   // empty with menuId for integer resources
    WORD menuId = 0;
    bool hasMenu = false;
    bool system = false;
    std::vector<BYTE> classBytes;
    int windows = 0;  // windows of this class alive; a class in use cannot be unregistered
};

// Registers a class that every instance finds ("MDIclient", "Button", "Edit", "Static", ...).
ATOM RegisterSystemClass(const WNDCLASS& wc);
// Registers every system class; the window system calls it once each time it starts. A part of
// USER with classes of its own adds its registration there (system_classes.cpp).
void RegisterSystemClasses();
// The class a window of `instance` gets for the name (or integer atom): the instance's own first,
// then the system's. Null when none.
WindowClass* FindClass(LPCSTR name, HINSTANCE instance);
// An instance ends: the classes it registered pass to another running instance of its module,
// or, when it was the last, are unregistered.
void HandOnClassesOf(HINSTANCE instance);

// ---- Windows -------------------------------------------------------------------------------------

// The range and position of one scroll bar.
struct ScrollBarState {
    int min = 0;
    int max = 100;
    int pos = 0;
};

struct Window {
    HWND hwnd = 0;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = 0;  // its DS is current while the window procedure runs
    HINSTANCE task = 0;      // the task whose queue receives the window's messages
    HWND parent = 0;         // the desktop for top-level windows
    HWND owner = 0;
    std::vector<HWND> children;  // z-order, topmost first
    WORD id = 0;                 // child windows: the id; others: the menu is in `menu`
    HMENU menu = 0;
    std::string text;
    Rect window;  // in the parent's client coordinates
    Rect client;  // in the parent's client coordinates too
    Rect normal;  // the restored placement while minimised or maximised
    bool hasNormal = false;
    bool restoreMaximized = false;  // minimised from the maximised state
    std::vector<BYTE> extra;
    Region update;  // in client coordinates
    bool erase = false;
    bool ncDirty = false;
    // What of the frame is to be redrawn when ncDirty (screen coordinates): the parts of it that
    // were uncovered or invalidated, or all of it.
    Region ncArea;
    bool ncWhole = false;
    const Region* ncLimit = nullptr;  // while the frame is redrawn in part: the part
    bool ncActive = false;  // caption drawn as active
    bool destroying = false;
    bool created = false;  // WM_NCCREATE answered
    std::vector<HDC> dcs;  // device contexts handed out and not yet released
    ScrollBarState hScroll;  // WS_HSCROLL
    ScrollBarState vScroll;  // WS_VSCROLL
};

Window* Find(HWND hwnd);
// Like Find, but null for the desktop window too.
Window* FindNonDesktop(HWND hwnd);
HWND Desktop();
bool IsTopLevel(const Window& w);
// The top-level window that contains this one (itself for top-level windows).
HWND TopLevelOf(HWND hwnd);
bool IsVisibleOnScreen(HWND hwnd);  // it and every ancestor visible, no ancestor minimised
// Every window below `root` (not included) in tree order, parents before children, each
// parent's children topmost first.
std::vector<HWND> Descendants(HWND root);

// Screen position of the origin of the window's parent's client area.
void ParentClientOrigin(const Window& w, int& x, int& y);
Rect WindowRectOnScreen(const Window& w);
Rect ClientRectOnScreen(const Window& w);

// Subclassing: gives the window another procedure and returns the one it had (null for a bad
// window). Host procedures have no 32-bit address, so GWL_WNDPROC cannot carry them.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
WNDPROC WindowProcOf(HWND hwnd);

// Calls a window procedure with the window's instance's data segment current, restoring it
// afterwards whatever happens.
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A task ended: its windows go (top-level ones with their children and owned windows) and its
// queue is dropped. The kernel's task end calls this.
void DestroyTaskWindows(HINSTANCE task);

// ---- Placement (position.cpp) ----------------------------------------------------------------------

// Moves and sizes a window (parent client coordinates), asks it for its client area, repaints
// what changed on screen and sends WM_MOVE / WM_SIZE as needed.
// `sizeType` >= 0 forces WM_SIZE with that type even when the client size stays.
void PlaceWindow(HWND hwnd, const Rect& rect, bool redraw, int sizeType = -1);
// The minimum and maximum sizes the window accepts, asked through WM_GETMINMAXINFO.
void QueryMinMax(HWND hwnd, POINT& maxSize, POINT& maxPos, POINT& minTrack, POINT& maxTrack);
// Recomputes the client area through WM_NCCALCSIZE (the menu bar changed, the style changed).
void RecalcFrame(HWND hwnd);
// The frame changed (the menu bar, the scroll bars): recomputes the client area; when it changed
// the window is repainted and gets WM_SIZE, otherwise its frame is redrawn.
void FrameChanged(HWND hwnd);
void ShowMinimized(HWND hwnd, bool activate);
void ShowMaximized(HWND hwnd, bool activate);
void ShowRestored(HWND hwnd, bool activate);
void SetVisible(HWND hwnd, bool visible);
void RaiseToTop(HWND hwnd);

// ---- Activation and focus (activation.cpp) ---------------------------------------------------------

// Activates a top-level window; `how` is WA_ACTIVE or WA_CLICKACTIVE.
void Activate(HWND hwnd, WORD how);
// The window became unable to be active (hidden, minimised, destroyed): give activation to the
// next top-level window that can take it.
void ActivateNext(HWND leaving);
// A window and its descendants are going away: forget focus, capture and activation in them.
void ForgetWindow(HWND hwnd);

// ---- Messages (messages.cpp) -----------------------------------------------------------------------

struct TaskQueue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit = false;
    int16_t quitCode = 0;
};
TaskQueue& QueueOf(HINSTANCE task);
HINSTANCE RunningTask();
// Drops queued messages of a window that is being destroyed.
void PurgeMessages(HWND hwnd);

// The next raw input event, for the message queue and for modal loops that read input
// themselves (moving and sizing, menu tracking): injected events first, then the current input
// source. With `wait`, sleeps in the source; when nothing more can come the idle handler is asked.
// False when there is nothing (or, waiting, when the session's input has ended).
bool NextRawInput(display::InputEvent& event, bool wait);
// The same without telling the session observer: for the input thread, which only fetches an
// event and queues it again for the task that takes it.
bool TakeRawInput(display::InputEvent& event, bool wait);
bool InputEnded();

// The person closed the desktop window (session_end.cpp). The first time, every top-level window
// is asked to close as a program's Exit does it (WM_SYSCOMMAND SC_CLOSE, posted), those under a
// modal dialog or message box once it has gone, so that each task ends in its own orderly way;
// the second time, the session's input ends at once and every GetMessage returns WM_QUIT.
void HostAsksToEndSession();

// Exit code GetMessage hands out (in the WM_QUIT it returns) once the session's input has ended.
constexpr int16_t kInputEndedExitCode = emu::kInputEndedExitCode;

// Tools of the desktop that mirror the system's state (the heap walker) look for changes here:
// a watcher runs whenever a task's queue holds nothing but paints, before WM_PAINT is looked
// for, so a window it invalidates is repainted before the task waits. Watchers stay registered
// across boots; they must be cheap and must not wait for messages.
void AddQueueIdleWatcher(std::function<void()> watcher);

// ---- Input (input.cpp) -----------------------------------------------------------------------------

// Turns one raw input event into the messages it means and queues them on the task of the window
// they go to. Activation by click and WM_SETCURSOR happen here, as the event is taken.
void ProcessRawInput(const display::InputEvent& event);
void UpdateKeyState(WORD vk, bool down);
POINT CursorPosition();
// A key of the desktop itself: taken before any program sees it (its press runs the action, and
// neither press nor release reaches a window). Registered once; stays across boots.
void AddDesktopHotKey(WORD vk, bool ctrl, bool alt, bool shift, std::function<void()> action);

// ---- Painting (paint.cpp) ----------------------------------------------------------------------------

// The screen pixels a window may draw on: its client or whole area cut to its ancestors' client
// areas, less the windows above it and, with `clipChildren`, less its visible children.
Region VisibleRegion(HWND hwnd, bool clientOnly, bool clipChildren);
// Marks a screen area for repainting in every window (and the desktop) that shows part of it.
void InvalidateScreen(const Region& area, HWND except = 0);
// Marks a whole window (and, with `children`, every descendant) for repaint, frame included.
void InvalidateWholeWindow(HWND hwnd, bool children);
// The next window of the task (the desktop counts for every task) that waits for WM_PAINT, in
// tree order; sends WM_NCPAINT to windows that only need their frame redrawn. 0 when none.
HWND NextWindowToPaint(HINSTANCE task, HWND filter);
void PaintFrameNow(HWND hwnd);
// A DC over the window's frame only (whole window less its client area), released with
// ReleaseDC.
HDC GetFrameDC(HWND hwnd);

// ---- The non-client area (nonclient.cpp) -----------------------------------------------------------

// What the menu code provides to draw and track a window's menu bar. Unset functions mean a
// plain bar one SM_CYMENU high, drawn in the menu colour, that does nothing.
struct MenuBarHooks {
    // Height of the bar for `menu` at this width, the line below it not included.
    std::function<int(HWND hwnd, HMENU menu, int width)> barHeight;
    // Draws the bar into a window DC of the window; `bar` is in window coordinates.
    std::function<void(HWND hwnd, HMENU menu, HDC dc, const RECT& bar)> drawBar;
    // WM_SYSCOMMAND SC_KEYMENU / SC_MOUSEMENU: runs the menu's modal loop.
    std::function<void(HWND hwnd, WPARAM command, LPARAM lParam)> track;
    // Destroys a window's menu when the window goes; unset means DestroyMenu.
    std::function<void(HMENU menu)> destroyMenu;
    // Loads a class menu; unset means LoadMenu.
    std::function<HMENU(HINSTANCE instance, LPCSTR name)> loadMenu;
    // Whether the window's system menu box shows as chosen (highlighted from the keyboard, or
    // its menu open); unset means never.
    std::function<bool(HWND hwnd)> systemBoxHot;
};
void SetMenuBarHooks(MenuBarHooks hooks);
const MenuBarHooks& MenuHooks();

// Frame parts, in window coordinates (0, 0 at the window's top-left).
struct FrameLayout {
    int border = 0;       // frame thickness on each side
    bool thick = false;   // sizing border
    bool dialog = false;  // dialog frame
    Rect caption;         // empty when none
    Rect sysMenuBox, minBox, maxBox;
    Rect menuBar;  // empty when none
    Rect vScroll, hScroll;  // the window's scroll bars, empty when none
    Rect sizeBox;           // the corner between both bars
    Rect client;
};
FrameLayout LayoutFrame(const Window& w, int width, int height);
LRESULT NcCalcSize(HWND hwnd, LPARAM lParam);
LRESULT NcHitTest(HWND hwnd, int screenX, int screenY);
void NcPaint(HWND hwnd);
// Iconic windows: where the n-th icon of a parent goes.
Rect IconSlot(HWND parent, HWND hwnd);
// The n-th icon spot of a parent (0 at the bottom left, rows going up).
Rect IconSlotAt(HWND parent, int n);

// ---- Moving and sizing (movesize.cpp) --------------------------------------------------------------

// The modal loop of SC_MOVE / SC_SIZE; `hit` is the HT code grabbed, or 0 when started from
// the keyboard.
void TrackMoveSize(HWND hwnd, WORD command, int hit, POINT start);

// ---- Metrics and colours (metrics.cpp) ------------------------------------------------------------

int ScreenWidth();
int ScreenHeight();
// A solid brush of a system colour, owned by USER.
HBRUSH SysColorBrush(int index);
// A class background: a system colour index plus one becomes that colour's brush.
HBRUSH BackgroundBrush(HBRUSH classBackground);
constexpr DWORD kDoubleClickTime = 500;

// The screen changed size: the desktop window follows it and repaints everything.
void ResizeDesktop();
// The desktop window's procedure: it paints the screen background.
LRESULT DesktopWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Scratch memory ------------------------------------------------------------------------------

// Bytes in USER's own segment, for structures that messages point to (CREATESTRUCT, strings,
// MINMAXINFO, WM_NCCALCSIZE's rectangle). Freed in the reverse order of their making.
class ScratchBlock {
public:
    explicit ScratchBlock(WORD bytes);
    ~ScratchBlock();
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    FARPTR far() const { return far_; }
    explicit operator bool() const { return far_ != 0; }

private:
    FARPTR far_ = 0;
    WORD size_ = 0;
};
// A host string copied into a scratch block, zero-terminated.
class ScratchString {
public:
    explicit ScratchString(const std::string& text);
    FARPTR far() const { return block_.far(); }

private:
    ScratchBlock block_;
};
std::string ReadFarString(FARPTR pointer, size_t limit = 0xFFFF);

// ---- The system's state -------------------------------------------------------------------------

struct State {
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<std::unique_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    WORD nextHandle = 0x1C24;
    HWND desktop = 0;
    HWND active = 0;
    HWND focus = 0;
    HWND capture = 0;
    HCURSOR cursor = 0;
    std::map<HINSTANCE, TaskQueue> queues;
    std::deque<display::InputEvent> injected;
    bool inputEnded = false;
    int16_t inputEndCode = kInputEndedExitCode;
    // The person closed the desktop window: the top-level windows are being asked to close.
    bool sessionEnding = false;
    std::vector<HWND> askedToClose;
    std::function<bool()> idle;
    BYTE keys[256] = {};
    POINT cursorPos{0, 0};
    MSG lastMessage{};
    int sendDepth = 0;
    bool altAlone = false;  // Alt (or F10) went down and nothing else since: its release opens the menu
    WORD altKey = 0;
    int cascade = 0;
    MenuBarHooks menuHooks;
    std::map<int, HBRUSH> sysBrushes;
    // Double-click tracking: the last button press.
    struct Click {
        HWND hwnd = 0;
        UINT message = 0;
        int hit = 0;
        int x = 0, y = 0;
        DWORD time = 0;
        bool valid = false;
    } lastClick;
    WORD scratch = 0;  // USER's scratch segment
    WORD scratchTop = 16;
    DWORD cookie = 0;
};
// USER's state for the machine booted now; made afresh after each boot.
State& S();
// True when the window system has started on the machine booted now (S() would not start it).
bool WindowSystemStarted();

}  // namespace emu::user
