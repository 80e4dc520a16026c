// The arena view: the report that a heap window paints of its heap and its arena table.
#include "app/tarvel.h"

// Turns a heap window's arena table into text each time the window is painted. WalkArena locks the
// table, asks the heap for each recorded block's flags, size and present offset, and
// ArenaStateText words the last column. LockArena and UnlockArena find the table through
// hwndActive, so the window being painted stands in as the active one until the table is unlocked.
static const char szTitle[] = "Handle  Offset   Length  Lock Count   Flags      ";
// The handle is in decimal, the form in which GetDlgItemInt reads it back in the dialogs; offset
// and lock count are hexadecimal.
static const char szPrint[] = "  %04u    %04X    %05u          %02X   %s";
static const char szSum[] = "Size: %05u  Used: %05u  Free: %05u";

// The state text of a tracked block, from its flag word and where the repaint found it.
LPCSTR ArenaStateText(WORD wFlags, WORD wHandle, WORD wOffset)
{
    BYTE bHigh = HIBYTE(wFlags);

    // Tested first because a discarded block can still carry the discardable bits: 0x4F00 has the
    // high byte 0x4F, which passes both tests.
    if ((bHigh & 0x40) == 0x40) {
        return "Discarded  ";
    }
    if ((bHigh & 0x0F) == 0x0F) {
        return "Discardable";
    }
    // A fixed local block's handle is its own offset, while a moveable block's handle leads to a
    // table entry.
    if (wOffset == wHandle) {
        return "Fixed      ";
    }
    return "           ";
}

// Paints the arena view of the heap window hwnd, and refreshes the offsets in its table.
void WalkArena(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc;
    HGDIOBJ hOldFont;
    HWND hwndOldActive;
    FarPtr<LocalArena> lpArena;
    char szText[80];
    int16_t y;
    int i;
    WORD hHeap;
    WORD hTable;
    WORD wFlags;
    WORD wCount;
    WORD wBSize;
    WORD wHSize;
    WORD wSize;
    WORD wHandle;
    WORD wOffset;

    hwndOldActive = hwndActive;
    hwndActive = hwnd;

    hdc = BeginPaint(hwnd, &ps);
    hOldFont = SelectObject(hdc, GetStockObject(OEM_FIXED_FONT));
    SetBkColor(hdc, GetSysColor(COLOR_INACTIVEBORDER));

    lpArena = FarPtr<LocalArena>(LockArena());
    if (lpArena) {
        hHeap = GetWindowWord(hwndActive, 2);
        hTable = GetWindowWord(hwndActive, 0);
        y = 0;

        wFlags = MULTLOCALFLAGS(hHeap, hTable);
        // Read while LockArena's lock is held, so the table's own line counts that lock too.
        wCount = LOBYTE(wFlags);
        wHSize = MULTLOCALSIZE(hHeap, hTable);

        std::snprintf(szText, sizeof(szText), "%s", szTitle);
        TextOut(hdc, 0, static_cast<int16_t>(y++ * yChar), szText, static_cast<int16_t>(std::strlen(szText)));
        TextOut(hdc, 0, static_cast<int16_t>(y++ * yChar), szBar, static_cast<int16_t>(std::strlen(szBar)));
        std::snprintf(szText, sizeof(szText), szPrint, static_cast<unsigned>(hTable),
                      static_cast<unsigned>(lpArena.offset()), static_cast<unsigned>(wHSize),
                      static_cast<unsigned>(wCount), "Arena Table");
        TextOut(hdc, 0, static_cast<int16_t>(y++ * yChar), szText, static_cast<int16_t>(std::strlen(szText)));

        for (i = 0; i < ARENA_RECORDS; i++, lpArena = lpArena + 1) {
            wHandle = lpArena->handle;
            // FreeAction can empty a record in the middle, so a gap does not end the table.
            if (!wHandle) {
                continue;
            }
            // Flags are taken before the lock below, which would otherwise raise the count shown.
            wFlags = MULTLOCALFLAGS(hHeap, wHandle);
            wCount = LOBYTE(wFlags);
            wBSize = MULTLOCALSIZE(hHeap, wHandle);
            wHSize = static_cast<WORD>(wHSize + wBSize);

            wOffset = OFFSETOF(MULTLOCALLOCK(hHeap, wHandle));
            MULTLOCALUNLOCK(hHeap, wHandle);
            lpArena->offset = wOffset;

            std::snprintf(szText, sizeof(szText), szPrint, static_cast<unsigned>(wHandle),
                          static_cast<unsigned>(wOffset), static_cast<unsigned>(wBSize), static_cast<unsigned>(wCount),
                          ArenaStateText(wFlags, wHandle, wOffset));
            TextOut(hdc, 0, static_cast<int16_t>(y++ * yChar), szText, static_cast<int16_t>(std::strlen(szText)));
        }

        TextOut(hdc, 0, static_cast<int16_t>(y++ * yChar), szBar, static_cast<int16_t>(std::strlen(szBar)));
        // Used is the table plus the recorded blocks: 150 and 1024 bytes in a 4096-byte segment
        // give Used 1174, Free 2922.
        wSize = LOWORD(GlobalSize(hHeap));
        std::snprintf(szText, sizeof(szText), szSum, static_cast<unsigned>(wSize), static_cast<unsigned>(wHSize),
                      static_cast<unsigned>(static_cast<WORD>(wSize - wHSize)));
        TextOut(hdc, 0, static_cast<int16_t>(y * yChar), szText, static_cast<int16_t>(std::strlen(szText)));

        UnlockArena();
    }

    SelectObject(hdc, hOldFont);
    EndPaint(hwnd, &ps);
    hwndActive = hwndOldActive;
}
