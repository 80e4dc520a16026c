// The frame window: its commands, the menu bar that follows the active heap window, and
// Close All.
#include "app/tarvel.h"

// Kilobytes typed by the user as a byte count in 16 bits. 64 KBytes and more do not fit; they
// are taken as the largest count that does (65535), which asks for as much as a segment holds.
WORD KBytesToBytes(WORD wKBytes)
{
    if (wKBytes >= 64) {
        return 0xFFFF;
    }
    return static_cast<WORD>(wKBytes * 1024);
}

LRESULT MDIFrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WORD wSize;

    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;

    case WM_COMMAND:
        switch (wParam) {
        case IDM_NEWHEAP:
            wSize = GetSize("NewHeap");
            if (wSize) {
                TarvelCreate(KBytesToBytes(wSize));
            }
            break;
        case IDM_ABOUT:
            AboutDialog(hwnd);
            break;
        case IDM_EXIT:
            PostMessage(hwndFrame, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case IDM_FARLOCALTEST:
            FarLocalTest(hwnd);
            break;
        case IDM_LISTMGRTEST:
            ListMgrTest(hwnd);
            break;

        case IDM_ALLOCATE:
            AllocAction();
            break;
        case IDM_COMPACT:
            CompactAction();
            break;
        case IDM_DISCARD:
            DiscardAction();
            break;
        case IDM_FREE:
            FreeAction(hwnd);
            break;
        case IDM_LOCK:
            LockAction();
            break;
        case IDM_REALLOC:
            ReAllocAction();
            break;
        case IDM_SHRINK:
            ShrinkAction();
            break;
        case IDM_UNLOCK:
            UnlockAction();
            break;

        case IDM_TILE:
            SendMessage(hwndMDIClient, WM_MDITILE, 0, 0);
            break;
        case IDM_CASCADE:
            SendMessage(hwndMDIClient, WM_MDICASCADE, 0, 0);
            break;
        case IDM_ARRANGE:
            SendMessage(hwndMDIClient, WM_MDIICONARRANGE, 0, 0);
            break;
        case IDM_CLOSEALL:
            CloseAllChildren();
            ShowWindow(hwndMDIClient, SW_SHOW);
            break;

        case IDM_CHANGEMENU:
            ChangeMDIMenu();
            break;
        }
        break;
    }
    return DefFrameProc(hwnd, hwndMDIClient, msg, wParam, lParam);
}

// Installs the heap menu while a heap window is active and not minimised, the frame menu
// otherwise. When the menu cannot be loaded, the installed one stays, and so does the state.
void ChangeMDIMenu(void)
{
    WORD wWanted;
    HMENU hMenu;
    HMENU hWindowMenu;
    HMENU hOldMenu;

    wWanted = (hwndActive && !IsIconic(hwndActive)) ? 2 : 1;
    if (wWanted == wActiveMenu) {
        return;
    }

    hMenu = LoadMenu(hInst, MAKEINTRESOURCE(wWanted == 2 ? IDR_HEAPMENU : IDR_FRAMEMENU));
    if (!hMenu) {
        return;
    }
    hWindowMenu = GetSubMenu(hMenu, static_cast<int16_t>(wWanted));
    if (!hWindowMenu) {
        DestroyMenu(hMenu);
        return;
    }
    wActiveMenu = wWanted;

    hOldMenu = static_cast<HMENU>(SendMessage(hwndMDIClient, WM_MDISETMENU, 0, MAKELONG(hMenu, hWindowMenu)));
    if (hOldMenu) {
        DestroyMenu(hOldMenu);
    }
    DrawMenuBar(hwndFrame);
}

// Destroys every heap window, minimised ones included; leaves the MDI client hidden.
void CloseAllChildren(void)
{
    HWND hwnd;

    ShowWindow(hwndMDIClient, SW_HIDE);
    for (;;) {
        hwnd = GetWindow(hwndMDIClient, GW_CHILD);
        // Icon titles belong to their minimised heap windows and go with them.
        while (hwnd && GetWindow(hwnd, GW_OWNER)) {
            hwnd = GetWindow(hwnd, GW_HWNDNEXT);
        }
        if (!hwnd) {
            return;
        }
        SendMessage(hwndMDIClient, WM_MDIDESTROY, hwnd, 0);
        // A window that outlives its destruction would come first again for ever.
        if (IsWindow(hwnd)) {
            return;
        }
    }
}
