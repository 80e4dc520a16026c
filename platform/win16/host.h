// The host's side of the platform: booting the emulated system, starting tasks, and the hooks
// that tests and tools use (fault injection, heap checks, captured outputs). Nothing here is a
// Win16 service; programs written for the platform never call it.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win16/types.h"

namespace emu {

// ---- Faults ------------------------------------------------------------------------------------

// An emulated general protection fault: a bad selector, a freed segment, an access past a limit,
// a call through a freed procedure instance. The platform ends the faulting task and shows the
// application-error box; it never touches host memory out of bounds.
class GeneralProtectionFault : public std::runtime_error {
public:
    GeneralProtectionFault(WORD selector, DWORD offset, const std::string& what)
        : std::runtime_error(what), selector_(selector), offset_(offset) {}
    WORD selector() const { return selector_; }
    DWORD offset() const { return offset_; }

private:
    WORD selector_;
    DWORD offset_;
};

struct FaultRecord {
    WORD task = 0;
    WORD selector = 0;
    DWORD offset = 0;
    std::string what;
};
// Every fault since boot, oldest first.
const std::vector<FaultRecord>& Faults();

// ---- Fault injection ---------------------------------------------------------------------------

// Makes the nth call (1 = the next one) of the named service fail with its failure result.
// Services: GlobalAlloc, GlobalReAlloc, GlobalLock, GlobalFree, LocalInit, LocalAlloc,
// LocalReAlloc, CreateWindow, and any other a component registers with ShouldFail.
void FailNthCall(const std::string& service, int n);
void ClearInjectedFailures();
// For services: true when this call is one that a test asked to fail.
bool ShouldFail(const char* service);

// ---- System --------------------------------------------------------------------------------------

struct SystemOptions {
    DWORD globalHeapLimit = 16u * 1024 * 1024;  // total bytes of all global segments
};

// Boots the emulated machine in-process (memory, global heap, KERNEL services). Any system that
// was booted before is shut down first, so each test may start from a clean machine.
void Boot(const SystemOptions& options = {});
void Shutdown();
bool IsBooted();

// Module settings, as a module definition file gives them.
struct ModuleDefinition {
    std::string name = "TEST";
    WORD heapSize = 4096;
    WORD stackSize = 8192;
    bool multipleInstances = true;
    std::vector<std::string> exports;
};

// Creates an instance of a module: its data segment (reserved bytes, the instance data, the
// stack and the local heap that the settings ask for) and a task whose current DS it is.
// Returns the instance handle (the data segment's selector), 0 on failure.
HINSTANCE CreateInstance(const ModuleDefinition& module);
// The calling thread runs as the task of this instance from now on: its DS is current.
void MakeCurrentTask(HINSTANCE instance);
HINSTANCE CurrentInstance();
// Ends an instance: frees what the task owned (its data segment included).
void DestroyInstance(HINSTANCE instance);

// ---- Outputs -----------------------------------------------------------------------------------

// Where OutputDebugString goes: standard output by default.
void SetDebugSink(std::function<void(const std::string&)> sink);
void SetDebugSinkToStdout();

// ---- Inspection ----------------------------------------------------------------------------------

// Walks the local heap of a segment and verifies every invariant of its bookkeeping.
struct HeapCheckResult {
    bool ok = true;
    std::vector<std::string> problems;
};
HeapCheckResult CheckLocalHeap(WORD selector);

}  // namespace emu
