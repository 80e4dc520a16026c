// The application shell on a booted machine with the window system: the program's own classes,
// frame and MDI client, heap windows with their heaps and arena tables, the menu that follows
// the active heap window, Close All, and the routines that need no window at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tarvel.h"
#include "support/booted_machine.h"

namespace {

TEST(KBytes, SizesInKBytesBecomeSixteenBitByteCounts)
{
    struct Case {
        WORD kbytes, bytes;
    };
    const Case cases[] = {
        {0, 0}, {1, 1024}, {4, 4096}, {63, 64512}, {64, 0xFFFF}, {65, 0xFFFF}, {1000, 0xFFFF}, {0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KBytesToBytes(c.kbytes), c.bytes) << c.kbytes;
    }
}

TEST(ArenaView, StateTextOfABlock)
{
    struct Case {
        WORD flags, handle, offset;
        const char* text;
    };
    const Case cases[] = {
        {0x4000, 0x0016, 0x0000, "Discarded  "},
        {0x4F00, 0x0016, 0x0000, "Discarded  "},  // discarded wins over discardable
        {0x0F00, 0x0016, 0x0040, "Discardable"},
        {0x0F03, 0x0016, 0x0040, "Discardable"},
        {0x0000, 0x0040, 0x0040, "Fixed      "},
        {0x0001, 0x0042, 0x0050, "           "},
        {0x0700, 0x0042, 0x0050, "           "},  // not every discard bit set
        {0x0000, 0x0042, 0x0000, "           "},  // a block that could not be locked
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ArenaStateText(c.flags, c.handle, c.offset), c.text);
        EXPECT_EQ(std::strlen(ArenaStateText(c.flags, c.handle, c.offset)), 11u);
    }
}

class Shell : public testsupport::BootedMachine {
protected:
    Shell() : BootedMachine({.module = emu::ProgramModuleDefinition(), .resources = &emu::ProgramResources()}) {}

    void SetUp() override
    {
        BootedMachine::SetUp();
        hInst = instance;
        ASSERT_TRUE(InitializeApplication());
        ASSERT_TRUE(InitializeInstance(SW_SHOWNORMAL));
        Pump();
    }
    void TearDown() override
    {
        emu::DetachResources(instance);
        BootedMachine::TearDown();
    }

    // Handles what is queued, as the message loop would, without waiting for more.
    static void Pump()
    {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                break;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    static bool LiveSegment(WORD selector)
    {
        for (const emu::GlobalSegmentInfo& info : emu::GlobalSegments()) {
            if (info.selector == selector) {
                return true;
            }
        }
        return false;
    }

    static std::vector<HWND> HeapWindows()
    {
        std::vector<HWND> windows;
        for (HWND hwnd = GetWindow(hwndMDIClient, GW_CHILD); hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
            if (!GetWindow(hwnd, GW_OWNER)) {
                windows.push_back(hwnd);
            }
        }
        return windows;
    }

    static int MenuPopups() { return GetMenuItemCount(GetMenu(hwndFrame)); }
};

TEST_F(Shell, StartsWithTheFrameMenuAndCountsFromOne)
{
    EXPECT_NE(hwndFrame, 0);
    EXPECT_NE(hwndMDIClient, 0);
    EXPECT_NE(hAccel, 0);
    EXPECT_EQ(wActiveMenu, 1);
    EXPECT_EQ(na, 1u);
    EXPECT_EQ(hwndActive, 0);
    EXPECT_EQ(MenuPopups(), 2);
    // The frame's default handling has fitted the client to the frame's client area.
    RECT rcFrame, rcClient;
    GetClientRect(hwndFrame, &rcFrame);
    GetClientRect(hwndMDIClient, &rcClient);
    EXPECT_GT(rcFrame.bottom, 0);
    EXPECT_EQ(rcClient.right, rcFrame.right);
    EXPECT_EQ(rcClient.bottom, rcFrame.bottom);
    char szTitle[80];
    GetWindowText(hwndFrame, szTitle, sizeof(szTitle));
    EXPECT_STREQ(szTitle, "Tarvel V 1.0");
}

TEST_F(Shell, SecondInstanceUsesTheClassesAndKeepsItsOwnGlobals)
{
    ASSERT_EQ(TarvelCreate(4096), 1);
    Pump();
    const HWND hwndFirstFrame = hwndFrame;
    ASSERT_EQ(wActiveMenu, 2);

    const HINSTANCE second = emu::CreateInstance(emu::ProgramModuleDefinition());
    ASSERT_NE(second, 0);
    ASSERT_TRUE(emu::MakeCurrentTask(second));
    emu::AttachResources(second, emu::ProgramResources());
    EXPECT_EQ(hwndFrame, 0) << "a new instance's globals start at zero";
    hInst = second;
    ASSERT_TRUE(InitializeInstance(SW_SHOWNORMAL)) << "the first instance's classes serve the second";
    Pump();
    EXPECT_NE(hwndFrame, hwndFirstFrame);
    EXPECT_EQ(wActiveMenu, 1);
    EXPECT_EQ(hwndActive, 0);
    char szTitle[80];
    GetWindowText(hwndFrame, szTitle, sizeof(szTitle));
    EXPECT_STREQ(szTitle, "Tarvel V 1.0");

    ASSERT_TRUE(emu::MakeCurrentTask(instance));
    EXPECT_EQ(hwndFrame, hwndFirstFrame);
    EXPECT_EQ(wActiveMenu, 2);
    EXPECT_NE(hwndActive, 0);
    emu::DetachResources(second);
}

TEST_F(Shell, HeapWindowOwnsItsHeapAndArenaTable)
{
    ASSERT_EQ(TarvelCreate(4096), 1);
    const HWND hwnd = hwndActive;
    ASSERT_NE(hwnd, 0);
    const WORD hHeap = GetWindowWord(hwnd, 2);
    const WORD hTable = GetWindowWord(hwnd, 0);
    ASSERT_NE(hHeap, 0);
    ASSERT_NE(hTable, 0);
    EXPECT_EQ(GlobalSize(hHeap), 4096u);
    EXPECT_GE(MULTLOCALSIZE(hHeap, hTable), 150);
    EXPECT_EQ(MULTLOCALFLAGS(hHeap, hTable), 0) << "moveable, not discardable, unlocked";

    char szTitle[80], szExpected[80];
    GetWindowText(hwnd, szTitle, sizeof(szTitle));
    std::snprintf(szExpected, sizeof(szExpected), "Heap ID %X", static_cast<unsigned>(hHeap));
    EXPECT_STREQ(szTitle, szExpected);

    // As wide as the rule in the fixed font and two sizing borders.
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(OEM_FIXED_FONT));
    const int width = LOWORD(GetTextExtent(hdc, "-------------------------------------------------", 49)) +
                      2 * GetSystemMetrics(SM_CXFRAME);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    RECT rc;
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, width);

    // The line height is that of the default font, not of the fixed one.
    TEXTMETRIC tm;
    hdc = GetDC(hwnd);
    GetTextMetrics(hdc, &tm);
    ReleaseDC(hwnd, hdc);
    EXPECT_EQ(yChar, tm.tmHeight + tm.tmExternalLeading);

    // Activation posted the menu change: the heap menu is in.
    Pump();
    EXPECT_EQ(wActiveMenu, 2);
    EXPECT_EQ(MenuPopups(), 3);

    // Closing it gives the heap back and the frame menu returns.
    SendMessage(hwndMDIClient, WM_MDIDESTROY, hwnd, 0);
    Pump();
    EXPECT_FALSE(LiveSegment(hHeap));
    EXPECT_EQ(hwndActive, 0);
    EXPECT_EQ(wActiveMenu, 1);
    EXPECT_EQ(MenuPopups(), 2);
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(Shell, RepaintRefreshesTheOffsetsOfTrackedBlocks)
{
    // Sizing the frame fits the client to it, so the heap window has room to paint in.
    MoveWindow(hwndFrame, 0, 0, 600, 400, TRUE);
    ASSERT_EQ(TarvelCreate(4096), 1);
    const HWND hwnd = hwndActive;
    const WORD hHeap = GetWindowWord(hwnd, 2);
    Pump();
    ASSERT_TRUE(IsWindowVisible(hwnd));
    ASSERT_TRUE(IsWindowVisible(hwndMDIClient));
    ASSERT_TRUE(IsWindowVisible(hwndFrame));

    // Two blocks entered in the table as Allocate enters them.
    const HLOCAL hFixed = MULTLOCALALLOC(hHeap, LMEM_FIXED, 100);
    const HLOCAL hMoveable = MULTLOCALALLOC(hHeap, LMEM_MOVEABLE, 100);
    ASSERT_NE(hFixed, 0);
    ASSERT_NE(hMoveable, 0);
    FarPtr<LocalArena> lpArena(LockArena());
    ASSERT_TRUE(lpArena);
    lpArena[0]->handle = hFixed;
    lpArena[1]->handle = hMoveable;
    lpArena[1]->wFlags = LMEM_MOVEABLE;
    UnlockArena();

    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);

    lpArena = FarPtr<LocalArena>(LockArena());
    EXPECT_EQ(lpArena[0]->offset, hFixed);
    const WORD wOffset = OFFSETOF(MULTLOCALLOCK(hHeap, hMoveable));
    MULTLOCALUNLOCK(hHeap, hMoveable);
    EXPECT_EQ(lpArena[1]->offset, wOffset);
    UnlockArena();
    EXPECT_EQ(MULTLOCALFLAGS(hHeap, GetWindowWord(hwnd, 0)), 0) << "the repaint unlocked the table";
    EXPECT_EQ(MULTLOCALFLAGS(hHeap, hMoveable), 0);
    EXPECT_EQ(hwndActive, hwnd);
    EXPECT_TRUE(emu::CheckLocalHeap(hHeap).ok);
}

TEST_F(Shell, HeapWindowCreationFailuresGiveTheHeapBack)
{
    const size_t segments = emu::GlobalSegments().size();

    // No heap: no window.
    emu::FailNthCall("GlobalAlloc", 1);
    EXPECT_EQ(TarvelCreate(4096), 0);
    EXPECT_TRUE(HeapWindows().empty());
    EXPECT_EQ(emu::GlobalSegments().size(), segments);

    // No window: the heap goes back at once.
    emu::FailNthCall("CreateWindow", 1);
    EXPECT_EQ(TarvelCreate(4096), 0);
    EXPECT_TRUE(HeapWindows().empty());
    EXPECT_EQ(emu::GlobalSegments().size(), segments);
    Pump();

    // No arena table: the window opens all the same, and paints and closes without one.
    emu::FailNthCall("LocalAlloc", 1);
    EXPECT_EQ(TarvelCreate(4096), 1);
    const HWND hwnd = hwndActive;
    ASSERT_NE(hwnd, 0);
    EXPECT_EQ(GetWindowWord(hwnd, 0), 0);
    EXPECT_EQ(LockArena(), 0u);
    UpdateWindow(hwnd);
    Pump();
    SendMessage(hwndMDIClient, WM_MDIDESTROY, hwnd, 0);
    Pump();
    EXPECT_EQ(emu::GlobalSegments().size(), segments);
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(Shell, CloseAllDestroysEveryHeapWindowMinimisedOnesToo)
{
    std::vector<WORD> heaps;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(TarvelCreate(2048), 1);
        heaps.push_back(GetWindowWord(hwndActive, 2));
        Pump();
    }
    ShowWindow(hwndActive, SW_MINIMIZE);
    Pump();
    EXPECT_EQ(wActiveMenu, 1) << "a minimised active window has the frame menu";

    SendMessage(hwndFrame, WM_COMMAND, IDM_CLOSEALL, 0);
    Pump();
    EXPECT_TRUE(HeapWindows().empty());
    EXPECT_EQ(GetWindow(hwndMDIClient, GW_CHILD), 0) << "icon titles went with their windows";
    EXPECT_TRUE(IsWindowVisible(hwndMDIClient));
    for (WORD hHeap : heaps) {
        EXPECT_FALSE(LiveSegment(hHeap));
    }
    EXPECT_EQ(hwndActive, 0);
    EXPECT_EQ(wActiveMenu, 1);

    // With nothing open, Close All changes nothing.
    SendMessage(hwndFrame, WM_COMMAND, IDM_CLOSEALL, 0);
    EXPECT_TRUE(IsWindowVisible(hwndMDIClient));
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(Shell, MenuFollowsMinimiseAndRestoreButNotMaximise)
{
    ASSERT_EQ(TarvelCreate(4096), 1);
    const HWND hwnd = hwndActive;
    Pump();
    ASSERT_EQ(wActiveMenu, 2);
    ShowWindow(hwnd, SW_MINIMIZE);
    Pump();
    EXPECT_EQ(wActiveMenu, 1);
    ShowWindow(hwnd, SW_RESTORE);
    Pump();
    EXPECT_EQ(wActiveMenu, 2);
    ShowWindow(hwnd, SW_MINIMIZE);
    Pump();
    ASSERT_EQ(wActiveMenu, 1);
    // Maximised straight from the icon: no command 1025, so the frame menu stays.
    SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, hwnd, 0);
    Pump();
    EXPECT_TRUE(IsZoomed(hwnd));
    EXPECT_EQ(hwndActive, hwnd);
    EXPECT_EQ(wActiveMenu, 1);
    // The next 1025 installs the heap menu; one more that finds it in place changes nothing.
    SendMessage(hwndFrame, WM_COMMAND, IDM_CHANGEMENU, 0);
    EXPECT_EQ(wActiveMenu, 2);
    const HMENU hMenu = GetMenu(hwndFrame);
    SendMessage(hwndFrame, WM_COMMAND, IDM_CHANGEMENU, 0);
    EXPECT_EQ(GetMenu(hwndFrame), hMenu);
}

TEST_F(Shell, MenuThatCannotBeLoadedLeavesTheMenuAsItWas)
{
    const HMENU hMenu = GetMenu(hwndFrame);
    // Pretend the heap menu is wanted while its resource cannot be found.
    emu::DetachResources(instance);
    ASSERT_EQ(TarvelCreate(4096), 1);
    Pump();
    EXPECT_EQ(wActiveMenu, 1);
    EXPECT_EQ(GetMenu(hwndFrame), hMenu);
    EXPECT_EQ(MenuPopups(), 2);

    // Once it can be loaded again, the next change installs it.
    emu::AttachResources(instance, emu::ProgramResources());
    SendMessage(hwndFrame, WM_COMMAND, IDM_CHANGEMENU, 0);
    EXPECT_EQ(wActiveMenu, 2);
    EXPECT_EQ(MenuPopups(), 3);
}

TEST_F(Shell, ExitEndsTheLoopWithCodeZeroAndGivesEveryHeapBack)
{
    ASSERT_EQ(TarvelCreate(4096), 1);
    const WORD hHeap = GetWindowWord(hwndActive, 2);
    Pump();
    SendMessage(hwndFrame, WM_COMMAND, IDM_EXIT, 0);
    MSG msg = {};
    for (int guard = 0; guard < 1000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && msg.message != WM_QUIT; guard++) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0);
    EXPECT_FALSE(IsWindow(hwndFrame));
    EXPECT_FALSE(LiveSegment(hHeap));
}

}  // namespace
