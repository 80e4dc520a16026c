// Multiple local heaps: any number of private local heaps, each in a global segment of its own,
// named by its heap handle (the segment's selector); and the far local heap built on them.
//
// Every routine that takes a heap makes the heap's segment the current data segment for the one
// platform call it makes, and makes the caller's data segment current again before it returns.
#pragma once

#include "platform/win16.h"

// ---- Multiple local heaps ------------------------------------------------------------------------

WORD MULTLOCALINIT(WORD wSize);
HLOCAL MULTLOCALALLOC(WORD hHeap, WORD wFlags, WORD wSize);
HLOCAL MULTLOCALREALLOC(WORD hHeap, HLOCAL hMem, WORD wSize, WORD wFlags);
HLOCAL MULTLOCALFREE(WORD hHeap, HLOCAL hMem);
FARPTR MULTLOCALLOCK(WORD hHeap, HLOCAL hMem);
BOOL MULTLOCALUNLOCK(WORD hHeap, HLOCAL hMem);
WORD MULTLOCALSIZE(WORD hHeap, HLOCAL hMem);
WORD MULTLOCALFLAGS(WORD hHeap, HLOCAL hMem);
WORD MULTLOCALCOMPACT(WORD hHeap, WORD wMinFree);
HLOCAL MULTLOCALHANDLE(FARPTR lpMem);
HGLOBAL MULTFREEHEAP(WORD hHeap);
WORD SETDSTOHEAP(WORD hHeap);

// ---- Far local heap --------------------------------------------------------------------------------

// One directory entry: the data heap's handle and its full mark.
typedef struct tagARENA {
    WORD HANDLE;
    BYTE FULL;
} __attribute__((packed)) ARENA;

// The far local heap's six variables, one copy in each program instance's data segment.
typedef struct tagFARLOCALVARS {
    WORD FLHEAP;    // heap handle of the directory heap; 0 = not set up
    WORD FLHANDLE;  // local handle of the directory block
    WORD FLSIZE;    // size counter: 8192 at set-up, 6144 more at each growth
    WORD FLOFFSET;  // offset of the locked directory
    WORD FLSEL;     // selector of the locked directory (the directory heap)
    WORD FLEND;     // offset of the directory's last byte
} __attribute__((packed)) FARLOCALVARS;

// Far pointer to the variables of the instance whose data segment is current.
FARPTR FARLOCALVARIABLES(void);

WORD FARLOCALINIT(void);
FARPTR FARLOCALALLOC(WORD wFlags, WORD wSize);
WORD FARLOCALFREE(FARPTR lpMem);
void FARLOCALCOMPACT(void);
