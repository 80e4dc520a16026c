// Tarvel: an interactive test bench for the local heap.
//
// Shared declarations of the application: the instance globals, the arena table record, the
// command and control ids, and the routines that the sources of the application call across.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "listmgr/listmgr.h"
#include "mlocal/mlocal.h"
#include "platform/win16.h"
#include "resources/tarvel.h"

// ---- Menu commands and dialog controls --------------------------------------------------------
// Shared with the resource script: resources/tarvel.h.

#define IDM_FIRSTCHILD 772

// Posted by a heap window to the frame: choose the menu bar again.
#define IDM_CHANGEMENU 1025

#define ID_MDICLIENT 256

// Resources
#define IDS_TITLE 1
#define IDA_ACCEL 1
#define IDI_FRAME 2
#define IDI_CHILD 3
#define IDR_FRAMEMENU 4
#define IDR_HEAPMENU 5

// ---- Records ------------------------------------------------------------------------------------

#define ARENA_RECORDS 25

// One record of a heap window's arena table: a block that the user allocated in that heap.
typedef struct tagLocalArena {
    WORD handle;  // local handle of the block; 0 = empty record
    WORD offset;  // offset of the block as the last repaint found it
    WORD wFlags;  // the LMEM_ flags it was allocated with
} __attribute__((packed)) LocalArena;

// The payload of the list self-test's nodes.
typedef struct tagtStruct {
    int16_t a;
    int16_t b;
    int8_t c;
} __attribute__((packed)) tStruct;

// The application's globals: one copy in each instance's data segment.
typedef struct tagTARVELDATA {
    HINSTANCE hInst;
    HWND hwndFrame;
    HWND hwndMDIClient;
    HWND hwndActive;
    HACCEL hAccel;
    WORD wActiveMenu;
    WORD wLFlags;
    DWORD na;
    FARPTR hList;
    int16_t yChar;
    char szFrame[9];  // "MDIframe"
    char szChild[9];  // "MDIchild"
    char sz[80];      // the frame window's title
    char szChildTitle[80];
    char szText[80];  // the FarLocal Test's line
    CLIENTCREATESTRUCT ccs;
    MDICREATESTRUCT mcs;
} __attribute__((packed)) TARVELDATA;

// Offset of the globals in every instance's data segment.
extern const WORD wTarvelData;

// The globals of the instance whose data segment is current.
inline TARVELDATA* Globals() { return FarPtr<TARVELDATA>(MAKELP(GetCurrentDS(), wTarvelData)).operator->(); }

// Far address of one of the globals in the current data segment (the strings and records that
// the system reads through a far pointer). Name fields here that have no macro of their own.
#define GLOBALADDR(field) MAKELP(GetCurrentDS(), wTarvelData + offsetof(TARVELDATA, field))

// ---- Routines -----------------------------------------------------------------------------------

// Start-up (tarvel.cpp)
BOOL InitializeApplication(void);
BOOL InitializeInstance(int16_t nCmdShow);

// Frame window (frame.cpp)
LRESULT MDIFrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void ChangeMDIMenu(void);
void CloseAllChildren(void);
WORD KBytesToBytes(WORD wKBytes);

// Heap windows (heapwnd.cpp)
int16_t TarvelCreate(WORD wSize);
LRESULT MDIChildWndProc(HWND hwndChild, UINT msg, WPARAM wParam, LPARAM lParam);
FARPTR LockArena(void);
void UnlockArena(void);
void RePaintChild(void);

// The 49-hyphen rule of the arena view, which also gives a heap window its width.
extern const char szBar[];

// Arena view (arena.cpp)
void WalkArena(HWND hwnd);
LPCSTR ArenaStateText(WORD wFlags, WORD wHandle, WORD wOffset);

// Dialogs (dialogs.cpp)
void AboutDialog(HWND hwnd);
WORD GetSize(LPCSTR dlg);
WORD GetAllocSize(void);
WORD GetHandle(void);
WORD GetHandleAndSize(void);
int16_t AvoidArenaHandle(WORD h);
BOOL MainDlgAbout(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL NewHeapDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL AllocDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL HandleDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ReAllocDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Heap actions and the self-test commands (actions.cpp)
void AllocAction(void);
void CompactAction(void);
void DiscardAction(void);
void FreeAction(HWND hwnd);
void LockAction(void);
void ReAllocAction(void);
void ShrinkAction(void);
void UnlockAction(void);
void FarLocalTest(HWND hwnd);
void ListMgrTest(HWND hwnd);

// Self-tests of the libraries (selftest.cpp)
#define FARLOCAL_RUNS 10240
#define SORTED_KEYS 26
void MonoAtSay(int16_t x, int16_t y, FARPTR tmp);
LISTCOMPARE MyListCompare;
void FormatFarLocalLine(LPSTR szLine, WORD wLength, FARPTR lpBlock, DWORD dwCount);
BOOL FarLocalFill(WORD wSize);
BOOL ListMgrBuildAndSort(LPSTR st, WORD wLength);
BOOL ListMgrEdit(void);

// ---- The globals by their names -----------------------------------------------------------------
// Defined last, so that no declaration above or in the headers it includes meets them.

#define hInst (Globals()->hInst)
#define hwndFrame (Globals()->hwndFrame)
#define hwndMDIClient (Globals()->hwndMDIClient)
#define hwndActive (Globals()->hwndActive)
#define hAccel (Globals()->hAccel)
#define wActiveMenu (Globals()->wActiveMenu)
#define wLFlags (Globals()->wLFlags)
#define na (Globals()->na)
#define hList (Globals()->hList)
#define yChar (Globals()->yChar)
