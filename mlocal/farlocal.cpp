// The far local heap: small blocks spread over a growing set of private local heaps, each
// block named by a far node pointer (data heap in the high half, local handle in the low half).
//
// A directory of ARENA entries, one per data heap, lives as one moveable block in a private
// heap of its own. Each entry carries the full mark of its data heap, so that a search passes
// over heaps that have refused requests of the same size class without calling into them.
//
// The six variables sit in the data segment of the program instance; every routine finds them
// through the data segment that is current when it is called.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mlocal/mlocal.h"

#define FL_HEAPSIZE 8192  // the directory heap and every data heap start at this size
#define FL_FIRSTDIR 6144  // first size of the directory: 2048 entries
#define FL_DIRSTEP 6144   // each growth of the directory adds this many bytes
#define FL_ENTRYSIZE 3    // sizeof(ARENA): entries lie back to back
#define FL_SINGLEREADS 4  // entries a search reads one by one before it reads them in blocks
#define FL_BLOCKREAD 256  // entries in one block read

static const WORD wFarLocalVars = DefineInstanceData("FARLOCAL", sizeof(FARLOCALVARS));

FARPTR FARLOCALVARIABLES(void) { return MAKELP(GetCurrentDS(), wFarLocalVars); }

// Number of whole entries in the directory the variables describe, and in *lpFirst the far
// pointer to the first; none (and a null pointer) while the directory has no locked address.
static DWORD FarDirectoryEntries(const FARLOCALVARS& vars, FarPtr<ARENA>* lpFirst)
{
    *lpFirst = FarPtr<ARENA>();
    if (vars.FLSEL == 0) {
        return 0;
    }
    *lpFirst = FarPtr<ARENA>(MAKELP(vars.FLSEL, vars.FLOFFSET));
    return ((DWORD)vars.FLEND - vars.FLOFFSET + 1) / FL_ENTRYSIZE;
}

// Far pointer to the first entry. The directory does not move while it is locked, so a walk
// takes it once and steps from it.
static FarPtr<ARENA> FarDirectory(FarPtr<FARLOCALVARS> lpVars)
{
    return FarPtr<ARENA>(MAKELP(lpVars->FLSEL, lpVars->FLOFFSET));
}

static FarPtr<ARENA> FarDirectoryEntry(FarPtr<ARENA> lpFirst, DWORD dwIndex)
{
    return FarPtr<ARENA>(MAKELP(lpFirst.selector(), lpFirst.offset() + dwIndex * FL_ENTRYSIZE));
}

// The part of a search past its first entries (see FarFindEntry): the entries in blocks, as far
// as the directory's segment holds them whole, and past that one by one again, so that an entry
// outside the segment faults as reading it alone does. Out of line, so that the usual search,
// which ends within its first entries, carries none of it.
template <class Scan>
[[gnu::noinline]] static DWORD FarFindEntryInBlocks(FarPtr<ARENA> lpFirst, DWORD dwFrom, DWORD dwEntries, Scan scan,
                                                    ARENA* lpFound)
{
    DWORD i = dwFrom;
    DWORD dwSegment = GlobalSize(lpFirst.selector());
    DWORD dwWhole = dwSegment > lpFirst.offset() ? (dwSegment - lpFirst.offset()) / FL_ENTRYSIZE : 0;
    DWORD dwBlockEnd = dwWhole < dwEntries ? dwWhole : dwEntries;
    ARENA aBlock[FL_BLOCKREAD];
    while (i < dwBlockEnd) {
        DWORD dwCount = dwBlockEnd - i < FL_BLOCKREAD ? dwBlockEnd - i : FL_BLOCKREAD;
        FarRead(aBlock, FarDirectoryEntry(lpFirst, i).far(), dwCount * FL_ENTRYSIZE);
        DWORD k = scan(aBlock, dwCount);
        if (k < dwCount) {
            *lpFound = aBlock[k];
            return i + k;
        }
        i += dwCount;
    }
    for (; i < dwEntries; i++) {
        *lpFound = *FarDirectoryEntry(lpFirst, i);
        if (scan(lpFound, 1) == 0) {
            return i;
        }
    }
    return i;
}

// Index of the first entry from dwFrom on that the search accepts, dwEntries when there is
// none, with a copy of the entry in *lpFound. scan(entries, count) gives the index of the first
// of `count` entries (copied to host memory) that it accepts, `count` when none. The first
// entries are read one by one, which ends most searches; a longer search goes on in blocks.
template <class Scan>
static inline DWORD FarFindEntry(FarPtr<ARENA> lpFirst, DWORD dwFrom, DWORD dwEntries, Scan scan, ARENA* lpFound)
{
    DWORD i = dwFrom;
    for (DWORD dwEnd = dwFrom + FL_SINGLEREADS; i < dwEntries && i < dwEnd; i++) {
        *lpFound = *FarDirectoryEntry(lpFirst, i);
        if (scan(lpFound, 1) == 0) {
            return i;
        }
    }
    if (i >= dwEntries) {
        return i;
    }
    return FarFindEntryInBlocks(lpFirst, i, dwEntries, scan, lpFound);
}

// The first of the entries whose mark is at most bLimit, dwCount if none.
static DWORD FarFirstOpenEntry(const ARENA* aEntries, DWORD dwCount, BYTE bLimit)
{
    if (bLimit == 0 && dwCount >= FL_SINGLEREADS) {
        // Only an unmarked entry will do: a search of a block for zero bytes, which are seldom
        // anything else (a heap handle is a selector, and entries without a heap end the run).
        const BYTE* pBytes = reinterpret_cast<const BYTE*>(aEntries);
        DWORD dwBytes = dwCount * FL_ENTRYSIZE;
        DWORD dwAt = 0;
        while (dwAt < dwBytes) {
            const void* pZero = std::memchr(pBytes + dwAt, 0, dwBytes - dwAt);
            if (pZero == nullptr) {
                break;
            }
            DWORD dwZero = (DWORD)(static_cast<const BYTE*>(pZero) - pBytes);
            if (dwZero % FL_ENTRYSIZE == offsetof(ARENA, FULL)) {
                return dwZero / FL_ENTRYSIZE;
            }
            dwAt = dwZero + 1;
        }
        return dwCount;
    }
    for (DWORD k = 0; k < dwCount; k++) {
        if (aEntries[k].FULL <= bLimit) {
            return k;
        }
    }
    return dwCount;
}

// The first entry from dwFrom on whose mark is at most bLimit, dwEntries when there is none,
// with a copy of it in *lpFound. Most searches end at their first entry, which is read here;
// the rest of a longer search is out of line.
[[gnu::noinline]] static DWORD FarFindOpenEntryFrom(FarPtr<ARENA> lpFirst, DWORD dwFrom, DWORD dwEntries, BYTE bLimit,
                                                    ARENA* lpFound)
{
    auto open = [bLimit](const ARENA* aEntries, DWORD dwCount) { return FarFirstOpenEntry(aEntries, dwCount, bLimit); };
    return FarFindEntry(lpFirst, dwFrom, dwEntries, open, lpFound);
}

static inline DWORD FarFindOpenEntry(FarPtr<ARENA> lpFirst, DWORD dwFrom, DWORD dwEntries, BYTE bLimit, ARENA* lpFound)
{
    if (dwFrom >= dwEntries) {
        return dwFrom;
    }
    *lpFound = *FarDirectoryEntry(lpFirst, dwFrom);
    if (lpFound->FULL <= bLimit) {
        return dwFrom;
    }
    return FarFindOpenEntryFrom(lpFirst, dwFrom + 1, dwEntries, bLimit, lpFound);
}

// An entry's index with a copy of the entry, small enough to come back in a register.
struct FarFoundEntry {
    DWORD dwIndex;
    ARENA entry;
};

// FarFindOpenEntry for the usual call, whose first entry was refused: the index and the entry
// come back as a value, so that the caller keeps them in registers. The entry at dwFrom, which
// ends the search of a heap that filled up with the next one in use, is read here.
[[gnu::noinline]] static FarFoundEntry FarFindOpenEntryPast(FarPtr<ARENA> lpFirst, DWORD dwFrom, DWORD dwEntries,
                                                            BYTE bLimit)
{
    FarFoundEntry found = {dwFrom, {}};
    found.dwIndex = FarFindOpenEntry(lpFirst, dwFrom, dwEntries, bLimit, &found.entry);
    return found;
}

// Locks the directory and records its address; after a growth FLSIZE is its size. When the
// lock yields nothing the address is cleared, so that the directory is never reached through
// a null pointer, and a later call tries the lock again.
static BOOL FarLockDirectory(FarPtr<FARLOCALVARS> lpVars)
{
    FARPTR lpDirectory = MULTLOCALLOCK(lpVars->FLHEAP, lpVars->FLHANDLE);
    if (SELECTOROF(lpDirectory) == 0) {
        lpVars->FLOFFSET = 0;
        lpVars->FLSEL = 0;
        lpVars->FLEND = 0;
        return FALSE;
    }
    lpVars->FLOFFSET = OFFSETOF(lpDirectory);
    lpVars->FLSEL = SELECTOROF(lpDirectory);
    lpVars->FLEND = (WORD)(lpVars->FLOFFSET + lpVars->FLSIZE - 1);
    return TRUE;
}

WORD FARLOCALINIT(void)
{
    FarPtr<FARLOCALVARS> lpVars(FARLOCALVARIABLES());
    if (lpVars->FLHEAP != 0) {
        return 1;
    }

    lpVars->FLSIZE = FL_HEAPSIZE;
    WORD hHeap = MULTLOCALINIT(lpVars->FLSIZE);
    lpVars->FLHEAP = hHeap;
    if (hHeap == 0) {
        return 0;
    }

    lpVars->FLHANDLE = MULTLOCALALLOC(hHeap, LMEM_MOVEABLE | LMEM_ZEROINIT, FL_FIRSTDIR);
    FARPTR lpDirectory = 0;
    if (lpVars->FLHANDLE != 0) {
        lpDirectory = MULTLOCALLOCK(hHeap, lpVars->FLHANDLE);
    }
    if (SELECTOROF(lpDirectory) == 0) {
        WORD wResult = MULTFREEHEAP(hHeap);
        lpVars->FLHEAP = 0;
        return wResult;
    }

    lpVars->FLOFFSET = OFFSETOF(lpDirectory);
    lpVars->FLSEL = SELECTOROF(lpDirectory);
    lpVars->FLEND = (WORD)(lpVars->FLOFFSET + FL_FIRSTDIR - 1);

    // The first data heap is made at once. When it cannot be had the far heap is set up all the
    // same and the first allocation makes it.
    WORD hFirst = MULTLOCALINIT(lpVars->FLSIZE);
    FarDirectory(lpVars)->HANDLE = hFirst;
    return hFirst;
}

// Before a search: sets the far heap up on its first use and locks the directory again after a
// failed lock, with the variables read afresh into *lpVarsCopy after each call that may have
// changed them. FALSE when the far heap cannot serve a request. Out of line, as it is seldom
// needed.
[[gnu::noinline]] static BOOL FarReadyForSearch(FarPtr<FARLOCALVARS> lpVars, FARLOCALVARS* lpVarsCopy)
{
    if (lpVarsCopy->FLHEAP == 0) {
        FARLOCALINIT();
        *lpVarsCopy = *lpVars;
        if (lpVarsCopy->FLHEAP == 0) {
            return FALSE;
        }
    }
    if (lpVarsCopy->FLSEL == 0) {
        if (!FarLockDirectory(lpVars)) {
            return FALSE;
        }
        *lpVarsCopy = *lpVars;
    }
    return TRUE;
}

// No entry gave a block: grows the directory, for a search again from the first entry. FALSE
// when it cannot grow, or cannot be locked again.
[[gnu::noinline]] static BOOL FarGrowDirectory(FarPtr<FARLOCALVARS> lpVars)
{
    if ((DWORD)lpVars->FLSIZE + FL_DIRSTEP > 0xFFFF) {
        return FALSE;
    }
    MULTLOCALUNLOCK(lpVars->FLHEAP, lpVars->FLHANDLE);
    lpVars->FLSIZE = (WORD)(lpVars->FLSIZE + FL_DIRSTEP);
    if (MULTLOCALREALLOC(lpVars->FLHEAP, lpVars->FLHANDLE, lpVars->FLSIZE, LMEM_MOVEABLE | LMEM_ZEROINIT) == 0) {
        // The old directory is intact and its address still good: nothing else allocates
        // in the directory heap, so the unlocked block does not move.
        return FALSE;
    }
    return FarLockDirectory(lpVars);
}

// The block from data heap hData as MULTLOCALALLOC gives it, with the caller's data segment,
// read once at the start of the call, put back after it.
static inline HLOCAL FarAllocInHeap(WORD hData, WORD wCallerDS, WORD wFlags, WORD wSize)
{
    SetCurrentDS(hData);
    HLOCAL hBlock = LocalAlloc(wFlags, wSize);
    SetCurrentDS(wCallerDS);
    return hBlock;
}

// The mark a data heap gets when it refuses a request of wSize bytes: the request's high byte,
// 1 for a small request.
static inline BYTE FarRefusalMark(WORD wSize) { return HIBYTE(wSize) != 0 ? HIBYTE(wSize) : 1; }

// The search for a data heap that gives the block, from entry dwFrom on with heaps marked up to
// bLimit: each heap that refuses is marked, and the search goes on with heaps of that mark too;
// when no entry gives one the directory grows and the search starts again from the first entry.
// The data heap's allocation is made as MULTLOCALALLOC makes it, with the caller's data segment
// read once, at the start of the call: every routine called before it put it back as it found
// it.
[[gnu::noinline]] static FARPTR FarAllocSearch(FarPtr<FARLOCALVARS> lpVars, FARLOCALVARS vars, WORD wCallerDS,
                                               WORD wFlags, WORD wSize, DWORD dwFrom, BYTE bLimit)
{
    BYTE bHigh = HIBYTE(wSize);
    for (;;) {
        FarPtr<ARENA> lpFirst;
        DWORD dwEntries = FarDirectoryEntries(vars, &lpFirst);
        ARENA entry;
        for (DWORD i = FarFindOpenEntry(lpFirst, dwFrom, dwEntries, bLimit, &entry); i < dwEntries;
             i = FarFindOpenEntry(lpFirst, i + 1, dwEntries, bLimit, &entry)) {
            FarPtr<ARENA> lpArena = FarDirectoryEntry(lpFirst, i);
            WORD hData = entry.HANDLE;
            if (hData == 0) {
                hData = MULTLOCALINIT(FL_HEAPSIZE);
                if (hData == 0) {
                    return 0;
                }
                lpArena->HANDLE = hData;
            }
            HLOCAL hBlock = FarAllocInHeap(hData, wCallerDS, wFlags, wSize);
            if (hBlock != 0) {
                return MAKELP(hData, hBlock);
            }
            bLimit = FarRefusalMark(wSize);
            lpArena->FULL = bLimit;
        }

        // No entry gave a block: grow the directory and search again from the first entry.
        if (!FarGrowDirectory(lpVars)) {
            return 0;
        }
        vars = *lpVars;
        dwFrom = 0;
        bLimit = bHigh;
    }
}

// FARLOCALALLOC before the far heap is set up, or while its directory has no locked address: the
// setup, then the whole search. Out of line, as it is seldom needed.
[[gnu::noinline]] static FARPTR FarAllocNotReady(FarPtr<FARLOCALVARS> lpVars, FARLOCALVARS vars, WORD wCallerDS,
                                                 WORD wFlags, WORD wSize)
{
    if (!FarReadyForSearch(lpVars, &vars)) {
        return 0;
    }
    return FarAllocSearch(lpVars, vars, wCallerDS, wFlags, wSize, 0, HIBYTE(wSize));
}

// The variables as two host words, which the usual call keeps in registers (a packed record is
// kept in memory, and each field read back from there): the same twelve bytes, little-endian as
// the segment holds them.
struct FarVarsInRegisters {
    uint64_t qwLow;  // FLHEAP, FLHANDLE, FLSIZE, FLOFFSET
    DWORD dwHigh;    // FLSEL, FLEND

    explicit FarVarsInRegisters(const FARLOCALVARS& vars)
    {
        static_assert(sizeof(FARLOCALVARS) == sizeof qwLow + sizeof dwHigh);
        std::memcpy(&qwLow, &vars, sizeof qwLow);
        std::memcpy(&dwHigh, reinterpret_cast<const BYTE*>(&vars) + sizeof qwLow, sizeof dwHigh);
    }
    WORD heap() const { return (WORD)qwLow; }
    WORD offset() const { return (WORD)(qwLow >> 48); }
    WORD selector() const { return LOWORD(dwHigh); }
    WORD end() const { return HIWORD(dwHigh); }
    FARLOCALVARS record() const
    {
        FARLOCALVARS vars;
        std::memcpy(&vars, &qwLow, sizeof qwLow);
        std::memcpy(reinterpret_cast<BYTE*>(&vars) + sizeof qwLow, &dwHigh, sizeof dwHigh);
        return vars;
    }
};

FARPTR FARLOCALALLOC(WORD wFlags, WORD wSize)
{
    // The variables are read as one record, as each access to one of them reads it; again only
    // after a call that may have changed them. The usual call keeps the record, and the entry it
    // reads, in registers.
    WORD wCallerDS = GetCurrentDS();
    FarPtr<FARLOCALVARS> lpVars(MAKELP(wCallerDS, wFarLocalVars));
    const FarVarsInRegisters regs(*lpVars);
    if (regs.heap() == 0 || regs.selector() == 0) [[unlikely]] {
        return FarAllocNotReady(lpVars, regs.record(), wCallerDS, wFlags, wSize);
    }

    // One pass over the directory. Small requests (high byte 0) try only unmarked heaps until
    // the first refusal; from then on heaps marked 1 are tried as well. Most calls end at the
    // first entry the search accepts, with a data heap that gives the block: that part is here,
    // the rest in FarAllocSearch.
    const BYTE bLimit = HIBYTE(wSize);
    const FarPtr<ARENA> lpFirst(MAKELP(regs.selector(), regs.offset()));
    const DWORD dwEntries = ((DWORD)regs.end() - regs.offset() + 1) / FL_ENTRYSIZE;
    if (dwEntries == 0) [[unlikely]] {
        return FarAllocSearch(lpVars, regs.record(), wCallerDS, wFlags, wSize, 0, bLimit);
    }
    DWORD i = 0;
    ARENA entry = *lpFirst;
    if (entry.FULL > bLimit) {
        const FarFoundEntry found = FarFindOpenEntryPast(lpFirst, 1, dwEntries, bLimit);
        i = found.dwIndex;
        entry = found.entry;
        if (i >= dwEntries) {
            return FarAllocSearch(lpVars, regs.record(), wCallerDS, wFlags, wSize, i, bLimit);
        }
    }
    if (entry.HANDLE == 0) {
        return FarAllocSearch(lpVars, regs.record(), wCallerDS, wFlags, wSize, i, bLimit);
    }
    HLOCAL hBlock = FarAllocInHeap(entry.HANDLE, wCallerDS, wFlags, wSize);
    if (hBlock != 0) [[likely]] {
        return MAKELP(entry.HANDLE, hBlock);
    }
    BYTE bMark = FarRefusalMark(wSize);
    FarDirectoryEntry(lpFirst, i)->FULL = bMark;
    return FarAllocSearch(lpVars, regs.record(), wCallerDS, wFlags, wSize, i + 1, bMark);
}

WORD FARLOCALFREE(FARPTR lpMem)
{
    WORD hData = SELECTOROF(lpMem);
    HLOCAL hBlock = OFFSETOF(lpMem);
    // No block has local handle 0, and an entry without a data heap owns nothing: a null or
    // half-null pointer is refused before the directory is searched.
    if (hData == 0) {
        return 0xFFFF;
    }
    if (hBlock == 0) {
        return hData;
    }

    FARLOCALVARS vars = *FarPtr<FARLOCALVARS>(FARLOCALVARIABLES());
    if (vars.FLHEAP == 0) {
        return hData;
    }

    // Data heaps fill the entries from the first without a gap, so the first empty entry ends
    // the search.
    FarPtr<ARENA> lpFirst;
    DWORD dwEntries = FarDirectoryEntries(vars, &lpFirst);
    auto owner = [hData](const ARENA* aEntries, DWORD dwCount) {
        DWORD k = 0;
        while (k < dwCount && aEntries[k].HANDLE != 0 && aEntries[k].HANDLE != hData) {
            k++;
        }
        return k;
    };
    ARENA entry = {};
    DWORD i = FarFindEntry(lpFirst, 0, dwEntries, owner, &entry);
    if (i == dwEntries || entry.HANDLE == 0) {
        return hData;
    }
    FarPtr<ARENA> lpArena = FarDirectoryEntry(lpFirst, i);

    WORD wCallerDS = GetCurrentDS();
    SetCurrentDS(hData);
    WORD wSize = LocalSize(hBlock);
    HLOCAL hResult = LocalFree(hBlock);
    SetCurrentDS(wCallerDS);
    if (hResult != 0) {
        return hResult;
    }

    // The freed room raises the mark by the block's high byte; past 255 the heap counts as
    // having room for anything again.
    BYTE bFull = lpArena->FULL;
    if (bFull != 0) {
        WORD wSum = (WORD)(bFull + HIBYTE(wSize));
        lpArena->FULL = wSum > 0xFF ? 0 : (BYTE)wSum;
    }
    return 0;
}

void FARLOCALCOMPACT(void)
{
    FARLOCALVARS vars = *FarPtr<FARLOCALVARS>(FARLOCALVARIABLES());
    if (vars.FLHEAP == 0) {
        return;
    }

    FarPtr<ARENA> lpFirst;
    DWORD dwEntries = FarDirectoryEntries(vars, &lpFirst);
    for (DWORD i = 0; i < dwEntries; i++) {
        FarPtr<ARENA> lpArena = FarDirectoryEntry(lpFirst, i);
        WORD hData = lpArena->HANDLE;
        if (hData == 0) {
            break;
        }
        WORD wCallerDS = GetCurrentDS();
        SetCurrentDS(hData);
        WORD wLargest = LocalCompact(0xFFFF);
        SetCurrentDS(wCallerDS);
        if (lpArena->FULL < HIBYTE(wLargest)) {
            lpArena->FULL = 0;
        }
    }
}
