// Procedure instances: far code pointers that run a procedure with the instance's DS current.
#include <gtest/gtest.h>

#include <random>

#include "platform/win16.h"
#include "support/booted_machine.h"

namespace {

class ProcInstances : public testsupport::BootedMachine {
protected:
    ProcInstances() : BootedMachine(testsupport::BareMachine()) {}

    void SetUp() override
    {
        BootedMachine::SetUp();
        // Any data segment serves as the instance; the caller runs on another one.
        instance = SELECTOROF(GlobalLock(GlobalAlloc(GHND, 256)));
        caller = SELECTOROF(GlobalLock(GlobalAlloc(GHND, 256)));
        SetCurrentDS(caller);
    }
    WORD caller = 0;
};

WORD g_seenDS = 0;

LONG RecordDS(WORD a, LONG b)
{
    g_seenDS = GetCurrentDS();
    return a + b;
}

void FaultInside() { FarReadWord(MAKELP(0, 0)); }

WORD Nested(FARPROC inner)
{
    const WORD before = GetCurrentDS();
    CallProcInstance<LONG>(inner, WORD(1), LONG(2));
    return before == GetCurrentDS() ? before : 0;
}

TEST_F(ProcInstances, CallRunsWithTheInstanceDSAndRestoresTheCallers)
{
    const FARPROC proc = MakeProcInstance(&RecordDS, instance);
    ASSERT_NE(proc, 0u);
    // A real-looking far code pointer into a thunk segment.
    bool inThunks = false;
    for (const auto& s : emu::GlobalSegments()) {
        inThunks |= s.selector == SELECTOROF(proc) && s.kind == emu::GlobalKind::Thunks;
    }
    EXPECT_TRUE(inThunks);

    EXPECT_EQ((CallProcInstance<LONG>(proc, WORD(40), LONG(2))), 42);
    EXPECT_EQ(g_seenDS, instance);
    EXPECT_EQ(GetCurrentDS(), caller);

    // Restored when the call unwinds by a fault, too.
    const FARPROC faulting = MakeProcInstance(&FaultInside, instance);
    EXPECT_THROW(CallProcInstance<void>(faulting), emu::GeneralProtectionFault);
    EXPECT_EQ(GetCurrentDS(), caller);

    // And across nested calls.
    const WORD other = SELECTOROF(GlobalLock(GlobalAlloc(GHND, 16)));
    const FARPROC outer = MakeProcInstance(&Nested, other);
    EXPECT_EQ((CallProcInstance<WORD>(outer, proc)), other);
    EXPECT_EQ(GetCurrentDS(), caller);
}

TEST_F(ProcInstances, BadAddressesFaultAndChangeNoDS)
{
    const FARPROC proc = MakeProcInstance(&RecordDS, instance);
    const FARPROC freed = MakeProcInstance(&RecordDS, instance);
    FreeProcInstance(freed);
    FreeProcInstance(freed);  // twice: nothing happens
    const WORD goneSegment = SELECTOROF(GlobalLock(GlobalAlloc(GHND, 16)));
    const FARPROC orphan = MakeProcInstance(&RecordDS, goneSegment);
    ASSERT_EQ(GlobalFree(goneSegment), 0);

    struct Case {
        const char* what;
        FARPROC address;
    };
    const Case cases[] = {
        {"freed", freed},
        {"null", 0},
        {"middle of a thunk", proc + 3},
        {"past the thunks", MAKELP(SELECTOROF(proc), 0xFFF8)},
        {"a data segment", MAKELP(instance, 0)},
        {"instance freed", orphan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t faults = emu::Faults().size();
        EXPECT_THROW((CallProcInstance<LONG>(c.address, WORD(1), LONG(1))), emu::GeneralProtectionFault);
        EXPECT_EQ(emu::Faults().size(), faults + 1);
        EXPECT_EQ(GetCurrentDS(), caller);
    }
    // The right address with the wrong signature.
    EXPECT_THROW(CallProcInstance<void>(proc), emu::GeneralProtectionFault);
    // Random addresses: a fault or a proper call, never anything else.
    std::mt19937 random(3);
    for (int i = 0; i < 2000; ++i) {
        const FARPROC address = random();
        if (address == proc) {
            continue;
        }
        EXPECT_THROW((CallProcInstance<LONG>(address, WORD(1), LONG(1))), emu::GeneralProtectionFault);
    }
    EXPECT_EQ(GetCurrentDS(), caller);
}

TEST_F(ProcInstances, MakeRefusesWhatIsNoInstanceAndFreedEntriesAreReusedLate)
{
    EXPECT_EQ(MakeProcInstance(&RecordDS, 0), 0u);
    EXPECT_EQ(MakeProcInstance(&RecordDS, 0x1234), 0u);
    EXPECT_EQ(MakeProcInstance(&RecordDS, WORD(instance - 1)), 0u);  // a handle, not a selector

    // Make and free as a dialog does, many times: the entries cycle and the freed address stays
    // dead for a long while.
    const FARPROC first = MakeProcInstance(&RecordDS, instance);
    FreeProcInstance(first);
    for (int i = 0; i < 500; ++i) {
        const FARPROC p = MakeProcInstance(&RecordDS, instance);
        ASSERT_NE(p, first);
        FreeProcInstance(p);
    }
    EXPECT_THROW((CallProcInstance<LONG>(first, WORD(1), LONG(1))), emu::GeneralProtectionFault);
    size_t thunkSegments = 0;
    for (const auto& s : emu::GlobalSegments()) {
        thunkSegments += s.kind == emu::GlobalKind::Thunks;
    }
    EXPECT_EQ(thunkSegments, 1u);

    // When every entry is live, another thunk segment is added.
    std::vector<FARPROC> live;
    for (int i = 0; i < 1500; ++i) {
        live.push_back(MakeProcInstance(&RecordDS, instance));
        ASSERT_NE(live.back(), 0u);
    }
    std::sort(live.begin(), live.end());
    EXPECT_EQ(std::unique(live.begin(), live.end()), live.end());
    EXPECT_EQ((CallProcInstance<LONG>(live.back(), WORD(2), LONG(3))), 5);
}

}  // namespace
