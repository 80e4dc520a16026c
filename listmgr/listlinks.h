// Inside the list manager: reaching a node's links and the sort's working routines.
#pragma once

#include "listmgr/listmgr.h"

// The DLIST of a node: WLISTSIZE bytes from the node's start, in the same segment.
FarPtr<DLIST> LISTNODELINKS(FARPTR hList, FARPTR hNode);

// The sort's working routines, each on the list being sorted. Positions are 1-based.
DWORD LISTRANDOM(DWORD dwLo, DWORD dwHi);
FARPTR LISTNODEATPOS(FARPTR hList, DWORD dwPos);
int16_t LISTCOMPAREPOS(FARPTR hList, DWORD dwX, DWORD dwY);
void LISTSWAPPOS(FARPTR hList, DWORD dwX, DWORD dwY);
void LISTQSORTRANGE(FARPTR hList, DWORD dwLo, DWORD dwHi);

// The dump's working routines.
void LISTHEXWORD(WORD wValue, FARPTR lpPlace);
void LISTDUMPNODE(FARPTR hList, FARPTR hNode);
