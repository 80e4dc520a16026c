// Boot, the DS register, fault injection, the debug terminal and the monochrome display memory.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/win16.h"
#include "support/booted_machine.h"

namespace {

// Drives the emulated machine through its Win16 calls and emu:: controls and checks what a program
// would see. Tests on this fixture get a machine from BootedMachine, set up with BareMachine();
// the death test and the fault test boot their own. Segments, recorded faults, injected failures,
// hooks and the debug sink are state of the machine, so a test changes them, acts, and then looks
// at return values or emu:: queries. A second emu::Boot() inside a test replaces that state, which
// two tests use to show that nothing leaks from one machine to the next.
class System : public testsupport::BootedMachine {
protected:
    System() : BootedMachine(testsupport::BareMachine()) {}
};

// Dirties the machine in several ways (a block, DS, a pending failure, a recorded fault, a sink),
// then expects Boot() to have undone each of them.
TEST_F(System, BootStartsFromACleanMachine)
{
    // Baseline taken before the allocation below. A booted machine already has segments, the
    // display memory among them, so the later check compares counts instead of expecting none.
    const auto clean = emu::GlobalSegments();
    GlobalAlloc(GHND, 100);
    SetCurrentDS(0x1234);
    // Armed after the allocation above so that it is still pending when Boot() runs.
    emu::FailNthCall("GlobalAlloc", 1);
    EXPECT_THROW(FarReadWord(0), emu::GeneralProtectionFault);
    std::vector<std::string> lines;
    emu::SetDebugSink([&](const std::string& s) { lines.push_back(s); });

    emu::Boot();
    EXPECT_TRUE(emu::IsBooted());
    EXPECT_EQ(emu::GlobalSegments().size(), clean.size());
    EXPECT_EQ(GetCurrentDS(), 0);
    EXPECT_TRUE(emu::Faults().empty());
    EXPECT_NE(GlobalAlloc(GHND, 16), 0);  // the injected failure is gone
    // Captured output shows that text goes to stdout again after a boot; the empty `lines` shows
    // that the earlier sink was dropped.
    testing::internal::CaptureStdout();
    OutputDebugString("to stdout\r\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\r\n");
    EXPECT_TRUE(lines.empty());

    // Without a machine the calls still return: the display selector is 0 and GlobalAlloc gives 0
    // instead of faulting.
    emu::Shutdown();
    EXPECT_FALSE(emu::IsBooted());
    EXPECT_EQ(__B000H, 0);
    EXPECT_EQ(GlobalAlloc(GHND, 16), 0);
    EXPECT_TRUE(emu::GlobalSegments().empty());
}

TEST_F(System, DSRegisterBelongsToTheThreadWhenNoTaskRuns)
{
    EXPECT_EQ(GetCurrentTask(), 0);
    SetCurrentDS(0x2B47);
    EXPECT_EQ(GetCurrentDS(), 0x2B47);
    // Starts at 1 so that the 0 expected below can come only from the other thread's own DS.
    WORD seen = 1;
    std::thread other([&] { seen = GetCurrentDS(); });
    other.join();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(GetCurrentDS(), 0x2B47);
}

#ifndef NDEBUG
// Debug and sanitizer builds check that only the thread holding the processor enters the platform.
TEST(ProcessorHolderDeathTest, AThreadWithoutTheProcessorIsStoppedAsItEnters)
{
    // The threadsafe style runs the test binary anew for the child process instead of merely
    // forking, as suits a statement that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Boot() stands inside the statement because the child process executes it; the parent's state
    // is untouched. The booting thread holds the processor, so GlobalAlloc on the second thread
    // must end the process with this message.
    EXPECT_DEATH(
        {
            emu::Boot();
            std::thread other([] { GlobalAlloc(GHND, 16); });
            other.join();
        },
        "does not hold the processor");
}
#endif

// What a machine was told (task-end hooks, the debug tap, a fault reporter) goes with it.
TEST_F(System, HooksGoWithTheMachineTheyWereGivenTo)
{
    // The hooks capture these locals by reference. The second Boot() below drops the hooks before
    // the locals go out of scope.
    std::vector<HTASK> ended;
    std::string tapped;
    emu::AddTaskEndHook([&](HTASK task, HINSTANCE) { ended.push_back(task); });
    emu::SetDebugTap([&](const std::string& text) { tapped += text; });
    const HINSTANCE first = emu::CreateInstance(emu::ModuleDefinition{});
    ASSERT_NE(first, 0);
    // Read while the instance still exists, since destroying it ends the task whose handle the
    // hook should report.
    const HTASK firstTask = emu::CurrentTask();
    emu::DestroyInstance(first);
    // The captured text is discarded; capturing just keeps it out of the test's own output.
    testing::internal::CaptureStdout();
    OutputDebugString("seen\r\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ended, std::vector<HTASK>{firstTask});
    EXPECT_EQ(tapped, "seen\r\n");

    // The same steps on a new machine must leave `ended` and `tapped` as they were.
    emu::Boot();
    const HINSTANCE second = emu::CreateInstance(emu::ModuleDefinition{});
    ASSERT_NE(second, 0);
    emu::DestroyInstance(second);
    testing::internal::CaptureStdout();
    OutputDebugString("unseen\r\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_EQ(tapped, "seen\r\n");
}

TEST_F(System, InjectedFailuresHitTheNthCallOnly)
{
    // Allocated before anything is armed, so it does not use up a call number. The discardable
    // flag gives GlobalFlags a known value to compare later.
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 64);
    // Both numbers count from here and the second does not replace the first: the four calls below
    // give a handle, 0, 0 and a handle.
    emu::FailNthCall("GlobalAlloc", 2);
    emu::FailNthCall("GlobalAlloc", 3);
    EXPECT_NE(GlobalAlloc(GHND, 16), 0);
    EXPECT_EQ(GlobalAlloc(GHND, 16), 0);
    EXPECT_EQ(GlobalAlloc(GHND, 16), 0);
    EXPECT_NE(GlobalAlloc(GHND, 16), 0);

    // Each service fails with its own failure result and changes nothing.
    emu::FailNthCall("GlobalLock", 1);
    EXPECT_EQ(GlobalLock(h), 0u);
    // The low byte of GlobalFlags is the lock count, so equality with the bare flag also shows
    // that the failed lock was not counted.
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE);
    emu::FailNthCall("GlobalReAlloc", 1);
    EXPECT_EQ(GlobalReAlloc(h, 1000, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalSize(h), 64u);
    emu::FailNthCall("GlobalFree", 1);
    // GlobalFree reports failure by returning the handle and success by returning 0.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalSize(h), 64u);

    emu::FailNthCall("GlobalFree", 1);
    emu::FailNthCall("Nothing", 0);  // not a call number: ignored
    emu::ClearInjectedFailures();
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_FALSE(emu::ShouldFail("Nothing"));

    // Other components register their services just by asking.
    emu::FailNthCall("CreateWindow", 2);
    // Asking is itself the counted call: with 2 armed, the first question gives false, the second
    // true, the third false again.
    EXPECT_FALSE(emu::ShouldFail("CreateWindow"));
    EXPECT_TRUE(emu::ShouldFail("CreateWindow"));
    EXPECT_FALSE(emu::ShouldFail("CreateWindow"));
}

// A sink gets one call per OutputDebugString: an empty string arrives as an empty entry, a null
// pointer produces no entry.
TEST_F(System, DebugTextReachesTheSinkUnchanged)
{
    std::vector<std::string> lines;
    emu::SetDebugSink([&](const std::string& s) { lines.push_back(s); });
    OutputDebugString("HLISTTOP: 1E470010\r\n");
    OutputDebugString("");
    OutputDebugString(nullptr);
    OutputDebugString("no line end");
    EXPECT_EQ(lines, (std::vector<std::string>{"HLISTTOP: 1E470010\r\n", "", "no line end"}));

    const std::string path = testing::TempDir() + "kernel_debug.txt";
    std::remove(path.c_str());
    ASSERT_TRUE(emu::SetDebugSinkToFile(path));
    OutputDebugString("one\r\n");
    OutputDebugString("two\r\n");
    // A file that cannot be opened gives false and leaves the previous sink in place.
    EXPECT_FALSE(emu::SetDebugSinkToFile("/nonexistent/dir/file"));
    OutputDebugString("three\r\n");  // still the file
    emu::SetDebugSinkToStdout();
    // Read after the sink has left the file, and in binary so that the CR LF pairs are compared
    // byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "one\r\ntwo\r\nthree\r\n");
    std::remove(path.c_str());
}

TEST_F(System, DebugTextReachesAPseudoTerminalAndNeverBlocks)
{
    const std::string device = emu::OpenDebugPty();
    ASSERT_FALSE(device.empty());
    // O_NOCTTY keeps the device from becoming the controlling terminal of the test process.
    const int terminal = open(device.c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    OutputDebugString("line\r\n");
    std::string got;
    pollfd p{terminal, POLLIN, 0};
    // The text may arrive in pieces, so reading goes on until the 6 bytes of "line\r\n" are in. A
    // wait of five seconds without data ends the loop and lets the comparison fail instead of
    // hanging.
    while (got.size() < 6 && poll(&p, 1, 5000) == 1) {
        char buffer[64];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "line\r\n");
    close(terminal);

    // Nobody reads now: the text is dropped once the line is full, the caller goes on.
    const std::string block(4096, 'x');
    // 256 blocks of 4096 bytes make 1 MiB, far more than a terminal line buffers. A blocking write
    // would hang the test here.
    for (int i = 0; i < 256; ++i) {
        OutputDebugString(block.c_str());
    }
    emu::SetDebugSinkToStdout();
}

TEST_F(System, MonochromeDisplayMemory)
{
    ASSERT_NE(__B000H, 0);
    // Without this flag the checks in the loop would pass unnoticed if no segment had the
    // display's selector.
    bool found = false;
    for (const auto& s : emu::GlobalSegments()) {
        if (s.selector == __B000H) {
            found = true;
            EXPECT_EQ(s.kind, emu::GlobalKind::Display);
            EXPECT_EQ(s.size, 4096u);
            EXPECT_EQ(s.owner, 0);
        }
    }
    EXPECT_TRUE(found);
    // Row 24, column 79: the last cell shown.
    const WORD lastCell = (24 * emu::kMonoColumns + 79) * 2;
    // Words are stored low byte first, so MAKEWORD('Z', 0x70), or 0x705A, puts the character at
    // the even offset and the attribute right behind it.
    FarWriteWord(MAKELP(__B000H, lastCell), MAKEWORD('Z', 0x70));
    FarWriteWord(MAKELP(__B000H, 0), MAKEWORD('A', 0x07));
    const auto bytes = emu::MonoDisplayBytes();
    ASSERT_EQ(bytes.size(), size_t(emu::kMonoDisplayBytes));
    EXPECT_EQ(bytes[0], 'A');
    EXPECT_EQ(bytes[1], 0x07);
    EXPECT_EQ(bytes[lastCell], 'Z');
    EXPECT_EQ(bytes[lastCell + 1], 0x70);
    // The segment's last offset is 4095, so a word starting there needs one byte too many and
    // faults.
    EXPECT_THROW(FarWriteWord(MAKELP(__B000H, 4095), 0), emu::GeneralProtectionFault);
    emu::Shutdown();
    // After a shutdown the snapshot keeps its full length and reads as zeros; it is not empty.
    EXPECT_EQ(emu::MonoDisplayBytes(), std::vector<BYTE>(emu::kMonoDisplayBytes, 0));
}

TEST(Faults, AreRecordedWithTheirPlace)
{
    emu::Boot();
    const WORD sel = SELECTOROF(GlobalLock(GlobalAlloc(GMEM_FIXED, 32)));
    // A double word at offset 30 covers bytes 30 to 33, but the block ends at 31. The fault
    // records the offset where the access started.
    EXPECT_THROW(FarReadDword(MAKELP(sel, 30)), emu::GeneralProtectionFault);
    // The selector serves as the handle of this fixed block. Once freed, even offset 0 faults,
    // with a reason that names the selector.
    GlobalFree(sel);
    EXPECT_THROW(FarReadWord(MAKELP(sel, 0)), emu::GeneralProtectionFault);
    ASSERT_EQ(emu::Faults().size(), 2u);
    EXPECT_EQ(emu::Faults()[0].selector, sel);
    EXPECT_EQ(emu::Faults()[0].offset, 30u);
    EXPECT_EQ(emu::Faults()[1].what, "invalid or freed selector");
    emu::Shutdown();
}

}  // namespace
