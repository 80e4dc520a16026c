// The parameter dialogs: the routines that show them, their dialog procedures, and the guard
// that keeps the user away from the arena table's own handle.
#include "app/tarvel.h"

void AboutDialog(HWND hwnd)
{
    FARPROC lpProc;

    lpProc = MakeProcInstance(MainDlgAbout, hInst);
    DialogBox(hInst, "MainAbout", hwnd, lpProc);
    FreeProcInstance(lpProc);
}

// A size in KBytes from the "NewHeap" or "ShrinkHeap" dialog; 0 after Cancel.
WORD GetSize(LPCSTR dlg)
{
    FARPROC lpProc;
    WORD wSize;

    lpProc = MakeProcInstance(NewHeapDlgProc, hInst);
    wSize = static_cast<WORD>(DialogBox(hInst, dlg, hwndFrame, lpProc));
    FreeProcInstance(lpProc);
    return wSize;
}

// A number of bytes from the Alloc dialog, 0 after Cancel; the flags go to wLFlags.
WORD GetAllocSize(void)
{
    FARPROC lpProc;
    WORD wSize;

    lpProc = MakeProcInstance(AllocDlgProc, hInst);
    wSize = static_cast<WORD>(DialogBox(hInst, "Alloc", hwndFrame, lpProc));
    FreeProcInstance(lpProc);
    return wSize;
}

// A local handle from the Memory dialog; 0 after Cancel or when it is refused.
WORD GetHandle(void)
{
    FARPROC lpProc;
    WORD i;

    lpProc = MakeProcInstance(HandleDlgProc, hInst);
    i = static_cast<WORD>(DialogBox(hInst, "Memory", hwndActive, lpProc));
    FreeProcInstance(lpProc);
    if (AvoidArenaHandle(i)) {
        return i;
    }
    return 0;
}

// A new size from the ReAlloc dialog, with the handle in wLFlags; 0 after Cancel or when the
// handle is refused. A cancelled dialog is not checked: it carries no handle.
WORD GetHandleAndSize(void)
{
    FARPROC lpProc;
    WORD wSize;

    lpProc = MakeProcInstance(ReAllocDlgProc, hInst);
    wSize = static_cast<WORD>(DialogBox(hInst, "ReAlloc", hwndActive, lpProc));
    FreeProcInstance(lpProc);
    if (!wSize) {
        return 0;
    }
    if (AvoidArenaHandle(wLFlags)) {
        return wSize;
    }
    return 0;
}

// 1 when h may be used; 0, with a message, when it is the active window's arena table.
int16_t AvoidArenaHandle(WORD h)
{
    WORD hTable;

    hTable = GetWindowWord(hwndActive, 0);
    // A window without an arena table has no handle to protect; 0 names no block anyway.
    if (h && h == hTable) {
        MessageBox(hwndFrame, "Cannot Access Arena Handle", "Error", MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

BOOL MainDlgAbout(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;

    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        EndDialog(hDlg, 1);
        break;
    }
    return FALSE;
}

BOOL NewHeapDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemInt(hDlg, IDD_SIZE, 4, FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            EndDialog(hDlg, static_cast<int16_t>(GetDlgItemInt(hDlg, IDD_SIZE, nullptr, FALSE)));
            break;
        case IDCANCEL:
            EndDialog(hDlg, 0);
            break;
        }
        break;
    }
    return FALSE;
}

BOOL HandleDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            EndDialog(hDlg, static_cast<int16_t>(GetDlgItemInt(hDlg, IDD_HANDLE, nullptr, FALSE)));
            break;
        case IDCANCEL:
            EndDialog(hDlg, 0);
            break;
        }
        break;
    }
    return FALSE;
}

BOOL ReAllocDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;

    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemInt(hDlg, IDD_SIZE, 1024, FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            EndDialog(hDlg, static_cast<int16_t>(GetDlgItemInt(hDlg, IDD_SIZE, nullptr, FALSE)));
            wLFlags = static_cast<WORD>(GetDlgItemInt(hDlg, IDD_HANDLE, nullptr, FALSE));
            break;
        case IDCANCEL:
            EndDialog(hDlg, 0);
            break;
        }
        break;
    }
    return FALSE;
}

static void ToggleDlgButton(HWND hDlg, int16_t id) { CheckDlgButton(hDlg, id, IsDlgButtonChecked(hDlg, id) ? 0 : 1); }

BOOL AllocDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WORD wFlags;

    (void)lParam;

    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemInt(hDlg, IDD_BYTES, 1024, FALSE);
        CheckDlgButton(hDlg, IDD_DISCARDABLE, 0);
        CheckDlgButton(hDlg, IDD_FIXED, 0);
        CheckDlgButton(hDlg, IDD_MOVEABLE, 1);
        CheckDlgButton(hDlg, IDD_NOCOMPACT, 1);
        CheckDlgButton(hDlg, IDD_NODISCARD, 1);
        CheckDlgButton(hDlg, IDD_ZEROINIT, 1);
        return TRUE;

    case WM_COMMAND:
        switch (wParam) {
        case IDD_DISCARDABLE:
            if (!IsDlgButtonChecked(hDlg, IDD_FIXED)) {
                ToggleDlgButton(hDlg, IDD_DISCARDABLE);
            }
            break;
        case IDD_FIXED:
            CheckDlgButton(hDlg, IDD_MOVEABLE, 0);
            CheckDlgButton(hDlg, IDD_DISCARDABLE, 0);
            CheckDlgButton(hDlg, IDD_FIXED, 1);
            break;
        case IDD_MOVEABLE:
            CheckDlgButton(hDlg, IDD_FIXED, 0);
            CheckDlgButton(hDlg, IDD_MOVEABLE, 1);
            break;
        case IDD_NOCOMPACT:
        case IDD_NODISCARD:
        case IDD_ZEROINIT:
            ToggleDlgButton(hDlg, static_cast<int16_t>(wParam));
            break;

        case IDOK:
            wFlags = 0;
            if (IsDlgButtonChecked(hDlg, IDD_DISCARDABLE)) {
                wFlags |= LMEM_DISCARDABLE;
            }
            if (IsDlgButtonChecked(hDlg, IDD_FIXED)) {
                wFlags |= LMEM_FIXED;
            }
            if (IsDlgButtonChecked(hDlg, IDD_MOVEABLE)) {
                wFlags |= LMEM_MOVEABLE;
            }
            if (IsDlgButtonChecked(hDlg, IDD_NOCOMPACT)) {
                wFlags |= LMEM_NOCOMPACT;
            }
            if (IsDlgButtonChecked(hDlg, IDD_NODISCARD)) {
                wFlags |= LMEM_NODISCARD;
            }
            if (IsDlgButtonChecked(hDlg, IDD_ZEROINIT)) {
                wFlags |= LMEM_ZEROINIT;
            }
            wLFlags = wFlags;
            EndDialog(hDlg, static_cast<int16_t>(GetDlgItemInt(hDlg, IDD_BYTES, nullptr, FALSE)));
            break;
        case IDCANCEL:
            wLFlags = 0;
            EndDialog(hDlg, 0);
            break;
        }
        break;
    }
    return FALSE;
}
