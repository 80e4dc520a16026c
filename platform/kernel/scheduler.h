// Cooperative scheduling of tasks that run on host threads of their own.
//
// Every host thread that takes part has a seat. Exactly one seat holds the processor at a time
// (the baton: a mutex and one condition variable per seat); every other seat's thread is asleep
// in WaitUntil, inside GetMessage, WaitMessage, a modal loop, SendMessage or Yield. The thread
// that booted the machine has the first seat: it is the system's input thread, the only one that
// waits in the input source (the desktop window's events belong to the thread that opened it).
//
// The kernel decides nothing about messages: USER installs the hooks that say whether a seat has
// something to do, answer what other tasks sent, and wait for input.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/win16.h"

namespace emu {
class Machine;
}

namespace emu::kernel {

using SeatId = int;  // 0: no seat

struct SchedulerHooks {
    // True when the task has messages sent to it by other tasks that it has not answered yet.
    std::function<bool(HTASK task)> hasIncoming;
    // Runs on the thread whose turn it is: answers what other tasks sent to its task.
    std::function<void()> serveIncoming;
    // Runs on the input thread when no seat can do anything: waits for one input event and
    // queues it for the system. False when no more input can come.
    std::function<bool()> fetchInput;
};
void SetSchedulerHooks(SchedulerHooks hooks);

// True while any task runs on a thread of its own. Until then the system is the single thread
// it always was, and nothing here is used.
bool Multitasking();
SeatId CurrentSeat();
SeatId InputSeat();
bool OnInputThread();
// The seat whose thread runs the task now; 0 when no thread runs it (its calls are then made
// directly on whichever thread asks, as in a single-threaded system).
SeatId SeatOfTask(HTASK task);
// The calling thread runs this task now (MakeCurrentTask); 0 for none.
void NoteSeatTask(HTASK task);
// A task ended: no seat runs it any more.
void ForgetTaskInSeats(HTASK task);

// What a thread waits for: a reply (another task answers what it sent, most often at once, so
// the thread looks for the processor briefly before it sleeps) or anything else.
enum class WaitFor { something, reply };

// Lets the other seats run until `satisfied` holds for this thread. While the thread waits,
// others may evaluate `satisfied` to see whether to give it the processor, so it must read only
// the system's state (never anything of the thread, such as the current task); it must not wait.
// Each time the thread gets the processor it first answers what was sent to its task.
// When no seat can go on, the input thread waits for input; a stopping machine ends the wait by
// unwinding the thread (TaskThreadStopped).
void WaitUntil(const std::function<bool()>& satisfied, WaitFor what = WaitFor::something);
// Gives the processor to another seat that can run and waits until this thread may go on (it
// can go on at once, so it comes back as soon as the others wait). False when no other seat
// could run.
bool YieldToOthers();
// True when a seat other than the calling thread's could do something now.
bool AnotherSeatReady();
// Hands the processor straight to `seat` (the sender of a message that was just answered) and
// waits until this thread may go on again. Nothing happens when the seat is gone.
void SwitchToSeat(SeatId seat);

// Thrown inside a task thread's waits when the machine shuts down while it still runs.
struct TaskThreadStopped {};

// Shutdown: every task thread still running is unwound, one at a time, and joined.
void StopTaskThreads();

// The seats and the processor; the kernel's state owns them.
struct Scheduler;
struct SchedulerDeleter {
    void operator()(Scheduler* scheduler) const;
};
using SchedulerPtr = std::unique_ptr<Scheduler, SchedulerDeleter>;
// Boot: the calling thread takes the input seat and holds the processor.
SchedulerPtr MakeScheduler(Machine& machine);

}  // namespace emu::kernel
