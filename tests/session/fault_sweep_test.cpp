// The fault-injection sweep: a session that uses every command of the program (full_session
// .script), run once with each call of each service that can be made to fail failing, counted
// from the machine's start. Whatever fails, the session ends (no fault, no endless loop), every
// local heap checks out at every look, no heap outlives its window, and nothing of the task is
// left once its instance has ended.
//
// The normal run tries a slice: the first calls of each service and a few spread over the
// rest. FAULT_SWEEP=full (scripts/sweep) tries every call of the session, sampled evenly past
// the first thousand where a service is called tens of thousands of times (the FarLocal Test).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/tarvel.h"
#include "platform/script/script.h"
#include "platform/win16.h"
#include "tests/session/session_checks.h"

namespace {

// Under the sanitizers a session takes seconds: the normal run's slice is thinner there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
// Small enough that the FarLocal Test meets the global heap's end after some thousands of blocks.
constexpr DWORD kGlobalHeapLimit = 512 * 1024;
// Idle rounds after which a session is taken not to end.
constexpr int kMaxRounds = 20000;

struct SessionResult {
    std::map<std::string, long> calls;  // of each service, from the start
    size_t stepsSkipped = 0;            // commands that could not be carried out
    int exitCode = 0;
    std::vector<std::string> problems;
};

std::vector<emu::script::Command> FullSession()
{
    emu::script::ParseError error;
    auto script = emu::script::LoadScript(FULL_SESSION_SCRIPT, error);
    if (!script) {
        ADD_FAILURE() << error.Message();
        return {};
    }
    return script->commands;
}

// The session, one runner for each command, so that a command that cannot be carried out is
// skipped and the session goes on; at the end the program is closed as a script's end does.
SessionResult RunSession(const std::vector<emu::script::Command>& commands, const std::string& failing, long nth)
{
    SessionResult result;
    emu::SystemOptions options;
    options.globalHeapLimit = kGlobalHeapLimit;
    emu::Boot(options);
    emu::SetDebugSink([](const std::string&) {});
    emu::StartHeadlessScreen(640, 480);
    if (!failing.empty()) {
        emu::FailNthCall(failing, static_cast<int>(nth));
    }
    HINSTANCE instance = emu::CreateInstance(emu::ProgramModuleDefinition());
    if (instance != 0) {
        emu::AttachResources(instance, emu::ProgramResources());
        HTASK task = emu::CurrentTask();
        std::vector<std::unique_ptr<emu::script::Runner>> steps;
        for (const emu::script::Command& c : commands) {
            steps.push_back(std::make_unique<emu::script::Runner>(emu::script::Script{"full_session", {c}},
                                                                  [](const std::string&) {}));
        }
        emu::script::Runner closer(emu::script::Script{"full_session", {}}, [](const std::string&) {});
        size_t at = 0;
        int rounds = 0;
        Findings findings;
        // A heap whose GlobalFree failed stays, as the program means it to ("Cannot Free Heap").
        bool heapsMayStay = failing == "GlobalFree";
        emu::SetIdleHandler([&] {
            std::string when = "round " + std::to_string(++rounds);
            if (!heapsMayStay) {
                CheckWindowHeaps(findings, when);
            }
            if (rounds % 4 == 0) {
                CheckHeaps(findings, when);
            }
            if (rounds > kMaxRounds) {
                findings.problems.push_back("the session does not end");
                return false;
            }
            while (at < steps.size() &&
                   (steps[at]->outcome() != emu::script::Outcome::Running || steps[at]->ranToEnd())) {
                if (!steps[at]->failure().empty()) {
                    ++result.stepsSkipped;
                }
                ++at;
            }
            if (at < steps.size()) {
                steps[at]->Idle();
                return true;
            }
            return closer.Idle();
        });
        result.exitCode = emu::RunAsTask(instance, [&] { return WinMain(instance, 0, 0, SW_SHOWNORMAL); });
        emu::SetIdleHandler(nullptr);
        // Commands the program did not live to see count as skipped.
        result.stepsSkipped += steps.size() - std::min(at + 1, steps.size());
        CheckHeaps(findings, "after the session");
        if (!heapsMayStay) {
            CheckWindowHeaps(findings, "after the session");
        }
        result.problems = findings.problems;
        emu::DetachResources(instance);
        emu::DestroyInstance(instance);
        for (const emu::GlobalSegmentInfo& info : emu::GlobalSegments()) {
            if (info.owner == task) {
                result.problems.push_back("segment " + std::to_string(info.selector) + " of the ended task is left");
            }
        }
    }
    for (const emu::FaultRecord& fault : emu::Faults()) {
        result.problems.push_back("fault: " + fault.what);
    }
    if (result.exitCode == emu::kFaultedTaskExitCode) {
        result.problems.push_back("the task faulted");
    }
    for (const std::string& service : emu::script::FailableServices()) {
        result.calls[service] = emu::CallsOfService(service);
    }
    emu::Shutdown();
    return result;
}

// Which calls of a service with `calls` calls in the session to make fail.
std::vector<long> CallsToFail(long calls, bool full)
{
    std::set<long> chosen;
    long first = full ? 1000 : kSanitized ? 2 : 3;
    long spread = full ? 1000 : kSanitized ? 2 : 5;
    for (long n = 1; n <= std::min(calls, first); ++n) {
        chosen.insert(n);
    }
    for (long k = 1; k <= spread && calls > first; ++k) {
        chosen.insert(first + (calls - first) * k / spread);
    }
    return {chosen.begin(), chosen.end()};
}

const SessionResult& Reference()
{
    static const SessionResult reference = RunSession(FullSession(), "", 0);
    return reference;
}

TEST(FaultSweep, TheFullSessionRunsThroughWithoutFailures)
{
    const SessionResult& reference = Reference();
    EXPECT_TRUE(reference.problems.empty()) << reference.problems.front();
    EXPECT_EQ(reference.stepsSkipped, 0u) << "the full session no longer fits the program";
    EXPECT_EQ(reference.exitCode, 0) << "the session ends with Exit";
    // The FarLocal Test makes its thousands of allocations.
    EXPECT_GT(reference.calls.at("LocalAlloc"), 10000);
    std::string counts;
    for (const std::string& service : emu::script::FailableServices()) {
        EXPECT_GT(reference.calls.at(service), 0) << service << " is never called";
        counts += " " + service + " " + std::to_string(reference.calls.at(service));
    }
    std::printf("calls in the full session:%s\n", counts.c_str());
}

class FaultSweep : public ::testing::TestWithParam<std::string> {};

TEST_P(FaultSweep, EveryFailureEndsTheSessionWhole)
{
    const std::string& service = GetParam();
    const char* mode = std::getenv("FAULT_SWEEP");
    bool full = mode != nullptr && std::string(mode) == "full";
    std::vector<emu::script::Command> commands = FullSession();
    long calls = Reference().calls.at(service);
    for (long nth : CallsToFail(calls, full)) {
        SessionResult result = RunSession(commands, service, nth);
        EXPECT_TRUE(result.problems.empty())
            << service << " call " << nth << " of " << calls << " failing: " << result.problems.front();
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Services, FaultSweep, ::testing::ValuesIn(emu::script::FailableServices()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
