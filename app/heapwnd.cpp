// Heap windows: a private heap and its MDI child, the window's procedure, and the routines
// through which the rest of the program reaches the active window's arena table.
#include "app/tarvel.h"

// The rule under the arena view's header; its width in the fixed font sets a heap window's.
const char szBar[] = "-------------------------------------------------";

// Creates a private heap of wSize bytes and a heap window that owns it. 1 on success.
int16_t TarvelCreate(WORD wSize)
{
    WORD hMem;
    HWND hWnd;
    HLOCAL hLMem;
    MDICREATESTRUCT* mcs;

    hMem = MULTLOCALINIT(wSize);
    if (!hMem) {
        return 0;
    }

    std::snprintf(Globals()->szChildTitle, sizeof(Globals()->szChildTitle), "%s %X", "Heap ID",
                  static_cast<unsigned>(hMem));

    mcs = &Globals()->mcs;
    mcs->szClass = GLOBALADDR(szChild);
    mcs->szTitle = GLOBALADDR(szChildTitle);
    mcs->hOwner = hInst;
    mcs->x = CW_USEDEFAULT;
    mcs->y = CW_USEDEFAULT;
    mcs->cx = CW_USEDEFAULT;
    mcs->cy = CW_USEDEFAULT;
    mcs->style = 0;
    mcs->lParam = 0;

    hWnd = static_cast<HWND>(SendMessage(hwndMDIClient, WM_MDICREATE, 0, static_cast<LPARAM>(GLOBALADDR(mcs))));
    if (!hWnd) {
        GlobalUnlock(hMem);
        GlobalFree(hMem);
        return 0;
    }

    SetWindowWord(hWnd, 2, hMem);
    hLMem = MULTLOCALALLOC(hMem, LMEM_MOVEABLE | LMEM_ZEROINIT, ARENA_RECORDS * sizeof(LocalArena));
    if (hLMem) {
        SetWindowWord(hWnd, 0, hLMem);
    }
    RePaintChild();
    return 1;
}

LRESULT MDIChildWndProc(HWND hwndChild, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HDC hdc;
    HGDIOBJ oldFont;
    TEXTMETRIC tm;
    WORD hMem;

    switch (msg) {
    case WM_CREATE: {
        FarPtr<CREATESTRUCT> lpCS(static_cast<FARPTR>(lParam));

        hdc = GetDC(hwndChild);
        oldFont = SelectObject(hdc, GetStockObject(OEM_FIXED_FONT));
        lpCS->cx = static_cast<int16_t>(LOWORD(GetTextExtent(hdc, szBar, static_cast<int16_t>(std::strlen(szBar)))) +
                                        2 * GetSystemMetrics(SM_CXFRAME));
        SelectObject(hdc, oldFont);
        GetTextMetrics(hdc, &tm);
        yChar = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading);
        ReleaseDC(hwndChild, hdc);
        MoveWindow(hwndChild, lpCS->x, lpCS->y, lpCS->cx, lpCS->cy, FALSE);
        break;
    }

    case WM_SIZE:
        if (wParam == SIZENORMAL || wParam == SIZEICONIC) {
            PostMessage(hwndFrame, WM_COMMAND, IDM_CHANGEMENU, 0);
        }
        break;

    case WM_MDIACTIVATE:
        hwndActive = wParam ? hwndChild : 0;
        PostMessage(hwndFrame, WM_COMMAND, IDM_CHANGEMENU, 0);
        break;

    case WM_PAINT:
        WalkArena(hwndChild);
        break;

    case WM_DESTROY:
        hMem = GetWindowWord(hwndChild, 2);
        // A window that never received its heap has none to give back.
        if (hMem) {
            GlobalUnlock(hMem);
            if (GlobalFree(hMem)) {
                MessageBox(hwndFrame, "Cannot Free Heap", "Error", MB_ICONEXCLAMATION);
            }
        }
        break;
    }
    return DefMDIChildProc(hwndChild, msg, wParam, lParam);
}

// The active heap window's arena table, locked; null when there is none.
FARPTR LockArena(void) { return MULTLOCALLOCK(GetWindowWord(hwndActive, 2), GetWindowWord(hwndActive, 0)); }

void UnlockArena(void) { MULTLOCALUNLOCK(GetWindowWord(hwndActive, 2), GetWindowWord(hwndActive, 0)); }

// Marks the active heap window's whole client area for repainting.
void RePaintChild(void)
{
    // With no heap window active there is nothing to repaint (window 0 would be the desktop).
    if (!hwndActive) {
        return;
    }
    InvalidateRect(hwndActive, nullptr, TRUE);
}
