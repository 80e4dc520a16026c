// A scripted session end to end: Tarvel, headless, carries out 1000 heap actions given through
// its menus and dialogs as a person would (allocate, lock, unlock, discard, reallocate,
// compact, repaint by tiling, free), each command waiting for the system to settle. Reports
// the time per action.
#include <benchmark/benchmark.h>

#include <string>

#include "app/tarvel.h"
#include "platform/script/script.h"

namespace {

constexpr int kActionsPerCycle = 8;
constexpr int kCycles = 125;
constexpr int kActions = kActionsPerCycle * kCycles;

const char* const kCycle =
    "menu Action > Allocate...\ntype 64\nbutton LMEM_DISCARDABLE\nbutton OK\n"
    "menu Action > Lock...\ntype 46\nbutton OK\n"
    "menu Action > Unlock...\ntype 46\nbutton OK\n"
    "menu Action > Discard...\ntype 46\nbutton OK\n"
    "menu Action > ReAlloc...\ntype 46\nbutton OK\n"
    "menu Action > Compact\ntype 1\nbutton OK\n"
    "key f5\n"
    "menu Action > Free...\ntype 46\nbutton OK\n";

std::string SessionScript()
{
    std::string text = "menu Heap > New Heap\nbutton OK\n";
    for (int i = 0; i < kCycles; ++i) {
        text += kCycle;
    }
    // Every cycle gives back what it took: the table tracks nothing at the end.
    text += "expect Size: 04096  Used: 00152  Free: 03944\n";
    return text;
}

// Runs the script as a session of Tarvel, headless, once for each iteration, and reports the
// time per action; a session that does not run to its end is an error.
void RunSessions(benchmark::State& state, const std::string& text, int actions)
{
    emu::script::ParseError error;
    std::optional<emu::script::Script> script = emu::script::ParseScript("session", text, error);
    if (!script) {
        state.SkipWithError(error.Message().c_str());
        return;
    }
    for (auto _ : state) {
        emu::Boot();
        emu::SetDebugSink([](const std::string&) {});
        emu::StartHeadlessScreen(640, 480);
        HINSTANCE instance = emu::CreateInstance(emu::ProgramModuleDefinition());
        emu::AttachResources(instance, emu::ProgramResources());
        emu::script::Runner runner(*script, [](const std::string&) {});
        emu::SetIdleHandler([&] { return runner.Idle(); });
        int code = emu::RunAsTask(instance, [&] { return WinMain(instance, 0, 0, SW_SHOWNORMAL); });
        emu::SetIdleHandler(nullptr);
        emu::DetachResources(instance);
        emu::Shutdown();
        if (runner.outcome() != emu::script::Outcome::Finished || !runner.ranToEnd() || code != 0) {
            state.SkipWithError(("the session did not run to its end: " + runner.failure()).c_str());
            return;
        }
    }
    state.counters["actions"] = actions;
    state.counters["time_per_action"] =
        benchmark::Counter(actions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScriptedSession(benchmark::State& state) { RunSessions(state, SessionScript(), kActions); }
BENCHMARK(BM_ScriptedSession)->Unit(benchmark::kMillisecond)->Iterations(3);

// The Allocate action alone, through its dialog: in each of 20 heap windows 24 blocks one after
// another (the table holds 25 records, one of them the arena table's own), then the window
// closes. Reports the time per action, the session's start-up and shutdown included.
void BM_AllocateAction(benchmark::State& state)
{
    constexpr int kRounds = 20;
    constexpr int kBlocks = 24;
    std::string text;
    for (int round = 0; round < kRounds; ++round) {
        text += "menu Heap > New Heap\nbutton OK\n";
        for (int i = 0; i < kBlocks; ++i) text += "menu Action > Allocate...\ntype 64\nbutton OK\n";
        text += "key ctrl+f4\n";
    }
    RunSessions(state, text, kRounds * kBlocks);
}
BENCHMARK(BM_AllocateAction)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
