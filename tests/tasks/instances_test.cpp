// Two instances of Tarvel in one headless desktop, each a task on a thread of its own, driven by
// injected input as a person would drive them; their globals are read through their data
// segments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "app/tarvel.h"
#include "platform/startup/launch.h"
#include "support/booted_machine.h"

// The test reads every instance's globals through that instance's data segment, not through the
// current DS: the names of the globals are field names here.
#undef hInst
#undef hwndFrame
#undef hwndMDIClient
#undef hwndActive
#undef hAccel
#undef wActiveMenu
#undef wLFlags
#undef na
#undef hList
#undef yChar

namespace {

TARVELDATA GlobalsOf(HINSTANCE instance)
{
    TARVELDATA data;
    FarRead(&data, MAKELP(instance, wTarvelData), sizeof data);
    return data;
}

FARLOCALVARS FarHeapOf(HINSTANCE instance)
{
    FARLOCALVARS vars;
    FarRead(&vars, MAKELP(instance, LOWORD(FARLOCALVARIABLES())), sizeof vars);
    return vars;
}

HTASK TaskOf(HINSTANCE instance)
{
    for (const emu::TaskInfo& t : emu::Tasks()) {
        if (t.instance == instance) {
            return t.task;
        }
    }
    return 0;
}

std::vector<emu::GlobalSegmentInfo> SegmentsOwnedBy(HTASK task)
{
    std::vector<emu::GlobalSegmentInfo> owned;
    for (const emu::GlobalSegmentInfo& info : emu::GlobalSegments()) {
        if (info.owner == task) {
            owned.push_back(info);
        }
    }
    return owned;
}

bool SameSegments(const std::vector<emu::GlobalSegmentInfo>& a, const std::vector<emu::GlobalSegmentInfo>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.selector == y.selector && x.size == y.size && x.flags == y.flags && x.kind == y.kind;
    });
}

std::string Title(HWND hwnd)
{
    char text[80] = "";
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

class TwoTarvels : public testsupport::BootedMachine {
protected:
    TwoTarvels()
        : BootedMachine({.screen = testsupport::ScreenSize{1024, 768}, .module = std::nullopt, .stallLimitMs = 60000})
    {
    }

    void SetUp() override
    {
        BootedMachine::SetUp();
        emu::SetDebugSink([this](const std::string& text) { debug += text; });
        for (emu::startup::ProgramInstance& program : programs) {
            program = emu::startup::StartProgramInstance("", WinMain);
            ASSERT_NE(program.instance, 0);
        }
        emu::SettleTasks();
        ASSERT_NE(Frame(0), 0);
        ASSERT_NE(Frame(1), 0);
        // Side by side, as a person would place them.
        MoveWindow(Frame(0), 0, 0, 500, 700, TRUE);
        MoveWindow(Frame(1), 512, 0, 500, 700, TRUE);
        emu::SettleTasks();
    }
    HINSTANCE Instance(int i) const { return programs[i].instance; }
    TARVELDATA Globals(int i) const { return GlobalsOf(Instance(i)); }
    HWND Frame(int i) const { return Globals(i).hwndFrame; }

    void Activate(int i)
    {
        RECT r;
        GetWindowRect(Frame(i), &r);
        emu::InjectMouseMove((r.left + r.right) / 2, r.top + 8, 20);
        emu::InjectClick((r.left + r.right) / 2, r.top + 8, false, 20);
        emu::SettleTasks();
        ASSERT_EQ(GetActiveWindow(), Frame(i));
    }
    // A command of the "&Heap" popup by its mnemonic, from the keyboard.
    void HeapCommand(int i, char mnemonic)
    {
        Activate(i);
        emu::InjectKeyStroke('H', false, false, true);
        emu::InjectKeyStroke(static_cast<WORD>(mnemonic));
        emu::SettleTasks();
    }
    void PressEnter()
    {
        emu::InjectKeyStroke(VK_RETURN);
        emu::SettleTasks();
    }
    void NewHeap(int i)
    {
        HeapCommand(i, 'N');
        PressEnter();  // the New Heap dialog's OK
    }
    std::vector<HWND> HeapWindows(int i) const
    {
        std::vector<HWND> heaps;
        for (HWND h = GetWindow(Globals(i).hwndMDIClient, GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
            if (GetWindow(h, GW_OWNER) == 0) {
                heaps.push_back(h);
            }
        }
        return heaps;
    }

    emu::startup::ProgramInstance programs[2];
    std::string debug;
};

TEST_F(TwoTarvels, EachHasItsOwnFrameAndGlobalsAndTheSecondUsesTheFirstOnesClasses)
{
    EXPECT_EQ(programs[0].previous, 0) << "the first instance sees no other";
    EXPECT_EQ(programs[1].previous, Instance(0)) << "hPrevInstance is the running instance's data segment";
    EXPECT_EQ(emu::TaskThreadCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TARVELDATA g = Globals(i);
        EXPECT_EQ(g.hInst, Instance(i));
        EXPECT_EQ(Title(g.hwndFrame), "Tarvel V 1.0");
        EXPECT_EQ(GetWindowWord(g.hwndFrame, GWW_HINSTANCE), Instance(i));
        EXPECT_EQ(GetParent(g.hwndMDIClient), g.hwndFrame);
        EXPECT_EQ(g.wActiveMenu, 1);
        EXPECT_EQ(g.na, 1u);
        EXPECT_EQ(g.hwndActive, 0);
        EXPECT_EQ(GetMenuItemCount(GetMenu(g.hwndFrame)), 2);
        // The classes were registered once, by the first instance, and serve both.
        for (const char* name : {"MDIframe", "MDIchild"}) {
            WNDCLASS wc{};
            ASSERT_TRUE(GetClassInfo(Instance(i), name, &wc)) << name;
            EXPECT_EQ(wc.hInstance, Instance(0)) << name;
        }
    }
    EXPECT_NE(Frame(0), Frame(1));
    EXPECT_NE(Globals(0).hAccel, 0);
}

TEST_F(TwoTarvels, WorkInOneInstanceNeverShowsInTheOther)
{
    NewHeap(0);
    ASSERT_EQ(HeapWindows(0).size(), 1u);
    EXPECT_EQ(HeapWindows(1).size(), 0u);
    EXPECT_EQ(Globals(0).wActiveMenu, 2);
    EXPECT_EQ(Globals(0).hwndActive, HeapWindows(0)[0]);
    EXPECT_EQ(GetMenuItemCount(GetMenu(Frame(0))), 3) << "the heap menu, with \"&Action\"";
    EXPECT_EQ(Globals(1).wActiveMenu, 1);
    EXPECT_EQ(Globals(1).hwndActive, 0);
    EXPECT_EQ(GetMenuItemCount(GetMenu(Frame(1))), 2);

    NewHeap(1);
    NewHeap(1);
    EXPECT_EQ(HeapWindows(0).size(), 1u);
    ASSERT_EQ(HeapWindows(1).size(), 2u);
    EXPECT_EQ(Globals(1).wActiveMenu, 2);
    for (HWND heap : HeapWindows(1)) {
        EXPECT_EQ(GetWindowWord(heap, GWW_HINSTANCE), Instance(1));
        EXPECT_EQ(emu::GlobalSegments().empty(), false);
    }
    // Each heap belongs to the task whose window holds it.
    for (int i = 0; i < 2; ++i) {
        for (HWND heap : HeapWindows(i)) {
            const WORD selector = static_cast<WORD>(GetWindowWord(heap, 2));
            auto segments = SegmentsOwnedBy(TaskOf(Instance(i)));
            EXPECT_TRUE(std::any_of(segments.begin(), segments.end(),
                                    [selector](const auto& s) { return s.selector == selector; }));
            EXPECT_TRUE(emu::CheckLocalHeap(selector).ok);
        }
    }
}

TEST_F(TwoTarvels, TheFarLocalTestInOneLeavesTheOthersFarHeapAlone)
{
    const auto othersBefore = SegmentsOwnedBy(TaskOf(Instance(1)));
    HeapCommand(0, 'F');
    HWND dialog = GetActiveWindow();
    ASSERT_EQ(Title(dialog), "Desired Heap Size");
    EXPECT_EQ(GetWindowWord(dialog, GWW_HINSTANCE), Instance(0));
    PressEnter();  // 4 bytes, the dialog's own size

    EXPECT_EQ(Globals(0).na, 10240u);
    const FARLOCALVARS mine = FarHeapOf(Instance(0));
    EXPECT_NE(mine.FLHEAP, 0);
    const FARLOCALVARS others = FarHeapOf(Instance(1));
    EXPECT_EQ(others.FLHEAP, 0);
    EXPECT_EQ(others.FLSIZE, 0);
    EXPECT_EQ(Globals(1).na, 1u);
    EXPECT_TRUE(SameSegments(SegmentsOwnedBy(TaskOf(Instance(1))), othersBefore));
}

TEST_F(TwoTarvels, TheListMgrTestRunsInEachWithItsOwnList)
{
    auto owner = [](WORD selector) -> HTASK {
        for (const emu::GlobalSegmentInfo& info : emu::GlobalSegments()) {
            if (info.selector == selector) {
                return info.owner;
            }
        }
        return 0;
    };
    for (int i = 0; i < 2; ++i) {
        debug.clear();
        HeapCommand(i, 'L');
        HWND box = GetActiveWindow();
        ASSERT_EQ(Title(box), "Sort Results");
        EXPECT_EQ(GetWindow(box, GW_OWNER), Frame(i));
        // While the box is up the sorted list lives in this instance's far local heap.
        const FARPTR list = Globals(i).hList;
        ASSERT_NE(list, 0u);
        EXPECT_EQ(owner(HIWORD(list)), TaskOf(Instance(i)));
        EXPECT_EQ(Globals(1 - i).hList, 0u);
        EXPECT_NE(debug.find("dwCount"), std::string::npos) << debug;
        PressEnter();
        EXPECT_EQ(GetActiveWindow(), Frame(i)) << Title(GetActiveWindow());
        EXPECT_EQ(Globals(i).hList, 0u) << "the list is freed at the end";
    }
    const FARLOCALVARS firstHeap = FarHeapOf(Instance(0));
    const FARLOCALVARS secondHeap = FarHeapOf(Instance(1));
    EXPECT_NE(firstHeap.FLHEAP, 0);
    EXPECT_NE(secondHeap.FLHEAP, 0);
    EXPECT_NE(firstHeap.FLHEAP, secondHeap.FLHEAP);
    EXPECT_EQ(owner(firstHeap.FLHEAP), TaskOf(Instance(0)));
    EXPECT_EQ(owner(secondHeap.FLHEAP), TaskOf(Instance(1)));
}

TEST_F(TwoTarvels, ClosingTheFirstLeavesTheSecondWorkingWithItsHeaps)
{
    NewHeap(0);
    NewHeap(1);
    ASSERT_EQ(HeapWindows(1).size(), 1u);
    const WORD secondHeap = static_cast<WORD>(GetWindowWord(HeapWindows(1)[0], 2));
    const WORD firstHeap = static_cast<WORD>(GetWindowWord(HeapWindows(0)[0], 2));
    const HINSTANCE first = Instance(0);

    Activate(0);
    emu::InjectKeyStroke(VK_F4, false, false, true);  // Alt+F4 closes the first frame
    emu::SettleTasks();
    EXPECT_EQ(emu::TaskThreadCount(), 1);
    EXPECT_EQ(emu::startup::LastInstanceResult(), 0);
    EXPECT_EQ(TaskOf(first), 0) << "the first instance has ended";
    EXPECT_EQ(emu::CheckLocalHeap(firstHeap).ok, false) << "its heap went with its window";

    ASSERT_EQ(HeapWindows(1).size(), 1u);
    EXPECT_TRUE(emu::CheckLocalHeap(secondHeap).ok);
    // The classes pass to the running instance; it makes heap windows as before.
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(Instance(1), "MDIchild", &wc));
    EXPECT_EQ(wc.hInstance, Instance(1));
    NewHeap(1);
    EXPECT_EQ(HeapWindows(1).size(), 2u);
    EXPECT_TRUE(emu::CheckLocalHeap(secondHeap).ok);

    // The last instance ends the classes too; a new first instance registers them again.
    Activate(1);
    emu::InjectKeyStroke(VK_F4, false, false, true);
    emu::SettleTasks();
    EXPECT_EQ(emu::TaskThreadCount(), 0);
    EXPECT_EQ(emu::startup::LastInstanceResult(), 0);
    const emu::startup::ProgramInstance again = emu::startup::StartProgramInstance("", WinMain);
    ASSERT_NE(again.instance, 0);
    EXPECT_EQ(again.previous, 0);
    emu::SettleTasks();
    EXPECT_NE(GlobalsOf(again.instance).hwndFrame, 0);
    ASSERT_TRUE(GetClassInfo(again.instance, "MDIframe", &wc));
    EXPECT_EQ(wc.hInstance, again.instance);
}

TEST_F(TwoTarvels, ClosingTheDesktopWindowClosesEachInstanceAsItsExitDoes)
{
    NewHeap(0);
    NewHeap(1);
    const WORD heaps[] = {static_cast<WORD>(GetWindowWord(HeapWindows(0)[0], 2)),
                          static_cast<WORD>(GetWindowWord(HeapWindows(1)[0], 2))};
    HeapCommand(1, 'N');  // the second waits in its New Heap dialog
    ASSERT_FALSE(IsWindowEnabled(Frame(1)));

    emu::InjectHostClose();
    emu::SettleTasks();
    EXPECT_EQ(emu::TaskThreadCount(), 0);
    EXPECT_EQ(emu::startup::LastInstanceResult(), 0);
    for (WORD heap : heaps) {
        EXPECT_FALSE(emu::CheckLocalHeap(heap).ok) << "each heap went with its window";
    }
    EXPECT_TRUE(emu::Faults().empty());
}

TEST_F(TwoTarvels, CtrlAltNStartsAnotherInstance)
{
    emu::startup::InstallNewInstanceKey(WinMain);
    Activate(1);
    emu::InjectKeyStroke('N', false, true, true);
    emu::SettleTasks();
    EXPECT_EQ(emu::TaskThreadCount(), 3);
    std::vector<HWND> frames;
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
        if (Title(h) == "Tarvel V 1.0") {
            frames.push_back(h);
        }
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(GetActiveWindow(), frames.front()) << "the new frame comes up active, on top";
    EXPECT_NE(frames.front(), Frame(0));
    EXPECT_NE(frames.front(), Frame(1));
    EXPECT_EQ(GetMenuItemCount(GetMenu(Frame(1))), 2) << "nor did the key reach the active program";
}

}  // namespace

namespace {

TEST_F(TwoTarvels, ASizingLoopGetsTheInputThatComesWhileItWaits)
{
    // The second frame's bottom border, grabbed; the rest of the drag comes later, while the
    // first task, idle and first in turn, could take it.
    Activate(0);
    emu::InjectMouseMove(762, 698, 20);
    emu::InjectMouseButton(762, 698, true, false, 20);
    emu::SettleTasks();
    emu::InjectMouseButton(762, 600, false, false, 20);
    emu::SettleTasks();
    RECT first, second;
    GetWindowRect(Frame(0), &first);
    GetWindowRect(Frame(1), &second);
    EXPECT_EQ(second.top, 0);
    EXPECT_NEAR(second.bottom, 602, 4) << "the drag sized the second frame";
    EXPECT_EQ(first.bottom - first.top, 700) << "and nothing else";
    // Both go on as before.
    NewHeap(0);
    EXPECT_EQ(HeapWindows(0).size(), 1u);
    EXPECT_EQ(HeapWindows(1).size(), 0u);
}

}  // namespace

namespace {

// Random clicks and keys over two instances side by side: the system always settles (the stall
// limit guards every wait), every instance that runs keeps its windows and sound heaps, and an
// instance that has ended has left nothing behind.
TEST_F(TwoTarvels, RandomInputOverBothInstancesAlwaysSettles)
{
    struct Key {
        WORD vk;
        bool ctrl, alt;
    };
    const Key keys[] = {
        {VK_RETURN, false, false}, {VK_ESCAPE, false, false}, {VK_TAB, false, false}, {'H', false, true},
        {'N', false, false},       {'L', false, false},       {VK_F5, false, false},  {VK_F6, false, false},
        {VK_F4, true, false},      {VK_DOWN, false, false},   {VK_F10, false, false}, {'A', false, true},
    };
    for (unsigned seed : {1u, 2u, 3u}) {
        std::srand(seed);
        for (int step = 0; step < 120; ++step) {
            const int what = std::rand() % 7;
            const int which = std::rand() % 2;
            auto toFront = [this, which] {
                if (TaskOf(Instance(which)) != 0) {
                    RECT r;
                    GetWindowRect(Frame(which), &r);
                    emu::InjectMouseMove((r.left + r.right) / 2, r.top + 8, 10);
                    emu::InjectClick((r.left + r.right) / 2, r.top + 8, false, 10);
                }
            };
            if (what == 0) {
                const Key& k = keys[static_cast<size_t>(std::rand()) % std::size(keys)];
                emu::InjectKeyStroke(k.vk, false, k.ctrl, k.alt);
            } else if (what == 4) {
                // A new heap in one of them, from the keyboard.
                toFront();
                emu::InjectKeyStroke('H', false, false, true);
                emu::InjectKeyStroke('N');
                emu::InjectKeyStroke(VK_RETURN);
            } else if (what == 5) {
                // An action on its active heap window, taken or cancelled.
                static const char actions[] = "ACDFLRSU";
                toFront();
                emu::InjectKeyStroke('A', false, false, true);
                emu::InjectKeyStroke(static_cast<WORD>(actions[std::rand() % 8]));
                emu::InjectKeyStroke(std::rand() % 2 ? VK_RETURN : VK_ESCAPE);
            } else if (what == 6) {
                toFront();
            } else {
                // Mostly where the frames' captions, menu bars and popups are.
                const int x = std::rand() % 1024;
                const int y = what == 3 ? std::rand() % 768 : std::rand() % 120;
                emu::InjectMouseMove(x, y, 10);
                emu::InjectClick(x, y, false, 10);
            }
            emu::SettleTasks();
        }
        for (int i = 0; i < 2; ++i) {
            const HTASK task = TaskOf(Instance(i));
            if (task == 0) {
                continue;  // it was closed (Alt+F4); nothing of it may remain
            }
            const TARVELDATA g = Globals(i);
            ASSERT_TRUE(IsWindow(g.hwndFrame)) << "seed " << seed;
            EXPECT_EQ(GetWindowWord(g.hwndFrame, GWW_HINSTANCE), Instance(i));
            for (HWND heap : HeapWindows(i)) {
                EXPECT_TRUE(emu::CheckLocalHeap(static_cast<WORD>(GetWindowWord(heap, 2))).ok) << "seed " << seed;
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (TaskOf(Instance(i)) == 0) {
            for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h != 0; h = GetWindow(h, GW_HWNDNEXT)) {
                EXPECT_NE(GetWindowWord(h, GWW_HINSTANCE), Instance(i)) << "a window outlived its instance";
            }
        }
    }
}

}  // namespace

namespace {

// WM_COMMAND sent from outside to one instance's frame: its New Heap dialog runs inside the send,
// on that task, while the sender waits; the input for the dialog comes from the idle handler on
// the input thread, and the answer arrives once the dialog has closed.
TEST_F(TwoTarvels, ACommandSentToAnotherTasksFrameRunsItsDialogThere)
{
    int idleCalls = 0;
    emu::SetIdleHandler([&idleCalls] {
        ++idleCalls;
        if (idleCalls == 1) {
            emu::InjectKeyStroke(VK_RETURN);  // the dialog's OK
            return true;
        }
        return false;
    });
    SendMessage(Frame(1), WM_COMMAND, IDM_NEWHEAP, 0);
    emu::SetIdleHandler(nullptr);
    EXPECT_EQ(idleCalls, 1);
    EXPECT_FALSE(emu::SessionInputEnded());
    emu::SettleTasks();
    EXPECT_EQ(HeapWindows(1).size(), 1u);
    EXPECT_EQ(HeapWindows(0).size(), 0u);
    EXPECT_EQ(Globals(1).wActiveMenu, 2);
    EXPECT_EQ(Globals(0).wActiveMenu, 1);
}

}  // namespace
