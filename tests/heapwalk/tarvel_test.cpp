// The walker beside Tarvel's own heap windows: a heap window's private heap and arena table as
// the walker lists them, and the program's actions seen live in the walk and its picture.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/tarvel.h"
#include "platform/heapwalk/heapwalk.h"
#include "platform/user/windows/painttext.h"
#include "support/booted_machine.h"

namespace {

using namespace emu::heapwalk;

class WalkerBesideTarvel : public testsupport::BootedMachine {
protected:
    WalkerBesideTarvel()
        : BootedMachine({.screen = testsupport::ScreenSize{1024, 768},
                         .module = emu::ProgramModuleDefinition(),
                         .resources = &emu::ProgramResources()})
    {
    }

    void SetUp() override
    {
        BootedMachine::SetUp();
        hInst = instance;
        ASSERT_TRUE(InitializeApplication());
        ASSERT_TRUE(InitializeInstance(SW_SHOWNORMAL));
        emu::PumpMessages();
    }
    void TearDown() override
    {
        emu::DetachResources(instance);
        BootedMachine::TearDown();
    }

    static const LocalRow* RowOfHandle(const LocalWalkView& view, HLOCAL handle)
    {
        auto it =
            std::find_if(view.rows.begin(), view.rows.end(), [&](const LocalRow& r) { return r.handle == handle; });
        return it == view.rows.end() ? nullptr : &*it;
    }
};

TEST_F(WalkerBesideTarvel, AHeapWindowsHeapAndItsActionsShowLive)
{
    ASSERT_EQ(TarvelCreate(4096), 1);
    emu::PumpMessages();
    const HWND child = hwndActive;
    ASSERT_NE(child, 0);
    const WORD heap = GetWindowWord(child, 2);
    const HLOCAL table = GetWindowWord(child, 0);
    ASSERT_NE(table, 0);

    // Opened for the session, the walker leaves the program active and out of its way: the
    // frame's menu bar and the heap window still take the clicks meant for them.
    OpenWhenIdle();
    emu::PumpMessages();
    ASSERT_NE(GlobalWindow(), 0);
    EXPECT_EQ(GetActiveWindow(), hwndFrame);
    RECT frame, heapWindow;
    GetWindowRect(hwndFrame, &frame);
    GetWindowRect(child, &heapWindow);
    const POINT menuBar{
        static_cast<int16_t>(frame.left + 20),
        static_cast<int16_t>(frame.top + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU) / 2 + 4)};
    EXPECT_EQ(WindowFromPoint(menuBar), hwndFrame);
    const POINT inHeapWindow{static_cast<int16_t>(heapWindow.right - 10), static_cast<int16_t>(heapWindow.bottom - 10)};
    EXPECT_EQ(WindowFromPoint(inHeapWindow), child);

    const std::vector<GlobalRow> rows = GlobalRows(SortOrder::Address);
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const GlobalRow& r) { return r.selector == heap; });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->role, SegmentRole::PrivateHeap);
    EXPECT_EQ(it->owner, emu::ProgramModuleDefinition().name);

    ASSERT_TRUE(OpenLocalWalk(heap));
    emu::PumpMessages();
    const LocalWalkView before = WalkSegment(heap);
    const LocalRow* tableRow = RowOfHandle(before, table);
    ASSERT_NE(tableRow, nullptr);
    EXPECT_EQ(LocalFlagsText(*tableRow), "Moveable");
    EXPECT_EQ(tableRow->size, MULTLOCALSIZE(heap, table));

    // Allocate through the program's own dialog (its defaults: 1024 moveable bytes).
    emu::InjectKeyStroke(VK_RETURN);
    SendMessage(hwndFrame, WM_COMMAND, IDM_ALLOCATE, 0);
    emu::PumpMessages();
    const LocalArena record = *FarPtr<LocalArena>(LockArena());
    UnlockArena();
    ASSERT_NE(record.handle, 0);
    const LocalWalkView view = WalkSegment(heap);
    const LocalRow* block = RowOfHandle(view, record.handle);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->offset, record.offset);  // where the arena view found it
    EXPECT_EQ(block->size, MULTLOCALSIZE(heap, record.handle));
    // The walk repainted with the new block while the program had the screen's front.
    const std::vector<emu::gdi::TextRun> painted = emu::user::LastPaintText(LocalWindow());
    EXPECT_TRUE(std::any_of(painted.begin(), painted.end(),
                            [&](const emu::gdi::TextRun& run) { return run.text == FormatLocalRow(*block); }));
    // Brought forward, its picture shows the block as moveable.
    SetActiveWindow(LocalWindow());
    emu::PumpMessages();
    RECT cell;
    ASSERT_TRUE(PictureCellOnScreen(static_cast<WORD>(block->offset + 64), cell));
    EXPECT_EQ(emu::ScreenPixel(cell.left + 3, cell.top + 3), RGB(0, 128, 0));

    // Closing the heap window gives the heap back; the walk says so.
    SendMessage(hwndMDIClient, WM_MDIDESTROY, child, 0);
    emu::PumpMessages();
    EXPECT_NE(DumpText().find("no longer exists"), std::string::npos);
}

}  // namespace
