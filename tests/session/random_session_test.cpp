// Tarvel under random input: keys, typed digits, clicks, double clicks and drags anywhere on
// the frame, its menus, heap windows, dialogs and message boxes, from a seeded source. The
// program may end on the way (a click on Exit); the next session then starts a fresh machine.
// Throughout: no fault, every local heap intact; after each session no heap of a heap window
// is left, and once the instance has ended nothing of its task is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "app/tarvel.h"
#include "platform/script/script.h"
#include "platform/user/dialogs/dialog.h"
#include "platform/user/menus/menu.h"
#include "platform/user/menus/menubar.h"
#include "platform/user/windows/window.h"
#include "tests/session/random_input.h"
#include "tests/session/session_checks.h"

namespace {

using namespace random_input;

constexpr int kMoves = kSanitized ? 2000 : 3000;
constexpr int kMovesPerSession = 400;

void RandomSessions(bool withFailures)
{
    // RANDOM_SESSION_SEED=n tries another sequence.
    const char* seed = std::getenv("RANDOM_SESSION_SEED");
    std::mt19937 random(seed != nullptr ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 0x7A27E1u);
    int done = 0;
    int sessions = 0;
    while (done < kMoves) {
        ++sessions;
        SCOPED_TRACE("session " + std::to_string(sessions) + " from move " + std::to_string(done));
        // A small global heap, so that the FarLocal Test and large heaps meet its end soon.
        emu::SystemOptions options;
        options.globalHeapLimit = 160 * 1024;
        emu::Boot(options);
        emu::SetDebugSink([](const std::string&) {});
        emu::StartHeadlessScreen(kScreenWidth, kScreenHeight);
        HINSTANCE instance = emu::CreateInstance(emu::ProgramModuleDefinition());
        ASSERT_NE(instance, 0);
        emu::AttachResources(instance, emu::ProgramResources());
        HTASK task = emu::CurrentTask();

        // When the moves are spent, the runner with nothing left to do closes the program as
        // a script's end would.
        emu::script::Runner closer(emu::script::Script{"random", {}}, [](const std::string&) {});
        int moves = std::min(kMovesPerSession, kMoves - done);
        int made = 0;
        Findings findings;
        int rounds = 0;
        std::set<std::string> seen;  // active windows, to tell how far the input reached
        emu::SetIdleHandler([&] {
            std::string when = "round " + std::to_string(++rounds);
            if (HWND active = GetActiveWindow()) {
                char title[80] = "";
                GetWindowText(active, title, sizeof title);
                seen.insert(title);
            }
            CheckWindowHeaps(findings, when);
            if (rounds % 10 == 0) {
                CheckHeaps(findings, when);
            }
            if (made < moves && IsWindow(hwndFrame)) {
                ++made;
                if (withFailures && random() % 25 == 0) {
                    emu::FailNthCall(kFailing[random() % std::size(kFailing)], 1 + static_cast<int>(random() % 12));
                }
                RandomInput(random);
                return true;
            }
            return closer.Idle();
        });
        int exitCode = emu::RunAsTask(instance, [&] { return WinMain(instance, 0, 0, SW_SHOWNORMAL); });
        emu::SetIdleHandler(nullptr);
        done += std::max(made, 1);
        if (std::getenv("RANDOM_SESSION_VERBOSE") != nullptr) {
            std::printf("session %d: %d moves, exit code %d, active:", sessions, made, exitCode);
            for (const std::string& title : seen) {
                std::printf(" \"%s\"", title.c_str());
            }
            std::printf("\n");
        }
        EXPECT_TRUE(emu::Faults().empty()) << emu::Faults().front().what;
        EXPECT_NE(exitCode, emu::kFaultedTaskExitCode);
        CheckHeaps(findings, "after the session");
        CheckWindowHeaps(findings, "after the session");
        EXPECT_TRUE(findings.problems.empty()) << findings.problems.front();
        emu::DetachResources(instance);
        emu::DestroyInstance(instance);
        for (const emu::GlobalSegmentInfo& info : emu::GlobalSegments()) {
            EXPECT_NE(info.owner, task) << "segment " << info.selector << " of the ended task";
        }
        emu::Shutdown();
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    EXPECT_GE(done, kMoves);
}

TEST(RandomSession, TarvelStaysWholeUnderRandomInput) { RandomSessions(false); }

// The same with the system's services failing now and then (global and local memory and
// CreateWindow): the program reports none of it, but nothing faults and no heap is damaged or
// kept.
TEST(RandomSession, TarvelStaysWholeWhenServicesFail) { RandomSessions(true); }

}  // namespace
