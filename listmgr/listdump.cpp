// The list dump: a list's header and links, one line per OutputDebugString.
//
// Six line buffers in the instance's data segment are filled in place, four hexadecimal digits
// at a time at fixed columns, and sent whole; the text around the fields is never touched, so
// the same buffers serve every dump. Nothing is allocated and no formatting library is used.
#include "listmgr/listlinks.h"

#define DUMP_HDRLEN 23   // "wListSize :" and its fields, CR LF and the terminating zero
#define DUMP_NODELEN 33  // the node lines and their heading

typedef struct tagLISTDUMPVARS {
    char DUMPHDR0[DUMP_HDRLEN];
    char DUMPHDR1[DUMP_HDRLEN];
    char DUMPHDR2[DUMP_HDRLEN];
    char DUMPHDR3[DUMP_HDRLEN];
    char NODESHDR[DUMP_NODELEN];
    char NODELIST[DUMP_NODELEN];
    WORD WNODECOUNT;
} __attribute__((packed)) LISTDUMPVARS;

static const LISTDUMPVARS DumpVarsAtStart = {
    "wListSize :         \r\n",
    "dwCount   :         \r\n",
    "hListTop  :    :    \r\n",
    "hListEnd  :    :    \r\n",
    "Node        Previous      Next\r\n",
    "               :         :    \r\n",
    0,
};
static_assert(sizeof("wListSize :         \r\n") == DUMP_HDRLEN);
static_assert(sizeof("Node        Previous      Next\r\n") == DUMP_NODELEN);
static_assert(sizeof("               :         :    \r\n") == DUMP_NODELEN);

static const WORD wListDumpVars = DefineInstanceData("LISTDUMP", sizeof(LISTDUMPVARS), &DumpVarsAtStart);

static FarPtr<LISTDUMPVARS> ListDumpVars(void) { return FarPtr<LISTDUMPVARS>(MAKELP(GetCurrentDS(), wListDumpVars)); }

// Far pointer to column wColumn of the buffer at byte wField of the dump's variables.
static FARPTR ListDumpPlace(WORD wField, WORD wColumn)
{
    return MAKELP(GetCurrentDS(), wListDumpVars + wField + wColumn);
}

#define DUMP_FIELD(name) ((WORD)offsetof(LISTDUMPVARS, name))

// Sends one buffer as it stands.
static void ListDumpSend(WORD wField, WORD wLength)
{
    char szLine[DUMP_NODELEN];
    FarRead(szLine, ListDumpPlace(wField, 0), wLength);
    szLine[wLength - 1] = '\0';
    OutputDebugString(szLine);
}

void LISTHEXWORD(WORD wValue, FARPTR lpPlace)
{
    static const char achDigits[] = "0123456789ABCDEF";
    char achField[4];
    for (int i = 0; i < 4; i++) {
        achField[i] = achDigits[(wValue >> (12 - 4 * i)) & 0xF];
    }
    FarWrite(lpPlace, achField, sizeof(achField));
}

void LISTDUMPNODE(FARPTR hList, FARPTR hNode)
{
    FarPtr<DLIST> lpLinks = LISTNODELINKS(hList, hNode);
    FARPTR hPrev = lpLinks->DWPREV;
    FARPTR hNext = lpLinks->DWNEXT;
    LISTHEXWORD(ListDumpVars()->WNODECOUNT, ListDumpPlace(DUMP_FIELD(NODELIST), 0));
    LISTHEXWORD(HIWORD(hPrev), ListDumpPlace(DUMP_FIELD(NODELIST), 11));
    LISTHEXWORD(LOWORD(hPrev), ListDumpPlace(DUMP_FIELD(NODELIST), 16));
    LISTHEXWORD(HIWORD(hNext), ListDumpPlace(DUMP_FIELD(NODELIST), 21));
    LISTHEXWORD(LOWORD(hNext), ListDumpPlace(DUMP_FIELD(NODELIST), 26));
    ListDumpSend(DUMP_FIELD(NODELIST), DUMP_NODELEN);
}

void LISTDUMP(FARPTR hList)
{
    FarPtr<LISTSTRUC> lpHeader(hList);
    FarPtr<LISTDUMPVARS> lpVars = ListDumpVars();
    lpVars->WNODECOUNT = 1;

    DWORD dwCount = lpHeader->DWLISTCOUNT;
    FARPTR hTop = lpHeader->HLISTTOP;
    FARPTR hEnd = lpHeader->HLISTEND;
    LISTHEXWORD(lpHeader->WLISTSIZE, ListDumpPlace(DUMP_FIELD(DUMPHDR0), 11));
    LISTHEXWORD(HIWORD(dwCount), ListDumpPlace(DUMP_FIELD(DUMPHDR1), 11));
    LISTHEXWORD(LOWORD(dwCount), ListDumpPlace(DUMP_FIELD(DUMPHDR1), 15));
    LISTHEXWORD(HIWORD(hTop), ListDumpPlace(DUMP_FIELD(DUMPHDR2), 11));
    LISTHEXWORD(LOWORD(hTop), ListDumpPlace(DUMP_FIELD(DUMPHDR2), 16));
    LISTHEXWORD(HIWORD(hEnd), ListDumpPlace(DUMP_FIELD(DUMPHDR3), 11));
    LISTHEXWORD(LOWORD(hEnd), ListDumpPlace(DUMP_FIELD(DUMPHDR3), 16));

    ListDumpSend(DUMP_FIELD(DUMPHDR0), DUMP_HDRLEN);
    ListDumpSend(DUMP_FIELD(DUMPHDR1), DUMP_HDRLEN);
    ListDumpSend(DUMP_FIELD(DUMPHDR2), DUMP_HDRLEN);
    ListDumpSend(DUMP_FIELD(DUMPHDR3), DUMP_HDRLEN);
    ListDumpSend(DUMP_FIELD(NODESHDR), DUMP_NODELEN);

    if (hTop == 0) {
        return;
    }
    FARPTR hCur = hTop;
    LISTDUMPNODE(hList, hCur);
    // The walk ends at HLISTEND. A list whose links no longer lead there (a node linked twice)
    // still ends after as many lines as the list counts nodes.
    for (DWORD dwShown = 1; hCur != hEnd && dwShown < dwCount; dwShown++) {
        lpVars->WNODECOUNT = (WORD)(lpVars->WNODECOUNT + 1);
        hCur = LISTNODELINKS(hList, hCur)->DWNEXT;
        LISTDUMPNODE(hList, hCur);
    }
}
