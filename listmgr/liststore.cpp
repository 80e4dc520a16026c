// The list store: doubly linked lists of fixed-size nodes in the far local heap.
//
// A node is the payload followed by its DLIST. The first node points back to itself and the
// last node forward to itself; the ends are told only by comparing with HLISTTOP and HLISTEND.
// Every node of a list is taken from and given back to the far local heap of the instance that
// created the list (HLISTDS), whatever data segment is current at the call.
#include "listmgr/listlinks.h"
#include "mlocal/mlocal.h"

// Payloads above this size do not leave room for the links in a 16-bit block size.
#define LIST_MAXPAYLOAD 65526

// Views the header in place through a typed far pointer: writes made through the result change the
// list itself.
static FarPtr<LISTSTRUC> ListHeader(FARPTR hList) { return FarPtr<LISTSTRUC>(hList); }

// Works for a node not yet linked as well, since only the payload size from the header is used;
// LISTADDNODE and LISTINSERTNODE rely on that to fill in fresh links.
FarPtr<DLIST> LISTNODELINKS(FARPTR hList, FARPTR hNode)
{
    WORD wSize = ListHeader(hList)->WLISTSIZE;
    return FarPtr<DLIST>(MAKELP(SELECTOROF(hNode), OFFSETOF(hNode) + wSize));
}

FARPTR LISTCREATE(WORD wSize)
{
    // The bound also covers the rounding below: 65525 becomes 65526, and with 8 bytes of links the
    // node takes 65534. A payload of 65527 would round to 65528, and the node size would wrap to
    // 0.
    if (wSize > LIST_MAXPAYLOAD) {
        return 0;
    }
    // Zeroed memory is already a valid empty list: count 0 and both ends null.
    FARPTR hList = FARLOCALALLOC(LMEM_ZEROINIT, sizeof(LISTSTRUC));
    if (SELECTOROF(hList) == 0) {
        return 0;
    }
    FarPtr<LISTSTRUC> lpHeader = ListHeader(hList);
    // Odd sizes go up to the next even one, 5 to 6, because LISTSWAPNODE exchanges payloads by
    // whole words.
    lpHeader->WLISTSIZE = (WORD)(wSize + (wSize & 1));
    lpHeader->HLISTDS = GetCurrentDS();
    return hList;
}

// Returns a zeroed node that belongs to no list yet, or 0; the caller links it with LISTADDNODE or
// LISTINSERTNODE.
FARPTR LISTALLOCNODE(FARPTR hList)
{
    FarPtr<LISTSTRUC> lpHeader = ListHeader(hList);
    WORD wNodeSize = (WORD)(lpHeader->WLISTSIZE + sizeof(DLIST));
    WORD wCallerDS = GetCurrentDS();
    // FARLOCALALLOC finds its heap through the current data segment, so the creator's must be
    // current here, and the caller's comes back even when the allocation fails.
    SetCurrentDS(lpHeader->HLISTDS);
    FARPTR hNode = FARLOCALALLOC(LMEM_ZEROINIT, wNodeSize);
    SetCurrentDS(wCallerDS);
    return hNode;
}

// Appends at the end. The node must have been allocated for this list's payload size and must not
// be linked already.
BOOL LISTADDNODE(FARPTR hList, FARPTR hNode)
{
    if (hNode == 0) {
        return 0;
    }
    FarPtr<LISTSTRUC> lpHeader = ListHeader(hList);
    FarPtr<DLIST> lpLinks = LISTNODELINKS(hList, hNode);
    lpHeader->DWLISTCOUNT = lpHeader->DWLISTCOUNT + 1;
    if (lpHeader->HLISTTOP == 0) {
        lpHeader->HLISTTOP = hNode;
        lpHeader->HLISTEND = hNode;
        lpLinks->DWPREV = hNode;
        lpLinks->DWNEXT = hNode;
    } else {
        // The old end is read before HLISTEND changes. Adding C to A, B sets C's previous to B,
        // B's next to C, and C's next to itself.
        FARPTR hEnd = lpHeader->HLISTEND;
        lpLinks->DWPREV = hEnd;
        LISTNODELINKS(hList, hEnd)->DWNEXT = hNode;
        lpLinks->DWNEXT = hNode;
        lpHeader->HLISTEND = hNode;
    }
    return 1;
}

// Copies the rounded size, so for a list created with 5 the source must have 6 readable bytes.
BOOL LISTALLOCADDNODE(FARPTR hList, FARPTR lpData)
{
    WORD wSize = ListHeader(hList)->WLISTSIZE;
    // A source without a segment has no payload to give; refuse before taking a node.
    if (SELECTOROF(lpData) == 0 && wSize != 0) {
        return 0;
    }
    FARPTR hNode = LISTALLOCNODE(hList);
    if (SELECTOROF(hNode) == 0) {
        return 0;
    }
    BYTE abChunk[256];
    // The payload passes through the stack buffer in pieces: 600 bytes go as 256, 256 and 88. A
    // size of 0 copies nothing.
    for (WORD wDone = 0; wDone < wSize;) {
        WORD wPart = (WORD)(wSize - wDone < (WORD)sizeof(abChunk) ? wSize - wDone : sizeof(abChunk));
        FarRead(abChunk, MAKELP(SELECTOROF(lpData), OFFSETOF(lpData) + wDone), wPart);
        FarWrite(MAKELP(SELECTOROF(hNode), OFFSETOF(hNode) + wDone), abChunk, wPart);
        wDone = (WORD)(wDone + wPart);
    }
    return LISTADDNODE(hList, hNode);
}

// Places hNode directly before hPos, so HLISTEND never changes here; appending is left to
// LISTADDNODE.
BOOL LISTINSERTNODE(FARPTR hList, FARPTR hPos, FARPTR hNode)
{
    if (hNode == 0 || hPos == 0) {
        return 0;
    }
    FarPtr<LISTSTRUC> lpHeader = ListHeader(hList);
    FarPtr<DLIST> lpNew = LISTNODELINKS(hList, hNode);
    FarPtr<DLIST> lpPos = LISTNODELINKS(hList, hPos);
    lpHeader->DWLISTCOUNT = lpHeader->DWLISTCOUNT + 1;
    if (hPos == lpHeader->HLISTTOP) {
        lpNew->DWPREV = hNode;
        lpNew->DWNEXT = hPos;
        lpPos->DWPREV = hNode;
        lpHeader->HLISTTOP = hNode;
    } else {
        // Taken before hPos's back link is overwritten, as it is the only way to the node that
        // must now lead to hNode.
        FARPTR hPrev = lpPos->DWPREV;
        lpNew->DWPREV = hPrev;
        lpNew->DWNEXT = hPos;
        LISTNODELINKS(hList, hPrev)->DWNEXT = hNode;
        lpPos->DWPREV = hNode;
    }
    return 1;
}

// Unlinks and frees in one call. The result is 0 when the node was freed or hNode is null,
// otherwise the nonzero value from FARLOCALFREE.
WORD LISTDELETENODE(FARPTR hList, FARPTR hNode)
{
    if (hNode == 0) {
        return 0;
    }
    FarPtr<LISTSTRUC> lpHeader = ListHeader(hList);
    // With an empty list there is nothing to unlink, so a node that was allocated but never added
    // is just freed.
    if (lpHeader->HLISTEND != 0) {
        lpHeader->DWLISTCOUNT = lpHeader->DWLISTCOUNT - 1;
        FarPtr<DLIST> lpLinks = LISTNODELINKS(hList, hNode);
        if (hNode == lpHeader->HLISTEND) {
            if (hNode == lpHeader->HLISTTOP) {
                lpHeader->HLISTTOP = 0;
                lpHeader->HLISTEND = 0;
            } else {
                FARPTR hPrev = lpLinks->DWPREV;
                lpHeader->HLISTEND = hPrev;
                // The new last node must point forward to itself, or its link would still name the
                // block about to be freed.
                LISTNODELINKS(hList, hPrev)->DWNEXT = hPrev;
            }
        } else if (hNode == lpHeader->HLISTTOP) {
            FARPTR hNext = lpLinks->DWNEXT;
            lpHeader->HLISTTOP = hNext;
            LISTNODELINKS(hList, hNext)->DWPREV = hNext;
        } else {
            FARPTR hPrev = lpLinks->DWPREV;
            FARPTR hNext = lpLinks->DWNEXT;
            LISTNODELINKS(hList, hPrev)->DWNEXT = hNext;
            LISTNODELINKS(hList, hNext)->DWPREV = hPrev;
        }
    }

    WORD wCallerDS = GetCurrentDS();
    // The free comes after the unlinking, which reads the neighbours from the node's own links.
    SetCurrentDS(lpHeader->HLISTDS);
    WORD wResult = FARLOCALFREE(hNode);
    SetCurrentDS(wCallerDS);
    return wResult;
}

WORD LISTFREE(FARPTR hList)
{
    FarPtr<LISTSTRUC> lpHeader = ListHeader(hList);
    // Each deletion moves HLISTTOP to the next node, and deleting the last one sets it to 0, which
    // ends the loop.
    while (lpHeader->HLISTTOP != 0) {
        LISTDELETENODE(hList, lpHeader->HLISTTOP);
    }
    WORD wCallerDS = GetCurrentDS();
    // HLISTDS is read out of the header before the header is freed; hList is invalid afterwards.
    SetCurrentDS(lpHeader->HLISTDS);
    WORD wResult = FARLOCALFREE(hList);
    SetCurrentDS(wCallerDS);
    return wResult;
}

FARPTR LISTGETFIRSTNODE(FARPTR hList) { return ListHeader(hList)->HLISTTOP; }

FARPTR LISTGETLASTNODE(FARPTR hList) { return ListHeader(hList)->HLISTEND; }

FARPTR LISTGETNEXTNODE(FARPTR hList, FARPTR hNode)
{
    // The last node's link leads to itself, so without this test a caller looping until 0 would
    // never stop.
    if (LISTISNODELAST(hList, hNode)) {
        return 0;
    }
    return LISTNODELINKS(hList, hNode)->DWNEXT;
}

FARPTR LISTGETPREVNODE(FARPTR hList, FARPTR hNode)
{
    if (LISTISNODEFIRST(hList, hNode)) {
        return 0;
    }
    return LISTNODELINKS(hList, hNode)->DWPREV;
}

FARPTR LISTGETNODE(FARPTR hList, DWORD dwPos)
{
    FarPtr<LISTSTRUC> lpHeader = ListHeader(hList);
    // Positions start at 1. Past the count, the walk would keep returning the last node instead of
    // failing.
    if (dwPos == 0 || dwPos > lpHeader->DWLISTCOUNT) {
        return 0;
    }
    FARPTR hNode = lpHeader->HLISTTOP;
    for (DWORD i = 1; i < dwPos; i++) {
        hNode = LISTNODELINKS(hList, hNode)->DWNEXT;
    }
    return hNode;
}

DWORD LISTGETNODECOUNT(FARPTR hList)
{
    FarPtr<LISTSTRUC> lpHeader = ListHeader(hList);
    return lpHeader->HLISTTOP == 0 ? 0 : lpHeader->DWLISTCOUNT;
}

BOOL LISTISNODEFIRST(FARPTR hList, FARPTR hNode) { return hNode == ListHeader(hList)->HLISTTOP ? 1 : 0; }

BOOL LISTISNODELAST(FARPTR hList, FARPTR hNode) { return hNode == ListHeader(hList)->HLISTEND ? 1 : 0; }

// Exchanges payloads only, so each handle keeps its place in the list but now holds the other's
// data. Swapping a node with itself changes nothing, which the sort needs when the pivot already
// stands in its final place.
BOOL LISTSWAPNODE(FARPTR hList, FARPTR hNodeA, FARPTR hNodeB)
{
    if (hNodeA == 0 || hNodeB == 0) {
        return 0;
    }
    // The size is even, so no byte is left over: 6 bytes make three words, at offsets 0, 2 and 4.
    WORD wWords = ListHeader(hList)->WLISTSIZE / 2;
    for (WORD i = 0; i < wWords; i++) {
        FARPTR lpA = MAKELP(SELECTOROF(hNodeA), OFFSETOF(hNodeA) + 2 * i);
        FARPTR lpB = MAKELP(SELECTOROF(hNodeB), OFFSETOF(hNodeB) + 2 * i);
        WORD wA = FarReadWord(lpA);
        FarWriteWord(lpA, FarReadWord(lpB));
        FarWriteWord(lpB, wA);
    }
    return 1;
}
