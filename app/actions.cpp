// The commands of the Action menu, which work on the active heap window's heap, and the two
// commands that run the libraries' self-tests.
#include "app/tarvel.h"

// The active heap window's heap, read anew for each call.
static WORD ActiveHeap(void) { return GetWindowWord(hwndActive, 2); }

void AllocAction(void)
{
    FarPtr<LocalArena> lpArena;
    WORD wSize;
    int i;

    lpArena = FarPtr<LocalArena>(LockArena());
    if (!lpArena) {
        return;
    }
    for (i = 1; i <= ARENA_RECORDS; i++, lpArena = lpArena + 1) {
        if (!lpArena->handle) {
            break;
        }
    }
    if (i <= ARENA_RECORDS) {
        // The table stays locked while the dialog is open; repaints lock it again meanwhile.
        wSize = GetAllocSize();
        if (wSize) {
            lpArena->handle = MULTLOCALALLOC(ActiveHeap(), wLFlags, wSize);
            lpArena->wFlags = wLFlags;
            RePaintChild();
        }
    }
    UnlockArena();
}

void CompactAction(void)
{
    WORD wSize;

    wSize = GetSize("ShrinkHeap");
    if (!wSize) {
        return;
    }
    MULTLOCALCOMPACT(ActiveHeap(), KBytesToBytes(wSize));
    RePaintChild();
}

void DiscardAction(void)
{
    WORD hlMem;

    hlMem = GetHandle();
    if (!hlMem) {
        return;
    }
    MULTLOCALREALLOC(ActiveHeap(), hlMem, 0, LMEM_MOVEABLE);
    RePaintChild();
}

void FreeAction(HWND hwnd)
{
    FarPtr<LocalArena> lpArena;
    WORD hlMem;
    int i;

    hlMem = GetHandle();
    if (!hlMem) {
        return;
    }
    if (LOBYTE(MULTLOCALFLAGS(ActiveHeap(), hlMem))) {
        MessageBox(hwnd, "Cannot Free Locked Objects", "Error", MB_ICONEXCLAMATION);
        return;
    }

    lpArena = FarPtr<LocalArena>(LockArena());
    if (!lpArena) {
        return;
    }
    for (i = 1; i <= ARENA_RECORDS; i++, lpArena = lpArena + 1) {
        if (lpArena->handle == hlMem) {
            // The record empties only when the block is gone.
            if (!MULTLOCALFREE(ActiveHeap(), hlMem)) {
                lpArena->handle = 0;
            }
            RePaintChild();
            break;
        }
    }
    UnlockArena();
}

void LockAction(void)
{
    WORD hlMem;

    hlMem = GetHandle();
    if (!hlMem) {
        return;
    }
    MULTLOCALLOCK(ActiveHeap(), hlMem);
    RePaintChild();
}

void ReAllocAction(void)
{
    FarPtr<LocalArena> lpArena;
    WORD wSize;
    WORD hlMem;
    int i;

    wSize = GetHandleAndSize();
    if (!wSize) {
        return;
    }
    hlMem = wLFlags;

    lpArena = FarPtr<LocalArena>(LockArena());
    if (!lpArena) {
        return;
    }
    for (i = 1; i <= ARENA_RECORDS; i++, lpArena = lpArena + 1) {
        if (lpArena->handle == hlMem) {
            MULTLOCALREALLOC(ActiveHeap(), hlMem, wSize, lpArena->wFlags);
            RePaintChild();
            break;
        }
    }
    UnlockArena();
}

void ShrinkAction(void)
{
    WORD wSize;
    WORD hHeap;

    wSize = GetSize("ShrinkHeap");
    if (!wSize) {
        return;
    }
    // Segment 0 would name the program's own heap.
    hHeap = ActiveHeap();
    if (!hHeap) {
        return;
    }
    LocalShrink(hHeap, KBytesToBytes(wSize));
    RePaintChild();
}

void UnlockAction(void)
{
    WORD hlMem;

    hlMem = GetHandle();
    if (!hlMem) {
        return;
    }
    MULTLOCALUNLOCK(ActiveHeap(), hlMem);
    RePaintChild();
}

// Fills the far local heap with blocks of the size typed, showing each on the monochrome screen.
void FarLocalTest(HWND hwnd)
{
    WORD wSize;

    wSize = GetSize("ShrinkHeap");
    if (!wSize) {
        return;
    }
    if (!FarLocalFill(wSize)) {
        MessageBox(hwnd, "Failure", "FarLocal", MB_ICONHAND);
    }
}

// Builds, sorts, edits and frees a list, dumping it to the debug terminal.
void ListMgrTest(HWND hwnd)
{
    char st[SORTED_KEYS + 1];

    if (!ListMgrBuildAndSort(st, sizeof(st))) {
        MessageBox(hwnd, "Failure", "ListMgr", MB_ICONHAND);
        return;
    }
    MessageBox(hwnd, st, "Sort Results", MB_ICONHAND);
    if (!ListMgrEdit()) {
        MessageBox(hwnd, "Failure", "ListMgr", MB_ICONHAND);
    }
}
