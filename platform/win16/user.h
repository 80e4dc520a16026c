// USER: window classes and windows, messages and the message loop, input, painting, menus,
// accelerators, MDI, dialogs and their controls, message boxes, resources.
#pragma once

#include "platform/win16/types.h"

// Declares the constants, records and functions with which a program registers window classes,
// creates windows and exchanges messages. RegisterClass ties a WNDPROC to a class name,
// CreateWindow makes a window of that class, and a loop of GetMessage, TranslateMessage and
// DispatchMessage carries queued messages to the procedure, which hands what it does not treat to
// DefWindowProc. Strings and records passed as function arguments are host pointers, while
// creation records sit in packed form in emulated memory, because a 32-bit lParam carries their
// far pointer.
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// The BOOL result tells whether the message was handled; it is not the message's answer, as a
// WNDPROC's result is. DialogBox takes a FARPROC, so a procedure of this type goes through
// MakeProcInstance first, which records the exact function type.
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// ---- Messages ----------------------------------------------------------------------------------

#define WM_NULL 0x0000
// Arrives while CreateWindow is still running, so the creator's handle variable is not set yet and
// the procedure has to use its hwnd argument. Returning -1 makes the creation fail.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
// wParam holds one of the SIZE codes; lParam holds the new client width in the low word and the
// height in the high word.
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// Made for as long as the window has an update region, so a handler that never validates it,
// through BeginPaint or ValidateRect, gets the message again and again.
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// Ends the message loop: GetMessage returns 0 for it. It belongs to no window, so no window
// procedure sees it through DispatchMessage.
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
// In the 16-bit layout wParam is the item or control id, LOWORD(lParam) the control's handle and
// HIWORD(lParam) the notification code. A menu choice has 0 in both halves of lParam; an
// accelerator has 1 in the high word.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
// WM_MOUSEFIRST and this value bound a filter for GetMessage or PeekMessage. The range runs three
// codes past WM_RBUTTONDBLCLK, to the middle button's messages.
#define WM_MOUSELAST 0x0209
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
// First number a window class may use for messages of its own. The same number means different
// things to different classes: WM_USER + 0 is DM_GETDEFID to a dialog, BM_GETCHECK to a button and
// EM_GETSEL to an edit control.
#define WM_USER 0x0400

// WM_SIZE
#define SIZENORMAL 0
#define SIZEICONIC 1
#define SIZEFULLSCREEN 2
#define SIZEZOOMSHOW 3
#define SIZEZOOMHIDE 4

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_MOUSEACTIVATE
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3

// Mouse key states
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// WM_SYSCOMMAND
#define SC_SIZE 0xF000
// The system uses the low four bits of WM_SYSCOMMAND's wParam, so mask them off before comparing:
// 0xF012 & 0xFFF0 gives 0xF010, which is SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_ICON SC_MINIMIZE
#define SC_ZOOM SC_MAXIMIZE

// WM_NCHITTEST
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTREDUCE HTMINBUTTON
#define HTMAXBUTTON 9
#define HTZOOM HTMAXBUTTON
// Codes 10 to 17 are the edges and corners of a sizing border; a button press on one of them
// starts sizing from that side.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18

// Virtual keys
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key. Keys pressed while it is down arrive as WM_SYSKEYDOWN and WM_SYSCHAR instead of
// WM_KEYDOWN and WM_CHAR.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
// The other keypad digits follow in order, so keypad 7 is VK_NUMPAD0 + 7 = 0x67. Letters and
// main-row digits need no names, as their codes equal the ASCII capitals and digits ('A' is 0x41).
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PLUS 0xBB

// One queued message as the loop sees it. It is a host record with natural alignment, so unlike
// CREATESTRUCT it cannot be read through FarPtr, which requires alignment 1.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    // 32 bits wide whatever the host, so it has room for a FARPTR but not for a 64-bit host
    // pointer.
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;
typedef MSG* LPMSG;

// Its value is 0, so it cannot be tested with &; test for PM_REMOVE instead.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Waits until a message passes the filter. A zero hwnd accepts the messages of every window of the
// caller, and first and last both 0 mean no range limit. The result is 0 for WM_QUIT, which is
// what ends the usual while loop.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
// Returns at once, with 0 when nothing matches. Unlike GetMessage it returns non-zero for WM_QUIT
// too, so a loop built on it has to compare msg->message itself.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Queues a WM_CHAR for a key press that yields a character and leaves the message itself
// unchanged. It therefore goes before DispatchMessage, and after the accelerator and dialog
// filters, which may consume the key.
BOOL TranslateMessage(const MSG* msg);
LONG DispatchMessage(const MSG* msg);
// Calls the window's procedure and returns its answer, bypassing the queue. A record that lParam
// points to need therefore last only as long as the call.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message and returns before it is handled; 0 means it was not queued. Memory that
// lParam refers to must still exist when the message is fetched.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// exitCode becomes the wParam of the WM_QUIT, which WinMain customarily returns. The call itself
// returns at once and destroys no window.
void PostQuitMessage(int16_t exitCode);
BOOL WaitMessage();
DWORD GetMessagePos();
LONG GetMessageTime();
// Milliseconds in an unsigned 32-bit count that wraps after about 49 days. Subtract before
// comparing: 0x00000010 - 0xFFFFFFF0 is 0x20, a correct 32 ms across the wrap.
DWORD GetTickCount();
BOOL InSendMessage();

// ---- Classes and windows -------------------------------------------------------------------------

// Class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this style the second press of a double click arrives as another button-down message.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int16_t cbClsExtra;
    // Bytes kept with each window of the class, reached through the window word and long functions
    // at offsets from 0. A WORD at 0 followed by a LONG at 2 needs 6.
    int16_t cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // The plus one keeps colour index 0 (COLOR_SCROLLBAR) apart from a zero handle, which means no
    // background brush. COLOR_WINDOW is thus given as 6.
    HBRUSH hbrBackground;  // a brush, or a system colour index plus one
    LPCSTR lpszMenuName;   // a name, or MAKEINTRESOURCE(id)
    LPCSTR lpszClassName;
} WNDCLASS;
typedef WNDCLASS* LPWNDCLASS;

ATOM RegisterClass(const WNDCLASS* wc);
// Fails while a window of the class still exists, so destroy the windows first.
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS wc);

// Window styles
#define WS_OVERLAPPED 0x00000000L
// This is the top bit, so a style held in a LONG, as in CREATESTRUCT, is negative for a popup.
// Test it with &, not by comparing magnitudes.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Combines WS_BORDER and WS_DLGFRAME (0x00800000 | 0x00400000). A window with a border alone has
// one of these bits, so a caption test has to compare (style & WS_CAPTION) with WS_CAPTION, not
// with zero.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Same bit as WS_GROUP, and WS_MAXIMIZEBOX is the same bit as WS_TABSTOP. A control in a dialog is
// read with the group and tab meanings, a window with a caption with the box meanings.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L

// The cast makes this -32768, the value an int16_t coordinate holds. Plain 0x8000 is the int
// 32768, which no int16_t can equal.
#define CW_USEDEFAULT ((int16_t)0x8000)

// Packing fixes the layout and gives the alignment of 1 that FarPtr demands. The record takes 34
// bytes with style at offset 18; natural alignment would move style to 20 and every later field
// with it.
typedef struct tagCREATESTRUCT {  // in emulated memory; WM_CREATE's lParam is its far pointer
    FARPTR lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Size and position stand in the reverse of CreateWindow's argument order: cy, cx, y, x.
    int16_t cy;
    int16_t cx;
    int16_t y;
    int16_t x;
    LONG style;
    FARPTR lpszName;
    FARPTR lpszClass;
    DWORD dwExStyle;
} __attribute__((packed)) CREATESTRUCT;

// `param` is a far pointer to creation data in emulated memory (a CLIENTCREATESTRUCT for the
// MDI client), or 0.
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int16_t x, int16_t y, int16_t width, int16_t height,
                  HWND parent, HMENU menu, HINSTANCE instance, FARPTR param);
// Returns 0 on failure. For a WS_CHILD window the menu argument carries the child's id instead of
// a menu, and GetDlgItem later finds the child by that id.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int16_t x, int16_t y, int16_t width,
                    int16_t height, HWND parent, HMENU menu, HINSTANCE instance, FARPTR param);
// Also destroys the window's children and owned windows. WM_DESTROY and WM_NCDESTROY reach the
// procedure before the call returns, so state they use has to live until then.
BOOL DestroyWindow(HWND hwnd);
// Supplies the standard behaviour for messages a procedure does not treat; for example WM_CLOSE
// destroys the window. Swallowing a non-client message instead of passing it here loses the
// frame's behaviour.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Used by a procedure that has replaced another through GWL_WNDPROC, to pass messages on to the
// previous one.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hwnd);

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// The result tells whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int16_t command);
// Sends WM_PAINT straight to the procedure when the update region is not empty, ahead of anything
// queued; with an empty region it does nothing.
void UpdateWindow(HWND hwnd);
void MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// The SWP_NO flags each switch a part off, so flags of 0 resize, move and reorder the window
// together. To refresh just the frame, pass SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER |
// SWP_FRAMECHANGED, which is 0x27.
void SetWindowPos(HWND hwnd, HWND after, int16_t x, int16_t y, int16_t cx, int16_t cy, UINT flags);
void BringWindowToTop(HWND hwnd);

BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsChild(HWND parent, HWND hwnd);

// Negative indexes name the window's built-in values; indexes from 0 up are byte offsets into the
// cbWndExtra area.
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_WNDPROC (-4)
WORD GetWindowWord(HWND hwnd, int16_t index);
WORD SetWindowWord(HWND hwnd, int16_t index, WORD value);
LONG GetWindowLong(HWND hwnd, int16_t index);
LONG SetWindowLong(HWND hwnd, int16_t index, LONG value);

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// GW_CHILD gives the topmost child and GW_HWNDNEXT then walks down the Z order until 0. When the
// walk destroys windows, fetch the next handle before destroying the current one.
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetParent(HWND hwnd);
HWND GetDesktopWindow();
HWND GetTopWindow(HWND hwnd);

void SetWindowText(HWND hwnd, LPCSTR text);
// size counts the terminating zero but the result does not, so a buffer for the full text needs
// GetWindowTextLength + 1 characters.
int16_t GetWindowText(HWND hwnd, LPSTR buffer, int16_t size);
int16_t GetWindowTextLength(HWND hwnd);

// Left and top are 0 here, so right and bottom are the width and height. GetWindowRect gives
// screen coordinates instead.
void GetClientRect(HWND hwnd, LPRECT rect);
void GetWindowRect(HWND hwnd, LPRECT rect);
void ClientToScreen(HWND hwnd, LPPOINT point);
void ScreenToClient(HWND hwnd, LPPOINT point);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// Mouse messages go to this window until ReleaseCapture, even with the pointer outside it.
// Coordinates can then be negative, so read them as int16_t: a low word of 0xFFFB is x = -5.
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();
// The high bit means down, so a negative result is a pressed key; the low bit is the toggle state.
// It reflects the messages retrieved so far, whereas GetAsyncKeyState reads the key at the time of
// the call.
int16_t GetKeyState(int16_t key);
int16_t GetAsyncKeyState(int16_t key);

// ---- Painting ------------------------------------------------------------------------------------

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT;
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// Validates the update region and returns a DC clipped to it. Each call needs an EndPaint, and it
// belongs in WM_PAINT handling; elsewhere GetDC with ReleaseDC serves.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int16_t ReleaseDC(HWND hwnd, HDC dc);
// A null rectangle means the whole client area.
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
// Call it before BeginPaint, which empties the update region.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);

// The right column and bottom row lie outside the fill, so a rectangle from 0 to 10 covers pixels
// 0 to 9.
int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
void InvertRect(HDC dc, const RECT* rect);

#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
// Adjusts the rectangle to fit the text and draws nothing, so a measured text takes a second
// DrawText call without this flag.
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
// A length of -1 means the text ends at its zero byte. The result is the height of the text.
int16_t DrawText(HDC dc, LPCSTR text, int16_t length, LPRECT rect, UINT format);

// ---- Scroll bars -----------------------------------------------------------------------------------

// Which scroll bar: a window's own (WS_HSCROLL, WS_VSCROLL) or a "ScrollBar" control.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
// WM_HSCROLL / WM_VSCROLL codes (wParam); lParam is MAKELONG(position, control or 0).
#define SB_LINEUP 0
// The left and right names share the values of the up and down ones; whether WM_HSCROLL or
// WM_VSCROLL arrived tells the direction.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
// Sent repeatedly while the thumb is dragged, with SB_THUMBPOSITION once it is dropped. The bar
// does not keep the new position by itself; the window has to call SetScrollPos.
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
// "ScrollBar" control styles
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBS_TOPALIGN 0x0002L
#define SBS_LEFTALIGN 0x0002L
#define SBS_BOTTOMALIGN 0x0004L
#define SBS_RIGHTALIGN 0x0004L
#define SBS_SIZEBOX 0x0008L

// A window's scroll bars have the range 0 to 100 until it is set; a control's is empty (0 to 0).
// A window's scroll bar whose range becomes empty is hidden, and shown again by a range that is
// not. Positions are kept inside the range. SetScrollPos returns the previous position.
int16_t SetScrollPos(HWND hwnd, int16_t bar, int16_t position, BOOL redraw);
int16_t GetScrollPos(HWND hwnd, int16_t bar);
// Set the range before the position. With the default range, SetScrollPos to 150 is held at 100,
// and widening the range to 200 afterwards does not bring 150 back.
void SetScrollRange(HWND hwnd, int16_t bar, int16_t minimum, int16_t maximum, BOOL redraw);
// Either pointer may be null.
void GetScrollRange(HWND hwnd, int16_t bar, int16_t* minimum, int16_t* maximum);
void ShowScrollBar(HWND hwnd, WORD bar, BOOL show);

// ---- System metrics and colours -------------------------------------------------------------------

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
int16_t GetSystemMetrics(int16_t index);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
COLORREF GetSysColor(int16_t index);

// ---- Resources -----------------------------------------------------------------------------------

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
// Uses the same number as IDC_ARROW. What it names depends on whether LoadIcon or LoadCursor gets
// it, with an instance of 0 for these predefined ones.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
int16_t LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int16_t size);
HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
// Non-zero means the key became a command that has already been sent, so the loop must skip
// TranslateMessage and DispatchMessage for this message.
int16_t TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg);

// ---- Menus -----------------------------------------------------------------------------------------

#define MF_INSERT 0x0000
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
// Without this bit an item argument is a command id. In GetMenuState, CheckMenuItem and their
// like, position 2 is thus item 2 with MF_BYPOSITION set, counting from 0.
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
// Same value as MF_APPEND, just as MF_HILITE equals MF_CHANGE; which meaning holds depends on the
// function that receives the flags.
#define MF_OWNERDRAW 0x0100
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_HILITE 0x0080
#define MF_UNHILITE 0x0000
#define MF_HELP 0x4000
#define MF_SYSMENU 0x2000
#define MF_MOUSESELECT 0x8000

HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
HMENU GetMenu(HWND hwnd);
// Detaches the previous menu without destroying it, so its owner still has to call DestroyMenu.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetSubMenu(HMENU menu, int16_t position);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
void DrawMenuBar(HWND hwnd);
int16_t GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int16_t position);
// A missing item gives -1, which is 0xFFFF as a UINT and has every flag bit set. Check for it
// before testing single flags.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int16_t GetMenuString(HMENU menu, UINT item, LPSTR buffer, int16_t size, UINT flags);
BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, LPCSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT idOrPopup, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// Takes the item out but leaves its popup menu alive for reuse, while DeleteMenu destroys the
// popup as well.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite);

// ---- MDI -------------------------------------------------------------------------------------------

typedef struct tagCLIENTCREATESTRUCT {  // in emulated memory: CreateWindow's param for "MDIclient"
    HMENU hWindowMenu;
    // Children get consecutive ids from here, so the third child of a client starting at 100 is
    // 102. Keep the range clear of the frame's menu command ids.
    UINT idFirstChild;
} __attribute__((packed)) CLIENTCREATESTRUCT;

// Sent to the MDI client, which creates the child from it. Packed it takes 26 bytes, with style at
// offset 18. The child finds this record's far pointer in its own CREATESTRUCT's lpCreateParams.
typedef struct tagMDICREATESTRUCT {  // in emulated memory: WM_MDICREATE's lParam is its far pointer
    FARPTR szClass;
    FARPTR szTitle;
    HINSTANCE hOwner;
    int16_t x;
    int16_t y;
    int16_t cx;
    int16_t cy;
    LONG style;
    LPARAM lParam;
} __attribute__((packed)) MDICREATESTRUCT;

#define MDITILE_VERTICAL 0x0000
#define MDITILE_HORIZONTAL 0x0001
#define MDITILE_SKIPDISABLED 0x0002

// Replaces DefWindowProc in a frame window. WM_COMMAND messages the frame does not know must reach
// it too, since choices from the window list arrive that way.
LRESULT DefFrameProc(HWND hwnd, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL TranslateMDISysAccel(HWND client, LPMSG msg);
UINT ArrangeIconicWindows(HWND hwnd);

// ---- Dialogs and controls --------------------------------------------------------------------------

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Stands in the high word of the DM_GETDEFID answer when the low word holds a default button's id,
// which tells a real id from a plain 0.
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Static control styles
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
// The static types are numbers, not flags: 3 is also SS_CENTER | SS_RIGHT. Mask out the type and
// compare it whole; SS_NOPREFIX is a separate bit.
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_NOPREFIX 0x80L

// Button styles, messages and notifications
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_USERBUTTON 0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW 0x0BL
// A true flag that is added to a button type: with BS_AUTOCHECKBOX it gives 0x23.
#define BS_LEFTTEXT 0x20L
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5

// Edit styles, messages and notifications
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define EM_GETSEL (WM_USER + 0)
// In the 16-bit layout lParam is MAKELONG(start, end); EM_GETSEL answers in the same packing.
#define EM_SETSEL (WM_USER + 1)
#define EM_LIMITTEXT (WM_USER + 21)
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// List box styles, messages, results and notifications
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
// Mixes list box bits from the low word with window bits from the high word: 0x00A00003 in all.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
// Later items move down by one, so delete several from the highest index to the lowest.
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_SETSEL (WM_USER + 6)
// An index of -1 clears the selection and returns LB_ERR although nothing failed. The message does
// not cause an LBN_SELCHANGE.
#define LB_SETCURSEL (WM_USER + 7)
#define LB_GETSEL (WM_USER + 8)
#define LB_GETCURSEL (WM_USER + 9)
#define LB_GETTEXT (WM_USER + 10)
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LB_SELECTSTRING (WM_USER + 13)
#define LB_DIR (WM_USER + 14)
#define LB_GETTOPINDEX (WM_USER + 15)
#define LB_FINDSTRING (WM_USER + 16)
#define LB_GETSELCOUNT (WM_USER + 17)
#define LB_GETSELITEMS (WM_USER + 18)
#define LB_SETTABSTOPS (WM_USER + 19)
#define LB_GETHORIZONTALEXTENT (WM_USER + 20)
#define LB_SETHORIZONTALEXTENT (WM_USER + 21)
#define LB_SETCOLUMNWIDTH (WM_USER + 22)
#define LB_SETTOPINDEX (WM_USER + 24)
#define LB_GETITEMRECT (WM_USER + 25)
#define LB_GETITEMDATA (WM_USER + 26)
#define LB_SETITEMDATA (WM_USER + 27)
#define LB_SELITEMRANGE (WM_USER + 28)
#define LB_SETCARETINDEX (WM_USER + 31)
#define LB_GETCARETINDEX (WM_USER + 32)
#define LB_SETITEMHEIGHT (WM_USER + 33)
#define LB_GETITEMHEIGHT (WM_USER + 34)
#define LB_FINDSTRINGEXACT (WM_USER + 35)
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Returns when the dialog procedure calls EndDialog, with the result given there, or -1 if the
// dialog could not be created. The procedure instance must stay allocated until then.
int16_t DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, FARPROC dialogProc);
// Marks the dialog as finished; the dialog procedure still runs on to its own return before the
// dialog goes away.
void EndDialog(HWND dialog, int16_t result);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Handles Tab, arrows, Enter and Esc for a modeless dialog. A non-zero result means the message is
// done and must not be translated or dispatched again.
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
HWND GetDlgItem(HWND dialog, int16_t id);
int16_t GetDlgCtrlID(HWND hwnd);
// `translated` may be null. Reads the control's text as a decimal number.
UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned);
// isSigned chooses how the 16 bits are read: 0xFFFF is written as -1 when it is set and as 65535
// when it is not.
void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned);
void SetDlgItemText(HWND dialog, int16_t id, LPCSTR text);
int16_t GetDlgItemText(HWND dialog, int16_t id, LPSTR buffer, int16_t size);
void CheckDlgButton(HWND dialog, int16_t id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int16_t id);
LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// ---- Message boxes ---------------------------------------------------------------------------------

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
// The icon is a number in bits 4 to 7, not a set of flags: 0x30 is also MB_ICONHAND |
// MB_ICONQUESTION. Combine one icon with one button set, such as MB_YESNO | MB_ICONQUESTION =
// 0x24.
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x0000
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000

// Returns the ID constant of the button chosen, or 0 if the box could not be made. Messages are
// still dispatched while it is open, so the caller's window procedures can be entered before it
// returns.
int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
void MessageBeep(UINT type);
