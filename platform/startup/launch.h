// Starting instances of the program as the platform's loader does: a data segment and a task for
// each, hPrevInstance, the command tail in the task's memory, WinMain run as the task. The first
// instance runs on the thread that started the system; every further one on a thread of its own,
// scheduled cooperatively with the others.
#pragma once

#include <string>

#include "platform/win16.h"

namespace emu::startup {

using EntryPoint = int16_t (*)(HINSTANCE hInstance, HINSTANCE hPrevInstance, FARPTR lpCmdLine, int16_t nCmdShow);

struct ProgramInstance {
    HINSTANCE instance = 0;  // 0 when it could not be made
    HINSTANCE previous = 0;  // hPrevInstance: a running instance of the same module, 0 for the first
    FARPTR commandTail = 0;
};

// Makes an instance of the program's module (emu::ProgramModuleDefinition) with the program's
// resources attached. The calling thread's current task stays what it was.
ProgramInstance CreateProgramInstance(const std::string& commandTail);
// Runs the instance's WinMain as its task on the calling thread, then ends the instance.
// Returns WinMain's result, or kFaultedTaskExitCode when the task faulted.
int RunProgramInstance(const ProgramInstance& program, EntryPoint entry);
// Makes another instance and runs it on a thread of its own; it gets the processor when the
// running tasks wait. Its instance is 0 (and a line goes to standard error) when it cannot be made.
ProgramInstance StartProgramInstance(const std::string& commandTail, EntryPoint entry);
// The desktop key that starts another instance, as a person would: Ctrl+Alt+N, on the machine
// booted now (installed again, the key starts the new entry).
void InstallNewInstanceKey(EntryPoint entry);
// WinMain's result of the instance that ended last (kFaultedTaskExitCode for a fault), 0 before
// any has ended. This is the process's exit code when the last instance is gone.
int LastInstanceResult();

}  // namespace emu::startup
