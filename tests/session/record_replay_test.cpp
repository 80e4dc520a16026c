// A recorded session replays to the same state: random sessions of Tarvel (the random input of
// random_input.h, keys typed into the dialogs as a person types them, services failing now and
// then) are recorded as they run; the recording, run as a script on a fresh machine, must give
// the same state dump (windows, menus, painted text, dialogs, heaps, debug lines) at the same
// point, and every line of it must replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/tarvel.h"
#include "platform/display/input.h"
#include "platform/script/recorder.h"
#include "platform/script/script.h"
#include "platform/script/targets.h"
#include "platform/startup/launch.h"
#include "platform/user/messages/session_observer.h"
#include "tests/session/random_input.h"

namespace {

constexpr int kSessions = random_input::kSanitized ? 8 : 24;
constexpr int kMovesPerSession = 120;
constexpr DWORD kPauseMs = 600;

// The debug terminal's lines, for the dump.
struct DebugLines {
    std::vector<std::string> lines;
    std::string partial;
    void Add(const std::string& text)
    {
        for (char c : text) {
            if (c == '\n') {
                lines.push_back(partial);
                partial.clear();
            } else if (c != '\r') {
                partial.push_back(c);
            }
        }
    }
};

// A machine with Tarvel's instances on a headless screen, started as the program's start-up
// starts them (the first on this thread, the others on threads of their own).
struct Machine {
    int instances = 1;
    DebugLines debug;
    explicit Machine(int count) : instances(count)
    {
        emu::SystemOptions options;
        options.globalHeapLimit = 160 * 1024;
        emu::Boot(options);
        emu::SetDebugSink([this](const std::string& text) { debug.Add(text); });
        emu::StartHeadlessScreen(random_input::kScreenWidth, random_input::kScreenHeight);
    }
    ~Machine()
    {
        emu::SetIdleHandler(nullptr);
        emu::Shutdown();
    }
    void Run()
    {
        const emu::startup::ProgramInstance first = emu::startup::CreateProgramInstance("");
        ASSERT_NE(first.instance, 0);
        for (int n = 1; n < instances; ++n) {
            emu::startup::StartProgramInstance("", WinMain);
        }
        emu::startup::RunProgramInstance(first, WinMain);
        emu::RunUntilTaskThreadsEnd();
    }
    // Every instance still has its frame (random input reads the first one's globals).
    bool AllRunning() const { return static_cast<int>(emu::script::MainWindows().size()) == instances; }
};

// Digits as a person types them: a key for each.
void TypeByKeys(std::mt19937& random)
{
    for (const char* c = random_input::kNumbers[random() % std::size(random_input::kNumbers)]; *c != 0; ++c) {
        if (*c >= '0' && *c <= '9') {
            emu::InjectKeyStroke(static_cast<WORD>(*c));
        }
    }
}

struct Recorded {
    std::string script;
    std::string state;  // the dump when the moves were spent, or when the program had ended
};

// A move a test gives in place of the random ones.
using Move = std::function<void()>;

Recorded RecordSession(std::mt19937& random, bool withFailures, int instances, const std::vector<Move>* given = nullptr)
{
    const int moves = given != nullptr ? static_cast<int>(given->size()) : kMovesPerSession;
    Machine machine(instances);
    Recorded out;
    emu::script::Recorder recorder([&out](const std::string& text) { out.script += text; },
                                   [&out](size_t count) {
                                       out.script.erase(out.script.size() - std::min(count, out.script.size()));
                                       return true;
                                   });
    emu::user::SetSessionObserver(&recorder);
    emu::script::Runner closer(emu::script::Script{"closer", {}}, [](const std::string&) {});
    int made = 0;
    bool dumped = false;
    emu::SetIdleHandler([&] {
        if (made < moves && machine.AllRunning()) {
            ++made;
            // A person's moves come further apart than a double click (the double clicks of the
            // random input are made within one move).
            emu::display::AdvanceVirtualClock(kPauseMs);
            if (withFailures && random() % 25 == 0) {
                const char* service = random_input::kFailing[random() % std::size(random_input::kFailing)];
                int nth = 1 + static_cast<int>(random() % 2);
                emu::FailNthCall(service, nth);
                recorder.NoteFail(service, nth);
            }
            if (given != nullptr) {
                (*given)[static_cast<size_t>(made - 1)]();
            } else if (random() % 8 == 0) {
                TypeByKeys(random);
            } else {
                random_input::RandomInput(random);
            }
            return true;
        }
        if (!dumped) {
            out.state = emu::script::DumpState(machine.debug.lines);
            recorder.Finish("the moves are spent");
            dumped = true;
        }
        return closer.Idle();
    });
    machine.Run();
    if (!dumped) {
        out.state = emu::script::DumpState(machine.debug.lines);
        recorder.Finish("the program ended");
    }
    emu::user::SetSessionObserver(nullptr);
    return out;
}

std::string Replay(const std::string& recording, int instances, std::string& failure)
{
    Machine machine(instances);
    emu::script::ParseError error;
    std::optional<emu::script::Script> script = emu::script::ParseScript("recording", recording, error);
    if (!script) {
        failure = error.Message();
        return "";
    }
    emu::script::Runner runner(std::move(*script), [](const std::string&) {});
    std::string state;
    bool dumped = false;
    emu::SetIdleHandler([&] {
        if (runner.ranToEnd() && !dumped) {
            state = emu::script::DumpState(machine.debug.lines);
            dumped = true;
        }
        return runner.Idle();
    });
    machine.Run();
    if (!dumped) {
        state = emu::script::DumpState(machine.debug.lines);
    }
    failure = runner.failure();
    return state;
}

// Records the moves given and replays the recording: the same state, every line replayed.
void RecordAndReplayMoves(const std::vector<Move>& moves)
{
    std::mt19937 unused;
    Recorded recorded = RecordSession(unused, false, 1, &moves);
    std::string failure;
    std::string replayed = Replay(recorded.script, 1, failure);
    ASSERT_EQ(failure, "") << "the recording:\n" << recorded.script;
    ASSERT_EQ(replayed, recorded.state) << "the recording:\n" << recorded.script;
}

void RecordAndReplay(bool withFailures, int instances, unsigned seed)
{
    // RECORD_REPLAY_SEED=n tries another sequence.
    const char* given = std::getenv("RECORD_REPLAY_SEED");
    std::mt19937 random(given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : seed);
    for (int session = 1; session <= kSessions; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        Recorded recorded = RecordSession(random, withFailures, instances);
        ASSERT_NE(recorded.script.find("\n# the "), std::string::npos) << recorded.script;
        std::string failure;
        std::string replayed = Replay(recorded.script, instances, failure);
        ASSERT_EQ(failure, "") << "the recording:\n" << recorded.script;
        ASSERT_EQ(replayed, recorded.state) << "the recording:\n" << recorded.script;
    }
}

TEST(RecordReplay, RandomSessionsReplayToTheSameState) { RecordAndReplay(false, 1, 0x5EC0Du); }

TEST(RecordReplay, RandomSessionsWithFailuresReplayToTheSameState) { RecordAndReplay(true, 1, 0xFA11Du); }

// A sequence that once diverged: a press on the empty part of the frame's bar and, soon after, one on
// its system menu box, in one menu loop.
TEST(RecordReplay, FailuresWithPressesOnTheBarAndTheSystemMenuBoxReplayToTheSameState)
{
    RecordAndReplay(true, 1, 83u);
}

// A sequence that once diverged: a system menu opened by its key while a failure waited, whose
// popup took the failure, so that the menu never showed (234).
TEST(RecordReplay, FailuresTakenByAMenuThatNeverShowedReplayToTheSameState) { RecordAndReplay(true, 1, 234u); }

// A sequence that once diverged: a menu opened by a click, then the mouse moved on over the bar to
// another entry (whose popup it opened) before the next press (2234).
TEST(RecordReplay, AMoveOverTheBarAfterTheClickThatOpenedAMenuReplaysToTheSameState)
{
    RecordAndReplay(false, 1, 2234u);
}

// A point on the caption of the program's frame (a double click there maximises it).
POINT OnTheCaption()
{
    RECT r;
    GetWindowRect(emu::script::MainWindows().front(), &r);
    return {static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>(r.top + 8)};
}

void Alt(bool down) { emu::InjectKey(VK_MENU, down, false, false, down); }

void ClickOnTheCaption()
{
    const POINT p = OnTheCaption();
    random_input::ClickAt(p.x, p.y);
}

// Clicks made with Alt held down: the Alt that goes down between two clicks keeps them from
// making a double click, one held over both does not, and a click between Alt's press and its
// release keeps the release from putting the menu bar in keyboard mode.
TEST(RecordReplay, ClicksWithAltHeldReplayToTheSameState)
{
    const std::vector<std::vector<Move>> sessions = {
        {[] {
            Alt(true);
            ClickOnTheCaption();
            Alt(false);
        }},
        {[] {
            ClickOnTheCaption();
            Alt(true);
            ClickOnTheCaption();
            Alt(false);
        }},
        {[] {
            Alt(true);
            ClickOnTheCaption();
            ClickOnTheCaption();
            Alt(false);
        }},
        {[] {
             Alt(true);
             ClickOnTheCaption();
         },
         [] {
             ClickOnTheCaption();
             Alt(false);
         }},
    };
    for (size_t n = 0; n < sessions.size(); ++n) {
        SCOPED_TRACE("session " + std::to_string(n + 1));
        RecordAndReplayMoves(sessions[n]);
    }
}

// Two instances side by side (the second one started last, on top): the input reaches both.
TEST(RecordReplay, RandomSessionsOfTwoInstancesReplayToTheSameState) { RecordAndReplay(false, 2, 0x2A5C5u); }

// Sequences that once diverged: a menu loop of one instance during which the other one's dialog
// went (132), quick presses at two points of a system menu box (117), a press on the empty part
// of a maximised frame's bar and, in the same menu loop, one on its system menu box (396).
TEST(RecordReplay, TwoInstancesWithInputBeyondAMenuLoopReplayToTheSameState) { RecordAndReplay(false, 2, 132u); }

TEST(RecordReplay, TwoInstancesWithPressesInOneSystemMenuBoxReplayToTheSameState) { RecordAndReplay(false, 2, 117u); }

TEST(RecordReplay, TwoInstancesWithPressesOnTheBarAndTheSystemMenuBoxReplayToTheSameState)
{
    RecordAndReplay(false, 2, 396u);
}

// A sequence that once diverged: a drag that opened a menu on the bar of the instance behind and
// went on to another entry of the bar, whose popup was open when it ended (7550).
TEST(RecordReplay, TwoInstancesWithADragAlongAMenuBarReplayToTheSameState) { RecordAndReplay(false, 2, 7550u); }

}  // namespace
