// The platform's start-up code: boots the emulated machine, opens the display, makes the
// program's instance from its module definition and runs WinMain as that task.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/framebuffer.h"
#include "platform/display/frontend.h"
#include "platform/display/headless.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/mono_screen.h"
#include "platform/heapwalk/heapwalk.h"
#include "platform/script/recorder.h"
#include "platform/script/script.h"
#include "platform/startup/launch.h"
#include "platform/startup/options.h"
#include "platform/startup/recording.h"
#include "platform/user/messages/session_observer.h"
#include "platform/user/resources/resource_set.h"
#include "platform/user/tools.h"
#include "platform/user/windows/metrics.h"
#include "platform/win16.h"

namespace {

constexpr int kNoDisplayExitCode = 2;
constexpr int kFaultExitCode = 255;
constexpr int kScriptFailedExitCode = 1;
constexpr int kScriptUnreadableExitCode = 2;

// A scripted session's own exit code; the program's is reported on standard output.
int ScriptExitCode(const emu::script::Runner& runner, int programExitCode)
{
    using emu::script::Outcome;
    if (runner.outcome() == Outcome::ExpectFailed || runner.outcome() == Outcome::StepFailed) {
        std::fprintf(stderr, "%s\n", runner.failure().c_str());
        return kScriptFailedExitCode;
    }
    if (!runner.ranToEnd()) {
        std::fprintf(stderr, "the program ended (exit code %d) before the script did\n", programExitCode);
        return kScriptFailedExitCode;
    }
    std::printf("== exit code %d\n", programExitCode);
    return 0;
}

// The options a replay of a recording needs to see the same screen and instances.
std::string ReplayOptions(const emu::startup::Options& options)
{
    std::string text = "--screen " + std::to_string(options.screenWidth) + "x" + std::to_string(options.screenHeight);
    if (options.instances > 1) {
        text += " --instances " + std::to_string(options.instances);
    }
    if (options.heapWalker) {
        text += " --heapwalker";
    }
    if (options.heapHistory != emu::startup::Options{}.heapHistory) {
        text += " --heap-history " + std::to_string(options.heapHistory);
    }
    for (const emu::startup::Options::Failure& failure : options.failures) {
        text += " --fail " + failure.service + ":" + std::to_string(failure.nth);
    }
    if (!options.commandTail.empty()) {
        text += " " + options.commandTail;
    }
    return text;
}

// How the session ended, for the recording's last line.
std::string SessionEnd(const emu::startup::Options& options, const emu::script::Runner* runner, int exitCode)
{
    std::string how = "The session ended: ";
    if (exitCode == kFaultExitCode) {
        return how + "the program faulted (exit code " + std::to_string(exitCode) + ").";
    }
    if (runner != nullptr && !runner->failure().empty()) {
        const std::string& failure = runner->failure();
        return how + "the script stopped at " + failure.substr(0, failure.find('\n')) + ".";
    }
    if (runner != nullptr) {
        return how + "the program ended (exit code " + std::to_string(exitCode) + ") before the script did.";
    }
    if (emu::SessionInputEnded()) {
        return how + (options.headless ? "its input ran out" : "the desktop window was closed") + " (exit code " +
               std::to_string(exitCode) + ").";
    }
    return how + "the program exited with exit code " + std::to_string(exitCode) + ".";
}

// The monochrome display is a screen of its own beside the desktop.
void OpenMonoScreen(emu::display::FrontEnd& frontEnd, const std::string& program)
{
    std::string error;
    if (!frontEnd.openSecondScreen("Monochrome display", emu::gdi::MonoScreenWidth(), emu::gdi::MonoScreenHeight(),
                                   emu::gdi::MonoScreenRefresher(), error)) {
        std::fprintf(stderr, "%s: cannot open the monochrome screen: %s\n", program.c_str(), error.c_str());
    }
}

// The program's icon (its first icon resource, as a shell shows it) for the host windows.
emu::display::HostIcon ProgramIcon()
{
    emu::display::HostIcon icon;
    const auto& icons = emu::ProgramResources().icons;
    if (!icons.empty()) {
        icon.pixels = emu::gdi::IconPixels(icons.front().icoFile);
        if (!icon.pixels.empty()) {
            icon.width = icon.height = emu::gdi::kIconSize;
        }
    }
    return icon;
}

// The desktop's debug terminal: the terminal Tarvel runs in, said so in one line; with none (a
// desktop entry starts it), a log file in the user's state folder.
void ChooseDebugTerminal(const std::string& program)
{
    if (isatty(STDOUT_FILENO)) {
        std::printf("%s: this terminal is the debug terminal: the program's debug lines appear here\n",
                    program.c_str());
        std::fflush(stdout);
        return;
    }
    const std::string path = emu::startup::DebugLogPath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    std::error_code error;
    if (!path.empty()) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    }
    if (path.empty() || !emu::SetDebugSinkToFile(path)) {
        std::fprintf(stderr, "%s: no place for a debug log (%s); the debug lines go to standard output\n",
                     program.c_str(), path.empty() ? "HOME is not set" : path.c_str());
        return;
    }
    std::fprintf(stderr, "%s: the debug terminal's lines go to %s\n", program.c_str(), path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string program = argc > 0 ? argv[0] : "tarvel";
    emu::startup::ParseResult parsed = emu::startup::ParseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n\n%s", program.c_str(), parsed.error.c_str(),
                     emu::startup::Usage(program).c_str());
        return kNoDisplayExitCode;
    }
    const emu::startup::Options& options = parsed.options;
    if (options.help) {
        std::fputs(emu::startup::Usage(program).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("Tarvel %s\n", TARVEL_VERSION);
        return 0;
    }
    std::unique_ptr<emu::script::Runner> runner;
    if (!options.script.empty()) {
        emu::script::ParseError error;
        std::optional<emu::script::Script> script = emu::script::LoadScript(options.script, error);
        if (!script) {
            std::fprintf(stderr, "%s\n", error.Message().c_str());
            return kScriptUnreadableExitCode;
        }
        runner = std::make_unique<emu::script::Runner>(std::move(*script), [](const std::string& text) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
        });
    }

    std::unique_ptr<emu::startup::RecordingFile> recordingFile;
    std::unique_ptr<emu::script::Recorder> recorder;
    if (!options.record.empty()) {
        std::string error;
        recordingFile = emu::startup::RecordingFile::Open(options.record, error);
        if (!recordingFile) {
            std::fprintf(stderr, "%s: cannot write the recording %s: %s\n", program.c_str(), options.record.c_str(),
                         error.c_str());
            return kScriptUnreadableExitCode;
        }
        emu::script::Recorder::TakeBack takeBack;
        if (recordingFile->canTakeBack()) {
            takeBack = [file = recordingFile.get()](size_t count) { return file->TakeBack(count); };
        }
        recorder = std::make_unique<emu::script::Recorder>(
            [file = recordingFile.get()](const std::string& text) { file->Write(text); }, takeBack);
        recorder->Comment("A session of Tarvel, recorded as it ran; replay it with --script (docs/scripting.md).");
        recorder->Comment("Started with: " + ReplayOptions(options));
        if (runner) {
            runner->SetFailWatcher(
                [&recorder](const std::string& service, int nth) { recorder->NoteFail(service, nth); });
        }
    }

    emu::SystemOptions system;
    system.heapHistoryLength = static_cast<DWORD>(options.heapHistory);
    emu::Boot(system);
    if (!options.debugFile.empty() && !emu::SetDebugSinkToFile(options.debugFile)) {
        std::fprintf(stderr, "%s: cannot open %s for the debug terminal\n", program.c_str(), options.debugFile.c_str());
        emu::Shutdown();
        return kNoDisplayExitCode;
    }
    if (options.debugPty) {
        std::string device = emu::OpenDebugPty();
        if (device.empty()) {
            std::fprintf(stderr, "%s: cannot open a pseudo-terminal for the debug terminal\n", program.c_str());
            emu::Shutdown();
            return kNoDisplayExitCode;
        }
        std::fprintf(stderr, "%s: debug terminal on %s\n", program.c_str(), device.c_str());
    }
    if (runner) {
        emu::SetDebugTap([&runner](const std::string& text) { runner->RecordDebugText(text); });
        emu::SetIdleHandler([&runner, &recorder]() {
            // The script's last command has had its effect: what the runner does now to close
            // the program is not the session's.
            if (recorder && runner->ranToEnd()) {
                recorder->Finish("The session ended: the script ran to its end.");
            }
            return runner->Idle();
        });
    }
    emu::display::QueuedInput noInput;
    std::unique_ptr<emu::display::FrontEnd> frontEnd;
    if (options.headless) {
        emu::display::StartHeadless(noInput, options.screenWidth, options.screenHeight);
        if (runner && emu::display::FrontEndShowsScriptedSessions()) {
            // The page shows a scripted session as it runs; the script stays its only input.
            std::string error;
            frontEnd = emu::display::OpenFrontEnd(emu::display::FrontEndOptions{.input = false}, error);
            if (frontEnd) {
                OpenMonoScreen(*frontEnd, program);
                emu::display::SetInputSource(frontEnd.get());
            }
        }
    } else {
        emu::display::InitScreen(options.screenWidth, options.screenHeight);
        emu::display::UseVirtualClock(false);
        std::string error;
        frontEnd = emu::display::OpenFrontEnd(emu::display::FrontEndOptions{.scale = options.scale}, error);
        if (!frontEnd) {
            std::fprintf(stderr, "%s: cannot open the display: %s\n(use --headless to run without one)\n",
                         program.c_str(), error.empty() ? "no reason given" : error.c_str());
            emu::Shutdown();
            return kNoDisplayExitCode;
        }
        OpenMonoScreen(*frontEnd, program);
        frontEnd->setIcon(ProgramIcon());
        // Keys of the host's window, taken on the desktop before any program sees them.
        emu::display::FrontEnd* window = frontEnd.get();
        emu::user::AddDesktopHotKey(VK_RETURN, false, true, false, [window] { window->requestFullScreenToggle(); });
        emu::user::AddDesktopHotKey(VK_F12, false, false, false, [window] { window->requestSecondScreen(); });
        emu::display::SetInputSource(frontEnd.get());
        if (options.debugFile.empty() && !options.debugPty && !frontEnd->debugTerminal()) {
            ChooseDebugTerminal(std::filesystem::path(program).filename().string());
        }
    }
    // A front end of its own for the debug terminal (the page's pane) takes its text, unless the
    // command line sent it elsewhere; one that offers the state dump gets it with the debug lines.
    emu::script::DebugLines debugLines;
    if (frontEnd) {
        if (auto terminal = frontEnd->debugTerminal(); terminal && options.debugFile.empty() && !options.debugPty) {
            if (runner) {
                // A scripted session's output stays what the command line gives, debug lines and
                // all; the pane shows them as well.
                emu::SetDebugSink([terminal](const std::string& text) {
                    std::fwrite(text.data(), 1, text.size(), stdout);
                    std::fflush(stdout);
                    terminal(text);
                });
            } else {
                emu::SetDebugSink(std::move(terminal));
            }
        }
        if (!runner &&
            frontEnd->offerStateDump([&debugLines]() { return emu::script::DumpState(debugLines.lines()); })) {
            emu::SetDebugTap([&debugLines](const std::string& text) { debugLines.record(text); });
        }
    }

    // The desktop window may have been made at boot, before the screen had its size.
    emu::user::ResizeDesktop();

    // --fail: calls are counted from here, the program's start, whoever makes them.
    for (const emu::startup::Options::Failure& failure : options.failures) {
        emu::FailNthCall(failure.service, failure.nth);
    }
    const emu::ModuleDefinition& module = emu::ProgramModuleDefinition();
    const emu::startup::ProgramInstance first = emu::startup::CreateProgramInstance(options.commandTail);
    if (first.instance == 0) {
        std::fprintf(stderr, "%s: not enough memory to start %s\n", program.c_str(), module.name.c_str());
        emu::Shutdown();
        return 1;
    }
    if (recorder) {
        emu::user::SetSessionObserver(recorder.get());
        recordingFile->EndLineOnSignals();  // after the desktop window, which handles some itself
    }
    // The heap walker belongs to the desktop: F11 opens it, --heapwalker once the program is up.
    emu::heapwalk::InstallDesktopKey();
    if (options.heapWalker) {
        emu::heapwalk::OpenWhenIdle();
    }
    // Ctrl+Alt+N starts another instance; --instances starts them at once. Each further instance
    // gets the processor when the first one waits for its first message.
    emu::startup::InstallNewInstanceKey(WinMain);
    for (int n = 1; n < options.instances; ++n) {
        emu::startup::StartProgramInstance(options.commandTail, WinMain);
    }

    emu::startup::RunProgramInstance(first, WinMain);
    // The others go on; this thread stays the system's input thread until the last one ends.
    emu::RunUntilTaskThreadsEnd();
    const int result = emu::startup::LastInstanceResult();
    if (frontEnd) {
        frontEnd->present();
    }
    emu::display::SetInputSource(nullptr);
    frontEnd.reset();
    int exitCode = result == emu::kFaultedTaskExitCode ? kFaultExitCode : result;
    if (recorder) {
        recorder->Finish(SessionEnd(options, runner.get(), exitCode));
        emu::user::SetSessionObserver(nullptr);
    }
    emu::SetDebugTap(nullptr);
    if (runner) {
        emu::SetIdleHandler(nullptr);
        exitCode = ScriptExitCode(*runner, exitCode);
    }
    emu::Shutdown();
    return exitCode;
}
