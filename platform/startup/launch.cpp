// Instances of the program: made, run on this thread or on one of their own, and ended.
#include "platform/startup/launch.h"

#include <cstdio>

#include "platform/user/tools.h"

namespace emu::startup {
namespace {

// The process's exit code, not a machine's: set as each instance ends, on whichever thread ran
// it, and read by main() once the last one has. Holders of the processor only read and write
// it, so it needs no lock of its own.
int g_lastResult = 0;

// The command tail lives in the task's memory, as the program's loader would have left it.
FARPTR PlaceCommandTail(const std::string& tail)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<DWORD>(tail.size() + 1));
    if (block == 0) {
        return 0;
    }
    FARPTR at = GlobalLock(block);
    if (at != 0) {
        FarWrite(at, tail.c_str(), static_cast<DWORD>(tail.size() + 1));
    }
    return at;
}

// Ends an instance whose WinMain has returned: whatever windows it left go as its own task's.
void EndInstance(HINSTANCE instance)
{
    const HINSTANCE caller = CurrentInstance();
    if (MakeCurrentTask(instance)) {
        DestroyInstance(instance);
    }
    MakeCurrentTask(caller == instance ? 0 : caller);
    DetachResources(instance);
}

}  // namespace

ProgramInstance CreateProgramInstance(const std::string& commandTail)
{
    ProgramInstance program;
    const HINSTANCE caller = CurrentInstance();
    const ModuleDefinition& module = ProgramModuleDefinition();
    program.instance = CreateInstance(module);
    if (program.instance != 0) {
        // The new task is current: the tail's segment is its own.
        AttachResources(program.instance, ProgramResources());
        program.previous = FindOtherInstance(module.name, program.instance);
        program.commandTail = PlaceCommandTail(commandTail);
    }
    MakeCurrentTask(caller);
    return program;
}

int RunProgramInstance(const ProgramInstance& program, EntryPoint entry)
{
    const int result = RunAsTask(program.instance, [&]() -> int {
        return entry(program.instance, program.previous, program.commandTail, SW_SHOWNORMAL);
    });
    EndInstance(program.instance);
    g_lastResult = result;
    return result;
}

ProgramInstance StartProgramInstance(const std::string& commandTail, EntryPoint entry)
{
    const ProgramInstance program = CreateProgramInstance(commandTail);
    if (program.instance == 0) {
        std::fprintf(stderr, "not enough memory to start another instance of %s\n",
                     ProgramModuleDefinition().name.c_str());
        return program;
    }
    auto body = [program, entry]() -> int {
        return entry(program.instance, program.previous, program.commandTail, SW_SHOWNORMAL);
    };
    auto ended = [](HINSTANCE instance, int result) {
        DetachResources(instance);
        g_lastResult = result;
    };
    if (!StartTaskThread(program.instance, body, ended)) {
        DetachResources(program.instance);
        DestroyInstance(program.instance);
        return ProgramInstance{};
    }
    return program;
}

void InstallNewInstanceKey(EntryPoint entry)
{
    user::AddDesktopHotKey('N', true, true, false, [entry] { StartProgramInstance("", entry); });
}

int LastInstanceResult() { return g_lastResult; }

}  // namespace emu::startup
