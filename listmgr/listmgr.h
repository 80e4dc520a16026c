// The list manager: doubly linked lists of fixed-size nodes in the far local heap, their sort
// and their dump to the debug terminal.
#pragma once

#include "platform/win16.h"

// The list header, in the far local heap.
typedef struct tagLISTSTRUC {
    WORD WLISTSIZE;
    DWORD DWLISTCOUNT;
    FARPTR HLISTTOP;
    FARPTR HLISTEND;
    FARPROC LPCOMPARE;
    WORD HLISTDS;
} __attribute__((packed)) LISTSTRUC;

// The links behind each node's payload.
typedef struct tagDLIST {
    FARPTR DWPREV;
    FARPTR DWNEXT;
} __attribute__((packed)) DLIST;

// The compare routine: 1 when the first node sorts after the second, -1 before, 0 equal.
typedef int16_t LISTCOMPARE(FARPTR lpFirst, FARPTR lpSecond);

FARPTR LISTCREATE(WORD wSize);
FARPTR LISTALLOCNODE(FARPTR hList);
BOOL LISTADDNODE(FARPTR hList, FARPTR hNode);
BOOL LISTALLOCADDNODE(FARPTR hList, FARPTR lpData);
BOOL LISTINSERTNODE(FARPTR hList, FARPTR hPos, FARPTR hNode);
WORD LISTDELETENODE(FARPTR hList, FARPTR hNode);
WORD LISTFREE(FARPTR hList);
FARPTR LISTGETFIRSTNODE(FARPTR hList);
FARPTR LISTGETLASTNODE(FARPTR hList);
FARPTR LISTGETNEXTNODE(FARPTR hList, FARPTR hNode);
FARPTR LISTGETPREVNODE(FARPTR hList, FARPTR hNode);
FARPTR LISTGETNODE(FARPTR hList, DWORD dwPos);
DWORD LISTGETNODECOUNT(FARPTR hList);
BOOL LISTISNODEFIRST(FARPTR hList, FARPTR hNode);
BOOL LISTISNODELAST(FARPTR hList, FARPTR hNode);
BOOL LISTSWAPNODE(FARPTR hList, FARPTR hNodeA, FARPTR hNodeB);

// lpCompare is a procedure instance of a LISTCOMPARE routine.
void LISTQSORT(FARPTR hList, FARPROC lpCompare);
void LISTDUMP(FARPTR hList);
