// Instances and tasks: the data segment's layout, one copy of the data per instance, the DS of
// each task, what a task owns, and the task boundary where a fault ends a task.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win16.h"
#include "support/booted_machine.h"

namespace {

// Checks how instances and tasks are built, switched and ended in the emulated Win16 kernel.
// Instance data is registered at namespace scope, which yields an offset that holds in every
// instance's data segment; CreateInstance then builds such a segment and makes its task current.
// The tests follow that state through GetCurrentDS, CurrentInstance and GetCurrentTask, and count
// global segments to show that failures and task ends leave nothing behind. The last group runs
// bodies through RunAsTask, where a fault ends one task and control returns to the caller.
const char kGreeting[6] = "HELLO";
// The size includes the terminating zero, 6 bytes in all. The result is an offset, not an address;
// it is combined with an instance's selector to reach that instance's copy.
const WORD kGreetingOffset = DefineInstanceData("kernel_test.greeting", sizeof kGreeting, kGreeting);
const WORD kCounterOffset = DefineInstanceData("kernel_test.counter", 2);

class Instances : public testsupport::BootedMachine {
protected:
    Instances() : BootedMachine(testsupport::BareMachine()) {}

    void SetUp() override
    {
        // Must come first, since the baseline counts the segments of the booted machine.
        BootedMachine::SetUp();
        baseline = emu::GlobalSegments().size();
    }
    size_t baseline = 0;
};

// The result points into the caller's list and is valid only as long as that list lives. It is
// null when no segment has the selector.
const emu::GlobalSegmentInfo* Segment(const std::vector<emu::GlobalSegmentInfo>& list, WORD selector)
{
    for (const auto& s : list) {
        if (s.selector == selector) {
            return &s;
        }
    }
    return nullptr;
}

TEST_F(Instances, DataSegmentLayout)
{
    ASSERT_GE(kGreetingOffset, 16);
    ASSERT_GT(kCounterOffset, kGreetingOffset);
    EXPECT_EQ(kCounterOffset % 2, 0);
    // A block is known by its name. Asking again with the same size gives the same offset, while a
    // different size is a conflict and gives 0.
    EXPECT_EQ(DefineInstanceData("kernel_test.counter", 2), kCounterOffset);  // same block again
    EXPECT_EQ(DefineInstanceData("kernel_test.counter", 4), 0);               // not the same block

    emu::ModuleDefinition module;
    const HINSTANCE inst = emu::CreateInstance(module);
    ASSERT_NE(inst, 0);
    EXPECT_EQ(inst & 7, 7);  // a selector
    EXPECT_EQ(emu::CurrentInstance(), inst);
    EXPECT_EQ(GetCurrentDS(), inst);

    const emu::InstanceLayout layout = emu::InstanceLayoutOf(inst);
    EXPECT_EQ(layout.dataStart, 16);
    EXPECT_GE(layout.dataEnd, kCounterOffset + 2);
    EXPECT_GE(layout.stackStart, layout.dataEnd);
    // Stack and heap differ here: stackEnd is one past the stack, so the difference is its size,
    // while heapEnd is the last byte of the heap and needs the + 1 below.
    EXPECT_EQ(layout.stackEnd - layout.stackStart, module.stackSize);
    EXPECT_GE(layout.heapStart, layout.stackEnd);
    EXPECT_EQ(layout.heapStart % 4, 0);
    EXPECT_GE(layout.heapEnd - layout.heapStart + 1, module.heapSize);
    // The heap may be up to 15 bytes larger than asked for, because it takes the slack up to the
    // segment's rounded end.
    EXPECT_LT(layout.heapEnd - layout.heapStart + 1, module.heapSize + 16);
    EXPECT_EQ(layout.segmentSize, layout.heapEnd + 1u);  // the heap runs to the segment's end
    EXPECT_EQ(GlobalSize(inst), layout.segmentSize);

    // Reserved words: the local heap's information block, and the stack's limits.
    const WORD info = FarReadWord(MAKELP(inst, 6));
    EXPECT_GE(info, layout.heapStart);
    EXPECT_LE(info, layout.heapEnd);
    EXPECT_EQ(FarReadWord(MAKELP(inst, 0x0A)), layout.stackStart);
    EXPECT_EQ(FarReadWord(MAKELP(inst, 0x0E)), layout.stackEnd);

    // Instance data from its image, or zero.
    char greeting[6] = {};
    FarRead(greeting, MAKELP(inst, kGreetingOffset), sizeof greeting);
    EXPECT_STREQ(greeting, "HELLO");
    EXPECT_EQ(FarReadWord(MAKELP(inst, kCounterOffset)), 0);

    // The local heap of the settings, usable with the DS current.
    EXPECT_TRUE(emu::CheckLocalHeap(inst).ok);
    // Works on the current DS, which CreateInstance has left at this instance. The handle of a
    // fixed block is its offset in the segment, so it can be compared with the layout.
    const HLOCAL h = LocalAlloc(LMEM_FIXED, 100);
    EXPECT_GE(h, layout.heapStart);
    EXPECT_LE(h, layout.heapEnd);

    const auto segments = emu::GlobalSegments();
    const auto* ds = Segment(segments, inst);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->kind, emu::GlobalKind::InstanceData);
    EXPECT_TRUE(ds->moveable);
    EXPECT_TRUE(ds->holdsLocalHeap);
    // Ownership is recorded by task handle, not by instance.
    EXPECT_EQ(ds->owner, GetCurrentTask());
    const auto* tdb = Segment(segments, GetCurrentTask());
    ASSERT_NE(tdb, nullptr);
    EXPECT_EQ(tdb->kind, emu::GlobalKind::TaskDatabase);

    // The local heap grows its data segment when it must.
    const HLOCAL big = LocalAlloc(LMEM_MOVEABLE, 2 * module.heapSize);
    EXPECT_NE(big, 0);
    EXPECT_GT(GlobalSize(inst), layout.segmentSize);
    EXPECT_TRUE(emu::CheckLocalHeap(inst).ok);

    // The program may resize the data segment, but not free it under its own feet.
    EXPECT_EQ(GlobalReAlloc(inst, 0xF000, GMEM_MOVEABLE), inst - 1);
    EXPECT_EQ(GlobalFree(inst), inst);
}

TEST_F(Instances, EachInstanceHasItsOwnDataAndEachTaskItsOwnDS)
{
    emu::ModuleDefinition module;
    module.name = "Tarvel";
    const HINSTANCE a = emu::CreateInstance(module);
    const HINSTANCE b = emu::CreateInstance(module);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ASSERT_NE(a, b);
    EXPECT_EQ(emu::CurrentInstance(), b);

    FarWriteWord(MAKELP(a, kCounterOffset), 11);
    EXPECT_EQ(FarReadWord(MAKELP(b, kCounterOffset)), 0);

    const WORD privateHeap = SELECTOROF(GlobalLock(GlobalAlloc(GHND, 64)));
    ASSERT_TRUE(emu::MakeCurrentTask(a));
    // Each task keeps its own DS. The value set here must be back after switching to b and
    // returning, and b must not see it.
    SetCurrentDS(privateHeap);
    ASSERT_TRUE(emu::MakeCurrentTask(b));
    EXPECT_EQ(GetCurrentDS(), b);
    ASSERT_TRUE(emu::MakeCurrentTask(a));
    EXPECT_EQ(GetCurrentDS(), privateHeap);
    // An unknown instance is refused, and the current task stays as it was.
    EXPECT_FALSE(emu::MakeCurrentTask(0x1234));
    EXPECT_EQ(emu::CurrentInstance(), a);

    const auto tasks = emu::Tasks();
    ASSERT_EQ(tasks.size(), 2u);
    for (const auto& t : tasks) {
        EXPECT_EQ(t.module, "Tarvel");
        EXPECT_EQ(t.ds, t.instance == a ? privateHeap : b);
    }

    // What the loader passes as hPrevInstance.
    EXPECT_EQ(emu::FindOtherInstance("TARVEL", a), b);
    EXPECT_EQ(emu::FindOtherInstance("tarvel", b), a);
    EXPECT_EQ(emu::FindOtherInstance("OTHER", 0), 0);
    emu::DestroyInstance(b);
    EXPECT_EQ(emu::FindOtherInstance("TARVEL", a), 0);

    // With one copy already running, a module limited to a single instance is refused, and a stays
    // current.
    module.multipleInstances = false;
    EXPECT_EQ(emu::CreateInstance(module), 0);
    EXPECT_EQ(emu::CurrentInstance(), a);
}

void Nothing() {}

TEST_F(Instances, EndingATaskFreesWhatItOwnsAndNothingElse)
{
    const HGLOBAL system = GlobalAlloc(GHND, 100);  // no task runs: the system's
    const HINSTANCE keep = emu::CreateInstance({});
    const HGLOBAL kept = GlobalAlloc(GHND, 100);
    const HINSTANCE gone = emu::CreateInstance({});
    // Saved now, because GetCurrentTask returns 0 once this task has ended.
    const HTASK goneTask = GetCurrentTask();
    for (int i = 0; i < 5; ++i) {
        // The handles are dropped on purpose: ending the task has to find and free these blocks by
        // their owner.
        GlobalAlloc(GHND, 1000);
    }
    const FARPROC proc = MakeProcInstance(&Nothing, gone);
    const FARPROC kept_proc = MakeProcInstance(&Nothing, keep);

    emu::DestroyInstance(gone);
    EXPECT_EQ(GetCurrentTask(), 0);
    EXPECT_EQ(emu::CurrentInstance(), 0);
    for (const auto& s : emu::GlobalSegments()) {
        EXPECT_NE(s.owner, goneTask);
        EXPECT_NE(s.selector, gone);
    }
    EXPECT_EQ(emu::GlobalSegments().size(), baseline + 5);  // system + keep's TDB, DS, block + thunks
    EXPECT_NE(GlobalSize(system), 0u);
    EXPECT_NE(GlobalSize(kept), 0u);
    // The pointer made for the ended instance faults, while the one made for keep still works, so
    // the end of one task must not disturb the entries of another.
    EXPECT_THROW(CallProcInstance<void>(proc), emu::GeneralProtectionFault);
    EXPECT_NO_THROW(CallProcInstance<void>(kept_proc));
    emu::DestroyInstance(gone);  // again: nothing
    emu::DestroyInstance(0x1234);
}

TEST_F(Instances, CreationFailsCleanly)
{
    // A null inject means that no call is made to fail, and a limit of 0 keeps the default heap
    // limit.
    struct Case {
        const char* what;
        emu::ModuleDefinition module;
        const char* inject;
        DWORD limit;
    };
    emu::ModuleDefinition tooBig;
    // 0xF000 and 0x2000 add up to 0x11000, already past the 0x10000 bytes of one segment before
    // any data is counted.
    tooBig.stackSize = 0xF000;
    tooBig.heapSize = 0x2000;
    const Case cases[] = {
        {"more than 64 KB", tooBig, nullptr, 0},
        {"LocalInit fails", {}, "LocalInit", 0},
        {"global heap full", {}, nullptr, 4096 + 0x200 + 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        emu::SystemOptions options;
        if (c.limit != 0) {
            options.globalHeapLimit = c.limit;
        }
        // Each case boots afresh, so the count taken next is that of a machine with no instances.
        emu::Boot(options);
        const size_t before = emu::GlobalSegments().size();
        if (c.inject != nullptr) {
            // Armed after the boot, so the call that fails is the one made inside CreateInstance.
            emu::FailNthCall(c.inject, 1);
        }
        EXPECT_EQ(emu::CreateInstance(c.module), 0);
        // Whatever was allocated before the failing step must have been released again.
        EXPECT_EQ(emu::GlobalSegments().size(), before);
        EXPECT_EQ(emu::CurrentInstance(), 0);
        EXPECT_EQ(GetCurrentTask(), 0);
    }

    // Boots with default options again, as the last case ran under a tight heap limit.
    emu::Boot();
    emu::ModuleDefinition noHeap;
    noHeap.heapSize = 0;
    const HINSTANCE inst = emu::CreateInstance(noHeap);
    ASSERT_NE(inst, 0);
    // The temporary list lives until the end of this full expression, so the pointer may be used
    // here but must not be kept.
    EXPECT_FALSE(Segment(emu::GlobalSegments(), inst)->holdsLocalHeap);
    EXPECT_EQ(emu::InstanceLayoutOf(inst).heapStart, 0);
}

// ---- The task boundary -------------------------------------------------------------------------

TEST_F(Instances, RunAsTaskRunsTheBodyAsTheTaskAndRestoresTheCaller)
{
    const HINSTANCE caller = emu::CreateInstance({});
    const HINSTANCE inst = emu::CreateInstance({});
    // Creating inst made it current. Switching back first makes the check after RunAsTask
    // meaningful, since caller and inst then differ.
    emu::MakeCurrentTask(caller);
    HINSTANCE seen = 0;
    EXPECT_EQ(emu::RunAsTask(inst,
                             [&] {
                                 seen = emu::CurrentInstance();
                                 return 7;
                             }),
              7);
    EXPECT_EQ(seen, inst);
    EXPECT_EQ(emu::CurrentInstance(), caller);
    EXPECT_NE(GlobalSize(inst), 0u);  // the task lives on

    bool ran = false;
    // The comma expression sets ran and returns 0. An instance that does not exist gives the exit
    // code of a faulted task, and the body is never entered.
    EXPECT_EQ(emu::RunAsTask(0x1234, [&] { return ran = true, 0; }), emu::kFaultedTaskExitCode);
    EXPECT_FALSE(ran);
}

TEST_F(Instances, AFaultEndsTheTaskReportsItAndLeavesOthersRunning)
{
    const HINSTANCE outer = emu::CreateInstance({});
    const HINSTANCE inner = emu::CreateInstance({});
    const HTASK innerTask = GetCurrentTask();
    std::vector<emu::FaultRecord> reported;
    // The reporter captures locals by reference, so it must be replaced before they go out of
    // scope; the call with nullptr further down does that.
    emu::SetFaultReporter([&](const emu::FaultRecord& f) {
        EXPECT_EQ(emu::CurrentInstance(), inner);  // shown while the task still exists
        reported.push_back(f);
    });
    const int result = emu::RunAsTask(outer, [&] {
        const int code = emu::RunAsTask(inner, [&] {
            GlobalAlloc(GHND, 100);
            emu::MakeCurrentTask(outer);               // whatever the body does, the fault is inner's
            return FarReadWord(MAKELP(0x1E47, 0x20));  // nothing there
        });
        // Reached only because the fault stopped at the inner RunAsTask, which also put outer back
        // as the current task.
        EXPECT_EQ(emu::CurrentInstance(), outer);
        return code;
    });
    // The code travels out as outer's ordinary return value. That outer did not fault itself is
    // shown by the single report and by its data segment still existing.
    EXPECT_EQ(result, emu::kFaultedTaskExitCode);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].task, innerTask);
    EXPECT_EQ(reported[0].selector, 0x1E47);
    EXPECT_EQ(reported[0].offset, 0x20u);
    EXPECT_EQ(emu::Faults().size(), 1u);
    for (const auto& s : emu::GlobalSegments()) {
        EXPECT_NE(s.owner, innerTask);
    }
    EXPECT_NE(GlobalSize(outer), 0u);

    // The default reporter writes one line to standard error.
    emu::SetFaultReporter(nullptr);
    testing::internal::CaptureStderr();
    // Reads through a null far pointer, which faults and ends outer as well.
    EXPECT_EQ(emu::RunAsTask(outer, [] { return static_cast<int>(FarReadWord(0)); }), emu::kFaultedTaskExitCode);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(line.find("general protection fault"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

}  // namespace
