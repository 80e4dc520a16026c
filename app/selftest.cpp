// The libraries' self-tests: the far local heap filled block by block, with a line on the
// monochrome screen for each, and a list built, sorted, edited and dumped.
#include "app/tarvel.h"

#define MONO_COLUMNS 80
#define MONO_ROWS 25
#define MONO_ATTRIBUTE 0x70

// Writes the text at column x, row y of the monochrome screen in reverse video, running on
// from the end of a row into the next. Cells off the screen are not written: the text stops
// at the last cell.
void MonoAtSay(int16_t x, int16_t y, FARPTR tmp)
{
    int32_t lCell;
    char ch;

    lCell = static_cast<int32_t>(y) * MONO_COLUMNS + x;
    for (;;) {
        if (lCell >= MONO_COLUMNS * MONO_ROWS) {
            return;
        }
        ch = *FarPtr<char>(tmp);
        if (!ch) {
            return;
        }
        if (lCell >= 0) {
            FarWriteWord(MAKELP(__B000H, lCell * 2), MAKEWORD(ch, MONO_ATTRIBUTE));
        }
        lCell++;
        tmp = MAKELP(SELECTOROF(tmp), OFFSETOF(tmp) + 1);
    }
}

// Ranks two payloads of the test list by their keys, as signed characters.
int16_t MyListCompare(FARPTR lpComp1, FARPTR lpComp2)
{
    int8_t c1 = FarPtr<tStruct>(lpComp1)->c;
    int8_t c2 = FarPtr<tStruct>(lpComp2)->c;

    if (c1 > c2) {
        return 1;
    }
    if (c1 < c2) {
        return static_cast<int16_t>(0xFFFF);
    }
    return 0;
}

// The FarLocal Test's line for one block: its far pointer and the running count.
void FormatFarLocalLine(LPSTR szLine, WORD wLength, FARPTR lpBlock, DWORD dwCount)
{
    std::snprintf(szLine, wLength, "Heap:Handle %04X:%04X (Allocation :%07lu)",
                  static_cast<unsigned>(SELECTOROF(lpBlock)), static_cast<unsigned>(OFFSETOF(lpBlock)),
                  static_cast<unsigned long>(dwCount));
}

// Allocates blocks of wSize bytes from the far local heap, up to 10239 of them, and shows each
// at the top left of the monochrome screen. FALSE when an allocation failed.
BOOL FarLocalFill(WORD wSize)
{
    FARPTR lpBlock;
    int i;

    for (i = 1; i < FARLOCAL_RUNS; i++) {
        lpBlock = FARLOCALALLOC(LMEM_ZEROINIT, wSize);
        if (!lpBlock) {
            return FALSE;
        }
        na = na + 1;
        FormatFarLocalLine(Globals()->szText, sizeof(Globals()->szText), lpBlock, na);
        MonoAtSay(0, 0, GLOBALADDR(szText));
    }
    return TRUE;
}

// Gives back the test list, whatever it holds by now.
static void ListMgrRelease(void)
{
    if (hList) {
        LISTFREE(hList);
        hList = 0;
    }
}

// Builds the 26-node list with keys from 'z' down to 'a', dumps it, sorts it, dumps it again,
// and leaves the sorted keys in st. FALSE, with nothing left behind, when the far local heap
// cannot supply the list.
BOOL ListMgrBuildAndSort(LPSTR st, WORD wLength)
{
    FarPtr<tStruct> lpNode;
    FARPROC lpCompare;
    FARPTR lpTmp;
    char ch;
    int i;
    WORD k;

    ch = 'z';
    hList = LISTCREATE(sizeof(tStruct));
    if (!hList) {
        return FALSE;
    }
    for (i = 1; i <= SORTED_KEYS; i++) {
        lpNode = FarPtr<tStruct>(LISTALLOCNODE(hList));
        if (!lpNode) {
            ListMgrRelease();
            return FALSE;
        }
        lpNode->a = static_cast<int16_t>(i);
        lpNode->b = static_cast<int16_t>(i << 4);
        lpNode->c = static_cast<int8_t>(ch);
        ch--;
        LISTADDNODE(hList, lpNode.far());
    }
    LISTDUMP(hList);

    lpCompare = MakeProcInstance(MyListCompare, hInst);
    if (!lpCompare) {
        ListMgrRelease();
        return FALSE;
    }
    LISTQSORT(hList, lpCompare);
    FreeProcInstance(lpCompare);
    LISTDUMP(hList);

    k = 0;
    for (lpTmp = LISTGETFIRSTNODE(hList); lpTmp && k + 1 < wLength; lpTmp = LISTGETNEXTNODE(hList, lpTmp)) {
        st[k++] = static_cast<char>(FarPtr<tStruct>(lpTmp)->c);
    }
    if (wLength) {
        st[k] = 0;
    }
    return TRUE;
}

// Deletes the fifth node, inserts a new one in front of its predecessor, dumps the list after
// each change, walks it once more and frees it. FALSE when the new node could not be had.
BOOL ListMgrEdit(void)
{
    FarPtr<tStruct> lpNew;
    FARPTR lpTmp;
    FARPTR lpTmp1;
    int16_t sum;

    if (!hList) {
        return FALSE;
    }
    lpTmp = LISTGETNODE(hList, 5);
    lpTmp1 = lpTmp ? LISTGETPREVNODE(hList, lpTmp) : 0;
    if (!lpTmp1) {
        ListMgrRelease();
        return FALSE;
    }
    LISTDELETENODE(hList, lpTmp);
    LISTDUMP(hList);

    lpNew = FarPtr<tStruct>(LISTALLOCNODE(hList));
    if (!lpNew) {
        ListMgrRelease();
        return FALSE;
    }
    lpNew->a = 5;
    lpNew->b = 80;
    LISTINSERTNODE(hList, lpTmp1, lpNew.far());
    LISTDUMP(hList);

    sum = 0;
    for (lpTmp = LISTGETFIRSTNODE(hList); lpTmp; lpTmp = LISTGETNEXTNODE(hList, lpTmp)) {
        sum = static_cast<int16_t>(sum + FarPtr<tStruct>(lpTmp)->a + FarPtr<tStruct>(lpTmp)->b);
    }
    (void)sum;

    ListMgrRelease();
    return TRUE;
}
