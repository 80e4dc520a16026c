// The list sort: a quicksort over positions that moves payloads, never links.
//
// Every comparison and every exchange finds its nodes by walking from the first node, so node
// addresses, links, ends and count are the same after the sort as before. The pivot comes from
// a linear congruential generator whose state HOLDRAND lives in the instance's data segment,
// starts at 1 and is never reset: each sort of the run continues its sequence.
#include "listmgr/listlinks.h"

typedef struct tagLISTSORTVARS {
    DWORD HOLDRAND;
} __attribute__((packed)) LISTSORTVARS;

static const LISTSORTVARS SortVarsAtStart = {1};
static const WORD wListSortVars = DefineInstanceData("LISTSORT", sizeof(LISTSORTVARS), &SortVarsAtStart);

static FarPtr<LISTSORTVARS> ListSortVars(void) { return FarPtr<LISTSORTVARS>(MAKELP(GetCurrentDS(), wListSortVars)); }

DWORD LISTRANDOM(DWORD dwLo, DWORD dwHi)
{
    FarPtr<LISTSORTVARS> lpVars = ListSortVars();
    lpVars->HOLDRAND = lpVars->HOLDRAND * 214013u + 2531011u;
    DWORD dwRandom = (lpVars->HOLDRAND >> 16) & 0x7FFF;
    return dwLo + dwRandom % (dwHi - dwLo);
}

FARPTR LISTNODEATPOS(FARPTR hList, DWORD dwPos)
{
    FARPTR hNode = LISTGETFIRSTNODE(hList);
    for (DWORD i = 1; i < dwPos; i++) {
        hNode = LISTNODELINKS(hList, hNode)->DWNEXT;
    }
    return hNode;
}

int16_t LISTCOMPAREPOS(FARPTR hList, DWORD dwX, DWORD dwY)
{
    FARPTR hFirst = LISTNODEATPOS(hList, dwX);
    FARPTR hSecond = LISTNODEATPOS(hList, dwY);
    FARPROC lpCompare = FarPtr<LISTSTRUC>(hList)->LPCOMPARE;
    return CallProcInstance<int16_t, FARPTR, FARPTR>(lpCompare, hFirst, hSecond);
}

void LISTSWAPPOS(FARPTR hList, DWORD dwX, DWORD dwY)
{
    LISTSWAPNODE(hList, LISTNODEATPOS(hList, dwX), LISTNODEATPOS(hList, dwY));
}

void LISTQSORTRANGE(FARPTR hList, DWORD dwLo, DWORD dwHi)
{
    if (dwHi <= dwLo) {
        return;
    }
    if (dwHi - dwLo == 1) {
        if (LISTCOMPAREPOS(hList, dwLo, dwHi) == 1) {
            LISTSWAPPOS(hList, dwLo, dwHi);
        }
        return;
    }

    // The pivot's payload waits at the top of the range while the range is partitioned.
    LISTSWAPPOS(hList, LISTRANDOM(dwLo, dwHi), dwHi);

    DWORD i;
    DWORD j;
    // Where the previous pass's exchange happened; 0 before the first pass (positions start at 1).
    DWORD iLastExchange = 0;
    for (;;) {
        // Each pass starts again from both ends of the range.
        i = dwLo;
        j = dwHi;
        while (i < j && LISTCOMPAREPOS(hList, i, dwHi) != 1) {
            i++;
        }
        // With consistent answers a pass stops further right than the exchange before it,
        // which put a payload below the pivot there. A pass that does not get past it means
        // the answers do not follow the payloads (a routine that orders by node address, say):
        // the exchanges cannot change them, so the partition ends here instead of repeating
        // the same pass forever.
        if (i <= iLastExchange) {
            break;
        }
        while (j > i && LISTCOMPAREPOS(hList, j, dwHi) != -1) {
            j--;
        }
        if (i >= j) {
            break;
        }
        LISTSWAPPOS(hList, i, j);
        iLastExchange = i;
    }
    LISTSWAPPOS(hList, i, dwHi);

    LISTQSORTRANGE(hList, dwLo, i - 1);
    LISTQSORTRANGE(hList, i + 1, dwHi);
}

void LISTQSORT(FARPTR hList, FARPROC lpCompare)
{
    FarPtr<LISTSTRUC> lpHeader(hList);
    DWORD dwCount = lpHeader->DWLISTCOUNT;
    if (dwCount <= 1) {
        return;
    }

    // A list already in order is left alone, and LPCOMPARE keeps its old value.
    FARPTR hCur = lpHeader->HLISTTOP;
    DWORD n = 1;
    for (; n < dwCount; n++) {
        FARPTR hNext = LISTNODELINKS(hList, hCur)->DWNEXT;
        if (CallProcInstance<int16_t, FARPTR, FARPTR>(lpCompare, hNext, hCur) < 0) {
            break;
        }
        hCur = hNext;
    }
    if (n == dwCount) {
        return;
    }

    lpHeader->LPCOMPARE = lpCompare;
    LISTQSORTRANGE(hList, 1, dwCount);
}
