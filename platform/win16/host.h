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
        : std::runtime_error(what), selector_(selector), offset_(offset)
    {
    }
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

// Called when a task faults (see RunAsTask). USER installs the application-error box; the default
// writes one line to standard error. An empty function restores the default.
void SetFaultReporter(std::function<void(const FaultRecord&)> reporter);

// What RunAsTask returns for a task that faulted (or that names no live instance).
constexpr int kFaultedTaskExitCode = -1;

// Runs `body` as the task of `instance`, as the platform's start-up code runs WinMain: the task is
// current (its DS loaded) for the call, and the task that was current before is current again
// afterwards. A general protection fault inside ends the task: the reporter is told, everything
// the task owned is freed, and kFaultedTaskExitCode is returned. Otherwise the body's result is
// returned and the task lives on (DestroyInstance ends it).
int RunAsTask(HINSTANCE instance, const std::function<int()>& body);

// ---- Fault injection ---------------------------------------------------------------------------

// Makes the nth call (1 = the next one) of the named service fail with its failure result.
// Services: GlobalAlloc, GlobalReAlloc, GlobalLock, GlobalFree, LocalInit, LocalAlloc,
// LocalReAlloc, CreateWindow, and any other a component registers with ShouldFail.
void FailNthCall(const std::string& service, int n);
// True while a failure asked for with FailNthCall has not happened yet.
bool FailuresPending();
// Clears the failures asked for and the call counts (Boot does).
void ClearInjectedFailures();
// How many calls of the service there have been since the machine booted, failed ones included.
long CallsOfService(const std::string& service);
// For services: true when this call is one that a test asked to fail.
bool ShouldFail(const char* service);

// ---- System --------------------------------------------------------------------------------------

struct SystemOptions {
    DWORD globalHeapLimit = 16u * 1024 * 1024;  // total bytes of all global segments
    // Steps of a local heap's history that the heap walker keeps while it watches the heap (the
    // oldest go first); at least 1.
    DWORD heapHistoryLength = 256;
};

// Boots the emulated machine in-process (memory, global heap, KERNEL services). Any system that
// was booted before is shut down first, so each test may start from a clean machine: segments,
// tasks, procedure instances, the fault log, injected failures, the debug sink and the fault
// reporter all start afresh. Instance data definitions stay (they are static definitions).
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
    std::string description;
};

// Creates an instance of a module: its data segment (reserved bytes, the instance data, the
// stack and the local heap that the settings ask for) and a task whose current DS it is.
// Returns the instance handle (the data segment's selector), 0 on failure.
// The new task becomes the calling thread's current task. Fails when the module is single-instance
// and an instance of it runs, when the segment does not fit in 64 KB or in the global heap, or
// when LocalInit fails.
HINSTANCE CreateInstance(const ModuleDefinition& module);
// The calling thread runs as the task of this instance from now on: its DS is current.
// An instance of 0 leaves the thread with no task (then the DS register is the thread's own).
// False when the instance names no live task.
bool MakeCurrentTask(HINSTANCE instance);
HINSTANCE CurrentInstance();
HTASK CurrentTask();
// Ends an instance: frees what the task owned (its data segment, its other global segments and
// its procedure instances). Unknown instances are ignored.
void DestroyInstance(HINSTANCE instance);
// Another running instance of the module named (compared without regard to case), not
// `excluding`; 0 when there is none. This is what the loader passes as hPrevInstance.
HINSTANCE FindOtherInstance(const std::string& moduleName, HINSTANCE excluding);

// Runs `onEnd(task, instance)` whenever a task ends (DestroyInstance, a fault), before anything
// of it is freed: USER destroys the task's windows there. The hooks are the booted machine's (a
// layer registers as its state is made); a new machine starts with none.
void AddTaskEndHook(std::function<void(HTASK, HINSTANCE)> onEnd);

// ---- Several tasks at once -------------------------------------------------------------------

// Runs the task of `instance` on a host thread of its own. Only one task runs at a time: the
// new one gets the processor when the running tasks wait (GetMessage, WaitMessage, modal loops,
// SendMessage to another task, Yield). The body runs as RunAsTask runs it; when it returns, the
// instance ends (DestroyInstance) and `ended(instance, result)` is called on that thread.
// The thread that booted the machine is the system's input thread: it alone waits for input.
// Call this from the input thread or from a running task. False when the instance names no task.
bool StartTaskThread(HINSTANCE instance, std::function<int()> body, std::function<void(HINSTANCE, int)> ended = {});
// Tasks running on threads of their own (started and not yet ended).
int TaskThreadCount();
// On the input thread: lets the task threads run until none of them can go on without input
// (or all have ended). Input injected before is taken on the way.
void SettleTasks();
// On the input thread: serves input (the input source, the idle handler) until every task
// thread has ended.
void RunUntilTaskThreadsEnd();
// A guard for tests: when the input thread waits longer than this for the processor, the
// process ends with a message naming the task that holds it. 0 (the default): no limit.
void SetSchedulerStallLimit(DWORD milliseconds);

// The running tasks, by task handle, as a task list or heap walker shows them.
struct TaskInfo {
    HTASK task = 0;
    HINSTANCE instance = 0;
    std::string module;
    WORD ds = 0;  // the task's DS register now
};
std::vector<TaskInfo> Tasks();

// The layout of an instance's data segment, offsets from its start.
struct InstanceLayout {
    WORD dataStart = 16;    // after the 16 reserved bytes
    WORD dataEnd = 16;      // one past the last instance data block
    WORD stackStart = 0;    // lowest offset of the stack
    WORD stackEnd = 0;      // one past its highest (where the stack pointer starts)
    WORD heapStart = 0;     // the local heap's first offset (0 when there is none)
    WORD heapEnd = 0;       // its last offset, as passed to LocalInit
    DWORD segmentSize = 0;  // the data segment's size when it was created
};
// The layout the instance was created with; segmentSize 0 for an unknown instance.
InstanceLayout InstanceLayoutOf(HINSTANCE instance);

// ---- Program modules and their resources ---------------------------------------------------

namespace res {
struct ResourceSet;  // compiled resources (platform/user/resources/resource_set.h, made by tools/rc)
}

// The program's module, linked in from its resource library (resources/, target
// tarvel_resources): the module definition file's settings and the compiled resource script.
const ModuleDefinition& ProgramModuleDefinition();
const res::ResourceSet& ProgramResources();

// Gives an instance its module's resources: LoadMenu, LoadString, LoadAccelerators, LoadIcon
// and DialogBox on that instance find them. The set must outlive the attachment (the program's
// set is static). Attaching again replaces; DestroyInstance does not detach, the caller does.
void AttachResources(HINSTANCE instance, const res::ResourceSet& resources);
void DetachResources(HINSTANCE instance);

// ---- Outputs -----------------------------------------------------------------------------------

// Where OutputDebugString goes: standard output by default. The text is passed through unchanged
// (the caller supplies its own "\r\n").
void SetDebugSink(std::function<void(const std::string&)> sink);
void SetDebugSinkToStdout();
// Also hands every text to `tap` (a recorder), wherever the sink sends it; null removes it. Like
// the sink, it is the booted machine's: a new machine starts without one.
void SetDebugTap(std::function<void(const std::string&)> tap);
// Appends to a file; false (and the sink unchanged) when it cannot be opened.
bool SetDebugSinkToFile(const std::string& path);
// Opens a pseudo-terminal in raw mode and sends the debug text to it, like a serial line that a
// terminal program attaches to. Returns the device a terminal opens (for example "/dev/pts/3"),
// or "" (and the sink unchanged) on failure. Text nobody reads is dropped, never waited for.
std::string OpenDebugPty();

// The monochrome display's text memory as it is now: 80 x 25 cells, each a character byte and
// an attribute byte, row by row (kMonoDisplayBytes bytes; all zero before boot). The segment
// that __B000H names is the adapter's whole 4 KB; the screen shows its first 4000 bytes.
constexpr int kMonoColumns = 80;
constexpr int kMonoRows = 25;
constexpr int kMonoDisplayBytes = kMonoColumns * kMonoRows * 2;
std::vector<BYTE> MonoDisplayBytes();

// ---- Inspection ----------------------------------------------------------------------------------

// What a global segment is for.
enum class GlobalKind : uint8_t {
    Allocated,     // by GlobalAlloc (a private local heap is one of these with holdsLocalHeap)
    InstanceData,  // an instance's data segment (its hInstance)
    TaskDatabase,  // a task's own record (its HTASK)
    Thunks,        // procedure instances
    Display,       // the monochrome display memory (__B000H)
};
const char* GlobalKindName(GlobalKind kind);

// One global segment as a heap walker shows it.
struct GlobalSegmentInfo {
    WORD selector = 0;
    WORD handle = 0;     // selector - 1 when moveable, the selector when fixed
    DWORD size = 0;      // GlobalSize: 0 when discarded
    BYTE lockCount = 0;  // counted for discardable segments only
    WORD flags = 0;      // GlobalFlags
    bool moveable = false;
    HTASK owner = 0;  // the task current at allocation; 0 = the system
    GlobalKind kind = GlobalKind::Allocated;
    bool holdsLocalHeap = false;  // LocalInit has set up a heap in it
};
// Every live global segment, by selector.
std::vector<GlobalSegmentInfo> GlobalSegments();
// Sum of the sizes of all global segments (what counts against SystemOptions::globalHeapLimit).
DWORD GlobalHeapBytesInUse();

// Walks the local heap of a segment and verifies every invariant of its bookkeeping.
struct HeapCheckResult {
    bool ok = true;
    std::vector<std::string> problems;
};
HeapCheckResult CheckLocalHeap(WORD selector);

// The blocks of a local heap in address order, as a heap walker shows them.
enum class LocalBlockKind : uint8_t { Information, HandleTable, Fixed, Moveable, Free };
struct LocalBlockInfo {
    WORD arena = 0;   // the block's 4-byte header
    WORD offset = 0;  // its data, what LocalLock gives
    WORD handle = 0;  // 0 for free blocks and the heap's own blocks
    WORD size = 0;    // data bytes (LocalSize)
    LocalBlockKind kind = LocalBlockKind::Free;
    bool discardable = false;
    BYTE lockCount = 0;
};
struct LocalHeapWalk {
    bool valid = false;  // false when the segment holds no local heap or its chain is broken
    WORD start = 0;      // first and one past the last byte of the heap
    DWORD end = 0;
    std::vector<LocalBlockInfo> blocks;
    std::vector<WORD> discardedHandles;  // moveable handles whose blocks are discarded
};
LocalHeapWalk WalkLocalHeap(WORD selector);

// ---- The window system: driving it from a host ------------------------------------------------

// When GetMessage finds nothing to do and the input source can give nothing more (a test's or a
// script's input ran dry), it calls the idle handler: true means "look again" (the handler may
// have injected input or posted messages), false means the session's input has ended. Without a
// handler the input has ended at once. From then on GetMessage returns 0 (a WM_QUIT whose
// wParam is kInputEndedExitCode), so a program's message loop ends and WinMain returns that code;
// modal loops (moving, sizing, menus, dialogs) end as if cancelled. Injecting input starts the
// session again. Closing the desktop window asks every top-level window to close, as a program's
// Exit does (WM_SYSCOMMAND SC_CLOSE; the owner of a modal dialog or message box after it), and
// closing it a second time ends the input the same way, with exit code 0.
constexpr int16_t kInputEndedExitCode = 3;
void SetIdleHandler(std::function<bool()> handler);
bool SessionInputEnded();

// The settle step: takes every injected input event and dispatches every queued message and
// every pending paint of the current task, until nothing is left. Returns false when the task's
// quit message is waiting (it stays queued for the program's loop) or when the messages never
// settle (after `limit` dispatches).
bool PumpMessages(int limit = 100000);

// Input as a person would give it, queued behind earlier injected input. Screen coordinates;
// `delayMs` moves the system's clock on first (headless displays use a virtual clock).
void InjectMouseMove(int x, int y, DWORD delayMs = 0);
void InjectMouseButton(int x, int y, bool down, bool right = false, DWORD delayMs = 0);
// A click: button down and up at one place.
void InjectClick(int x, int y, bool right = false, DWORD delayMs = 0);
void InjectKey(WORD vk, bool down, bool shift = false, bool ctrl = false, bool alt = false);
// A key pressed and released.
void InjectKeyStroke(WORD vk, bool shift = false, bool ctrl = false, bool alt = false);
void InjectChar(BYTE character);
// The person closes the desktop window (see above).
void InjectHostClose();

// A headless screen for tests and tools: width x height pixels, the virtual clock, and no input
// but what is injected. The desktop window takes the new size.
void StartHeadlessScreen(int width = 640, int height = 480);
// The colour (a COLORREF) of one pixel of the screen; 0xFFFFFFFF off the screen or without one.
COLORREF ScreenPixel(int x, int y);

}  // namespace emu
