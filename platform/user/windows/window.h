// The window manager's inside: classes, the window records and the tree they form, and the
// calls of window procedures, which the other parts of USER (menus, MDI, dialogs, controls,
// message boxes) build on. Programs never see USER's headers; they use platform/win16.h.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/geometry/region.h"
#include "platform/user/inspect.h"
#include "platform/user/tools.h"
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
    // Which window of those that had this handle value: a handle comes back once the range has
    // gone round, a serial never (WindowRef tells them apart by it).
    DWORD serial = 0;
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
    bool ncActive = false;            // caption drawn as active
    bool destroying = false;
    bool created = false;    // WM_NCCREATE answered
    std::vector<HDC> dcs;    // device contexts handed out and not yet released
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

}  // namespace emu::user
