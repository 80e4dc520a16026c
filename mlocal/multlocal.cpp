// Multiple local heaps: every local-heap operation, run on the heap that the caller names.
//
// The platform's local-heap calls act on the heap of the current data segment. Each routine
// here makes the heap's segment current for its one platform call and puts the caller's data
// segment back before it returns, whatever the call's outcome.
#include "mlocal/mlocal.h"

WORD MULTLOCALINIT(WORD wSize)
{
    WORD wCallerDS = GetCurrentDS();
    WORD wRounded = wSize & 0xFFF0;

    HGLOBAL hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (DWORD)wRounded);
    if (hGlobal == 0) {
        return 0;
    }

    // The segment stays locked for the heap's whole life; its selector is the heap handle.
    WORD wSelector = SELECTOROF(GlobalLock(hGlobal));
    if (wSelector == 0) {
        GlobalFree(hGlobal);
        SetCurrentDS(wCallerDS);
        return 0;
    }

    if (!LocalInit(wSelector, 0, (WORD)(wRounded - 1))) {
        // Still locked: the selector is accepted for the handle and frees it all the same.
        GlobalFree(wSelector);
        SetCurrentDS(wCallerDS);
        return 0;
    }

    SetCurrentDS(wCallerDS);
    return wSelector;
}

HLOCAL MULTLOCALALLOC(WORD hHeap, WORD wFlags, WORD wSize)
{
    if (hHeap == 0) {
        return 0;
    }
    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(hHeap);
    HLOCAL hResult = LocalAlloc(wFlags, wSize);
    SetCurrentDS(wCallerDS);
    return hResult;
}

HLOCAL MULTLOCALREALLOC(WORD hHeap, HLOCAL hMem, WORD wSize, WORD wFlags)
{
    if (hHeap == 0) {
        return 0;
    }
    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(hHeap);
    HLOCAL hResult = LocalReAlloc(hMem, wSize, wFlags);
    SetCurrentDS(wCallerDS);
    return hResult;
}

HLOCAL MULTLOCALFREE(WORD hHeap, HLOCAL hMem)
{
    if (hHeap == 0) {
        return 0xFFFF;
    }
    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(hHeap);
    HLOCAL hResult = LocalFree(hMem);
    SetCurrentDS(wCallerDS);
    return hResult;
}

FARPTR MULTLOCALLOCK(WORD hHeap, HLOCAL hMem)
{
    if (hHeap == 0) {
        return 0;
    }
    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(hHeap);
    WORD wOffset = LocalLock(hMem);
    SetCurrentDS(wCallerDS);
    return wOffset == 0 ? (FARPTR)0 : MAKELP(hHeap, wOffset);
}

BOOL MULTLOCALUNLOCK(WORD hHeap, HLOCAL hMem)
{
    if (hHeap == 0) {
        return 0;
    }
    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(hHeap);
    BOOL bResult = LocalUnlock(hMem);
    SetCurrentDS(wCallerDS);
    return bResult;
}

WORD MULTLOCALSIZE(WORD hHeap, HLOCAL hMem)
{
    if (hHeap == 0) {
        return 0;
    }
    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(hHeap);
    WORD wResult = LocalSize(hMem);
    SetCurrentDS(wCallerDS);
    return wResult;
}

WORD MULTLOCALFLAGS(WORD hHeap, HLOCAL hMem)
{
    if (hHeap == 0) {
        return 0;
    }
    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(hHeap);
    WORD wResult = LocalFlags(hMem);
    SetCurrentDS(wCallerDS);
    return wResult;
}

WORD MULTLOCALCOMPACT(WORD hHeap, WORD wMinFree)
{
    if (hHeap == 0) {
        return 0;
    }
    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(hHeap);
    WORD wResult = LocalCompact(wMinFree);
    SetCurrentDS(wCallerDS);
    return wResult;
}

HLOCAL MULTLOCALHANDLE(FARPTR lpMem)
{
    // A null segment half names no heap; making it current would only fault the caller.
    if (SELECTOROF(lpMem) == 0) {
        return 0;
    }
    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(SELECTOROF(lpMem));
    HLOCAL hResult = LocalHandle(OFFSETOF(lpMem));
    SetCurrentDS(wCallerDS);
    return hResult;
}

HGLOBAL MULTFREEHEAP(WORD hHeap)
{
    if (hHeap == 0) {
        return 0;
    }
    WORD wCallerDS = GetCurrentDS();
    GlobalUnlock(hHeap);
    HGLOBAL hResult = GlobalFree(hHeap);
    SetCurrentDS(wCallerDS);
    return hResult;
}

// Reports the caller's data segment. The switch to the heap does not outlast the call: like
// every routine here it returns with the caller's data segment current.
WORD SETDSTOHEAP(WORD hHeap)
{
    if (hHeap == 0) {
        return 0;
    }
    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(hHeap);
    SetCurrentDS(wCallerDS);
    return wCallerDS;
}
