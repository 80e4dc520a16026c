// The processor handed from seat to seat. See scheduler.h.
#include "platform/kernel/scheduler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/kernel/kernel_state.h"
#include "platform/kernel/system.h"
#include "platform/kernel/tasks.h"
#include "platform/machine/machine.h"

namespace emu::kernel {
namespace {

struct Seat {
    SeatId id = 0;
    std::condition_variable turn;
    std::thread::id threadId;   // the thread that sits here
    ThreadRegister dsRegister;  // the thread's task and DS
    HTASK task = 0;             // the task its thread runs now
    bool starting = false;      // a task thread that has not had its first turn
    bool finished = false;
    bool stopping = false;  // the machine shuts down: unwind at the next wait
    bool input = false;     // the input thread's seat (set once, before anyone else sees it)
    // What the thread waits for, innermost last (waits nest: a send inside a modal loop).
    std::vector<const std::function<bool()>*> waits;
    std::thread thread;
};

}  // namespace

struct Scheduler {
    explicit Scheduler(Machine& machine) : machine(machine) {}

    Machine& machine;  // told which thread holds the processor
    std::mutex mutex;  // guards the changes of `holder` and the waits on the seats' condition variables
    // Written under the mutex; read without it only by a thread that spins for a reply.
    std::atomic<SeatId> holder{0};
    // Everything below is touched only by the thread that holds the processor.
    std::vector<std::unique_ptr<Seat>> seats;  // the input seat first
    SeatId nextId = 1;
    int taskThreads = 0;
    std::atomic<bool> multitasking{false};
    SchedulerHooks hooks;
    std::atomic<DWORD> stallLimitMs{0};
    bool threadsLeftAsleep = false;  // StopTaskThreads could not unwind them
};

namespace {

// Reached by the thread that holds the processor. A thread waiting for it has its seat, and
// reaches the scheduler through what it was given when it sat down.
Scheduler& scheduler() { return *Kernel().scheduler; }

// The seat of the calling thread, set as it enters the machine (the booting thread, each task
// thread) and cleared as the machine goes; null on any other thread.
thread_local Seat* t_seat = nullptr;

Seat* Me() { return t_seat; }

// The calling thread sits down in `seat`: its DS register is the seat's.
void SitDown(Seat* seat)
{
    t_seat = seat;
    SetThreadRegister(seat == nullptr ? nullptr : &seat->dsRegister);
}

// The processor goes to `to`; the caller holds the scheduler's mutex.
void HandTo(Scheduler& s, const Seat& to)
{
    s.holder = to.id;
    s.machine.SetProcessorHolder(to.threadId);
}

Seat* FindSeat(SeatId id)
{
    for (auto& seat : scheduler().seats) {
        if (seat->id == id && !seat->finished) {
            return seat.get();
        }
    }
    return nullptr;
}

Seat* InputSeatRecord() { return scheduler().seats.empty() ? nullptr : scheduler().seats.front().get(); }

bool Ready(const Seat& seat)
{
    const Scheduler& s = scheduler();
    if (seat.finished) {
        return false;
    }
    if (seat.starting || seat.stopping) {
        return true;
    }
    if (seat.task != 0 && s.hooks.hasIncoming && s.hooks.hasIncoming(seat.task)) {
        return true;
    }
    return !seat.waits.empty() && (*seat.waits.back())();
}

// The next seat after `me` (round robin) that can do something; null when none.
Seat* NextReady(const Seat& me)
{
    auto& seats = scheduler().seats;
    size_t at = 0;
    while (at < seats.size() && seats[at].get() != &me) {
        ++at;
    }
    for (size_t k = 1; k <= seats.size(); ++k) {
        Seat& candidate = *seats[(at + k) % seats.size()];
        if (&candidate != &me && Ready(candidate)) {
            return &candidate;
        }
    }
    return nullptr;
}

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// How long a sender looks for its answer before it sleeps. A message another task answers at
// once comes back about as soon as that thread has woken (measured: 5 us catches almost no
// answer, 20 us most); looking that long saves the second wake-up of the round trip, and no
// thread spins while it waits for anything else.
constexpr auto kReplySpin = std::chrono::microseconds(20);

// Spins briefly, without the mutex, until this seat holds the processor again; true when it does.
bool SpinForTurn(const Scheduler& s, const Seat& me)
{
    const auto until = std::chrono::steady_clock::now() + kReplySpin;
    do {
        for (int i = 0; i < 64; ++i) {
            if (s.holder.load(std::memory_order_acquire) == me.id) {
                return true;
            }
            CpuRelax();
        }
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

void WaitForTurn(Scheduler& s, Seat& me, std::unique_lock<std::mutex>& lock)
{
    DWORD limit = s.stallLimitMs.load();
    if (limit == 0 || !me.input) {
        me.turn.wait(lock, [&] { return s.holder == me.id; });
        return;
    }
    if (!me.turn.wait_for(lock, std::chrono::milliseconds(limit), [&] { return s.holder == me.id; })) {
        HTASK busy = 0;
        for (auto& seat : s.seats) {
            if (seat->id == s.holder) {
                busy = seat->task;
            }
        }
        std::fprintf(stderr, "scheduler: the input thread waited %u ms for the processor; task %04X still holds it\n",
                     static_cast<unsigned>(limit), busy);
        std::abort();
    }
}

// Gives the processor to `to` and sleeps until this seat holds it again. A thread that expects
// the processor back at once (a sender whose message `to` answers) looks for it briefly first.
void PassAndWait(Seat& me, Seat& to, bool replyExpected = false)
{
    Scheduler& s = scheduler();
    std::unique_lock<std::mutex> lock(s.mutex);
    HandTo(s, to);
    to.turn.notify_one();
    if (replyExpected) {
        lock.unlock();
        SpinForTurn(s, me);
        lock.lock();
    }
    WaitForTurn(s, me, lock);
}

void Give(Scheduler& s, Seat& to)
{
    std::lock_guard<std::mutex> lock(s.mutex);
    HandTo(s, to);
    to.turn.notify_one();
}

// A stopping machine unwinds the thread; while it unwinds already, waits simply end.
bool StopIfStopping(const Seat& me)
{
    if (!me.stopping) {
        return false;
    }
    if (std::uncaught_exceptions() == 0) {
        throw TaskThreadStopped{};
    }
    return true;
}

const std::function<bool()>& GoOnAtOnce()
{
    static const std::function<bool()> always = [] { return true; };
    return always;
}

// Sleeps with a condition that is always true (the thread can go on as soon as it is picked).
void PassAndWaitReady(Seat& me, Seat& to)
{
    me.waits.push_back(&GoOnAtOnce());
    struct Pop {
        Seat& seat;
        ~Pop() { seat.waits.pop_back(); }
    } pop{me};
    PassAndWait(me, to);
}

void ReapFinishedSeats()
{
    auto& seats = scheduler().seats;
    for (auto it = seats.begin(); it != seats.end();) {
        Seat& seat = **it;
        if (seat.finished && &seat != InputSeatRecord()) {
            if (seat.thread.joinable()) {
                seat.thread.join();
            }
            it = seats.erase(it);
        } else {
            ++it;
        }
    }
}

void TaskThreadMain(Scheduler& s, Seat* seat, HINSTANCE instance, std::function<int()> body,
                    std::function<void(HINSTANCE, int)> ended)
{
    SitDown(seat);
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        WaitForTurn(s, *seat, lock);
    }
    seat->starting = false;
    bool stopped = seat->stopping;
    if (!stopped) {
        try {
            int result = RunAsTask(instance, body);
            // What the task left behind goes as its own (a fault has ended it already).
            if (MakeCurrentTask(instance)) {
                DestroyInstance(instance);
            }
            MakeCurrentTask(0);
            if (ended) {
                ended(instance, result);
            }
        } catch (const TaskThreadStopped&) {
            stopped = true;
        }
    }
    // What the body and the callback hold goes while this thread still holds the processor.
    body = nullptr;
    ended = nullptr;
    // Leaving: the processor goes to the next seat that can run, or to the input thread.
    seat->finished = true;
    seat->task = 0;
    --s.taskThreads;
    s.multitasking = s.taskThreads > 0;
    Seat* next = stopped ? nullptr : NextReady(*seat);
    if (next == nullptr) {
        next = InputSeatRecord();
    }
    SitDown(nullptr);
    Give(s, *next);
}

}  // namespace

void SetSchedulerHooks(SchedulerHooks hooks) { scheduler().hooks = std::move(hooks); }

bool Multitasking() { return scheduler().multitasking.load(); }

SeatId CurrentSeat()
{
    Seat* me = Me();
    return me == nullptr ? 0 : me->id;
}

SeatId InputSeat()
{
    Seat* input = InputSeatRecord();
    return input == nullptr ? 0 : input->id;
}

bool OnInputThread()
{
    Seat* me = Me();
    return me != nullptr && me == InputSeatRecord();
}

SeatId SeatOfTask(HTASK task)
{
    if (task == 0) {
        return 0;
    }
    for (auto& seat : scheduler().seats) {
        if (seat->task == task && !seat->finished) {
            return seat->id;
        }
    }
    return 0;
}

void NoteSeatTask(HTASK task)
{
    if (Seat* me = Me()) {
        me->task = task;
    }
}

void ForgetTaskInSeats(HTASK task)
{
    for (auto& seat : scheduler().seats) {
        if (seat->task == task) {
            seat->task = 0;
        }
        ForgetTaskInRegister(seat->dsRegister, task);
    }
}

void WaitUntil(const std::function<bool()>& satisfied, WaitFor what)
{
    Scheduler& s = scheduler();
    Seat* me = Me();
    if (me == nullptr) {
        return;
    }
    me->waits.push_back(&satisfied);
    struct Pop {
        Seat& seat;
        ~Pop() { seat.waits.pop_back(); }
    } pop{*me};
    int idleRounds = 0;
    for (;;) {
        if (StopIfStopping(*me)) {
            return;
        }
        if (s.hooks.serveIncoming) {
            s.hooks.serveIncoming();
        }
        if (satisfied()) {
            return;
        }
        if (Seat* next = NextReady(*me)) {
            idleRounds = 0;
            PassAndWait(*me, *next, what == WaitFor::reply);
            continue;
        }
        Seat* input = InputSeatRecord();
        if (me != input) {
            PassAndWait(*me, *input);
            continue;
        }
        // Nobody can go on: the input thread waits for input. When none can come the waiters see
        // the end of the input; should nobody take it, the wait ends rather than spin.
        if (s.hooks.fetchInput && s.hooks.fetchInput()) {
            idleRounds = 0;
        } else if (++idleRounds > 2) {
            return;
        }
    }
}

bool AnotherSeatReady()
{
    Seat* me = Me();
    for (auto& seat : scheduler().seats) {
        if (seat.get() != me && Ready(*seat)) {
            return true;
        }
    }
    return false;
}

bool YieldToOthers()
{
    Seat* me = Me();
    if (me == nullptr || !Multitasking() || StopIfStopping(*me)) {
        return false;
    }
    Seat* next = NextReady(*me);
    if (next == nullptr) {
        return false;
    }
    PassAndWaitReady(*me, *next);
    StopIfStopping(*me);
    if (scheduler().hooks.serveIncoming) {
        scheduler().hooks.serveIncoming();
    }
    return true;
}

void SwitchToSeat(SeatId id)
{
    Seat* me = Me();
    Seat* to = FindSeat(id);
    if (me == nullptr || to == nullptr || to == me || StopIfStopping(*me)) {
        return;
    }
    PassAndWaitReady(*me, *to);
    StopIfStopping(*me);
}

void StopTaskThreads()
{
    Scheduler& s = scheduler();
    Seat* me = Me();
    for (auto& seat : s.seats) {
        if (seat.get() == me || seat->finished) {
            continue;
        }
        seat->stopping = true;
        if (me != nullptr) {
            // It unwinds with the processor and gives it back when its thread ends.
            PassAndWait(*me, *seat);
        }
    }
    for (auto& seat : s.seats) {
        if (seat->thread.joinable()) {
            if (me != nullptr) {
                seat->thread.join();
            } else {
                // Only the input thread can take the others down; a machine shut down from
                // elsewhere leaves their threads asleep.
                seat->thread.detach();
                s.threadsLeftAsleep = true;
            }
        }
    }
    s.taskThreads = 0;
    s.multitasking = false;
}

SchedulerPtr MakeScheduler(Machine& machine)
{
    SchedulerPtr s(new Scheduler(machine));
    auto input = std::make_unique<Seat>();
    input->id = s->nextId++;
    input->input = true;
    input->threadId = std::this_thread::get_id();
    SitDown(input.get());
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        HandTo(*s, *input);
    }
    s->seats.push_back(std::move(input));
    return s;
}

void SchedulerDeleter::operator()(Scheduler* s) const
{
    for (auto& seat : s->seats) {
        if (seat.get() == Me()) {
            SitDown(nullptr);
        }
        seat->dsRegister = ThreadRegister{};  // its tasks are gone
    }
    // Threads that could not be unwound still sleep on the seats' condition variables: the
    // scheduler stays, never to be woken, rather than go from under them.
    if (!s->threadsLeftAsleep) {
        delete s;
    }
}

}  // namespace emu::kernel

namespace emu {

bool StartTaskThread(HINSTANCE instance, std::function<int()> body, std::function<void(HINSTANCE, int)> ended)
{
    using namespace kernel;
    Scheduler& s = scheduler();
    if (!Booted() || InstanceLayoutOf(instance).segmentSize == 0 || s.seats.empty() || !body) {
        return false;
    }
    ReapFinishedSeats();
    auto seat = std::make_unique<Seat>();
    seat->id = s.nextId++;
    seat->starting = true;
    Seat* raw = seat.get();
    s.seats.push_back(std::move(seat));
    ++s.taskThreads;
    s.multitasking = true;
    raw->thread = std::thread(TaskThreadMain, std::ref(s), raw, instance, std::move(body), std::move(ended));
    raw->threadId = raw->thread.get_id();
    return true;
}

int TaskThreadCount() { return IsBooted() ? kernel::scheduler().taskThreads : 0; }

void SettleTasks()
{
    using namespace kernel;
    if (!Multitasking() || !OnInputThread()) {
        return;
    }
    const Seat* input = InputSeatRecord();
    // Read by the other threads too: it names the input seat rather than asking who calls.
    const std::function<bool()> settled = [input] {
        for (auto& seat : scheduler().seats) {
            if (seat.get() != input && Ready(*seat)) {
                return false;
            }
        }
        return true;
    };
    WaitUntil(settled);
}

void RunUntilTaskThreadsEnd()
{
    using namespace kernel;
    if (!OnInputThread()) {
        return;
    }
    const std::function<bool()> allEnded = [] { return scheduler().taskThreads == 0; };
    WaitUntil(allEnded);
    if (!allEnded()) {
        // Nobody can go on and no input can come: the machine's shutdown takes the rest down.
        std::fprintf(stderr, "scheduler: %d task(s) wait for something that cannot come\n", scheduler().taskThreads);
    }
}

void SetSchedulerStallLimit(DWORD milliseconds)
{
    if (IsBooted()) {
        kernel::scheduler().stallLimitMs = milliseconds;
    }
}

}  // namespace emu

void Yield() { emu::kernel::YieldToOthers(); }
