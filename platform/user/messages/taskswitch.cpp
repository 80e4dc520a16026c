// Messages between tasks on threads of their own, and what USER tells the kernel's scheduler:
// whether a task can go on, how it answers messages other tasks sent it, and how the input
// thread waits for input.
#include "platform/user/messages/taskswitch.h"

#include <map>
#include <memory>

#include "platform/kernel/scheduler.h"
#include "platform/user/messages/queue.h"
#include "platform/user/user_state.h"
#include "platform/user/windows/state.h"
#include "platform/user/windows/window.h"

namespace emu::user {
namespace {

struct PendingSend {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    kernel::SeatId sender = 0;
    bool done = false;
    LRESULT result = 0;
};

}  // namespace

struct Sends {
    // Messages sent to each task and not yet taken up, oldest first.
    std::map<HTASK, std::deque<std::shared_ptr<PendingSend>>> incoming;
    // How deep each task is in answering other tasks' messages.
    std::map<HTASK, int> serving;
    // Tasks whose modal loop (moving, sizing, menu tracking) waits for raw input: the events
    // that come are theirs.
    std::map<HTASK, int> rawReaders;
};

namespace {

Sends& sends() { return User().sends.get(); }

bool Matches(const MSG& m, HWND filter, UINT first, UINT last)
{
    if (filter != 0 && m.hwnd != filter && !IsChild(filter, m.hwnd)) {
        return false;
    }
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

bool AnyMatch(const std::deque<MSG>& list, HWND filter, UINT first, UINT last)
{
    for (const MSG& m : list) {
        if (Matches(m, filter, first, last)) {
            return true;
        }
    }
    return false;
}

// What NextWindowToPaint would find for the task, without painting any frame on the way.
bool HasWindowToPaint(HTASK task, HWND filter)
{
    std::vector<HWND> order = Descendants(Desktop());
    order.insert(order.begin(), Desktop());
    for (HWND h : order) {
        Window* w = Find(h);
        if (w == nullptr || (w->task != task && h != Desktop())) {
            continue;
        }
        if (filter != 0 && h != filter && !IsChild(filter, h)) {
            continue;
        }
        if ((!w->update.empty() || w->ncDirty) && IsVisibleOnScreen(h)) {
            return true;
        }
    }
    return false;
}

// Raw input is another task's for now: it has input queued that it has not read yet (it may
// want the events after it raw), or its modal loop waits for raw input.
bool RawInputIsOthers(HTASK task)
{
    for (const auto& [owner, q] : S().queues) {
        if (owner != task && !q.input.empty()) {
            return true;
        }
    }
    for (const auto& [reader, depth] : sends().rawReaders) {
        if (reader != task && depth > 0) {
            return true;
        }
    }
    return false;
}

// Whether GetMessage with this filter would find something for the task now.
bool HasMessageFor(HTASK task, HWND filter, UINT first, UINT last)
{
    State& s = S();
    if (s.inputEnded || (!s.injected.empty() && !RawInputIsOthers(task))) {
        return true;
    }
    auto it = s.queues.find(task);
    if (it != s.queues.end()) {
        const TaskQueue& q = it->second;
        if (q.quit || AnyMatch(q.posted, filter, first, last) || AnyMatch(q.input, filter, first, last)) {
            return true;
        }
    }
    bool paintWanted = (first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last);
    return paintWanted && HasWindowToPaint(task, filter);
}

bool HasIncoming(HTASK task)
{
    auto it = sends().incoming.find(task);
    return it != sends().incoming.end() && !it->second.empty();
}

std::shared_ptr<PendingSend> TakeIncoming(HTASK task)
{
    auto it = sends().incoming.find(task);
    if (it == sends().incoming.end() || it->second.empty()) {
        return nullptr;
    }
    std::shared_ptr<PendingSend> send = it->second.front();
    it->second.pop_front();
    return send;
}

// Runs the window procedure for one message another task sent. The answer is there also when
// the procedure faults: the sender gets 0 and goes on.
void Answer(PendingSend& send, HTASK me)
{
    struct Done {
        PendingSend& send;
        HTASK task;
        ~Done()
        {
            send.done = true;
            // A task that ended meanwhile (a fault in the procedure) is forgotten already.
            auto it = sends().serving.find(task);
            if (it != sends().serving.end() && --it->second <= 0) {
                sends().serving.erase(it);
            }
        }
    } done{send, me};
    ++sends().serving[me];
    Window* w = Find(send.hwnd);
    if (w != nullptr && w->task == me) {
        send.result = CallProc(w->proc, send.hwnd, send.message, send.wParam, send.lParam);
    }
}

// Answers, on the current task's thread, every message other tasks sent it; each sender goes on
// as soon as its answer is there.
void ServeIncoming()
{
    const HTASK me = emu::CurrentTask();
    if (me == 0) {
        return;
    }
    while (std::shared_ptr<PendingSend> send = TakeIncoming(me)) {
        Answer(*send, me);
        kernel::SwitchToSeat(send->sender);
    }
}

// On the input thread, when no task can go on: one input event (or the idle handler's turn).
bool FetchInput()
{
    display::InputEvent event;
    if (TakeRawInput(event, true)) {
        S().injected.push_front(event);
        return true;
    }
    return !S().inputEnded;
}

// A task that ends answers nothing more: whoever waits for it gets 0.
void ForgetTask(HTASK task)
{
    auto it = sends().incoming.find(task);
    if (it != sends().incoming.end()) {
        for (auto& send : it->second) {
            send->done = true;
            send->result = 0;
        }
        sends().incoming.erase(it);
    }
    sends().serving.erase(task);
    sends().rawReaders.erase(task);
}

// The kernel ends a task: its windows go (their procedures are the task's code; should that
// fault again, the rest go without it) and the classes it registered pass on.
void OnTaskEnd(HTASK task, HINSTANCE instance)
{
    ForgetTask(task);
    if (!WindowSystemStarted()) {
        return;
    }
    try {
        DestroyTaskWindows(task);
    } catch (const GeneralProtectionFault&) {
        for (auto& [hwnd, w] : S().windows) {
            if (w->task == task && hwnd != Desktop()) {
                w->proc = DefWindowProc;
            }
        }
        try {
            DestroyTaskWindows(task);
        } catch (const GeneralProtectionFault&) {
        }
    }
    HandOnClassesOf(instance);
}

}  // namespace

void InstallTaskSwitching()
{
    kernel::SetSchedulerHooks({HasIncoming, ServeIncoming, FetchInput});
    AddTaskEndHook(OnTaskEnd);
}

bool MayTakeRawInput(HTASK task) { return !kernel::Multitasking() || !RawInputIsOthers(task); }

bool RunsOnOtherThread(const Window& w)
{
    const kernel::SeatId seat = kernel::SeatOfTask(w.task);
    return seat != 0 && seat != kernel::CurrentSeat();
}

LRESULT SendToOtherTask(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    auto send = std::make_shared<PendingSend>();
    send->hwnd = hwnd;
    send->message = message;
    send->wParam = wParam;
    send->lParam = lParam;
    send->sender = kernel::CurrentSeat();
    const HTASK receiver = w->task;
    sends().incoming[receiver].push_back(send);
    const std::function<bool()> answered = [send] { return send->done; };
    kernel::WaitUntil(answered, kernel::WaitFor::reply);
    if (!send->done) {
        // The wait ended without an answer (nobody could go on): take the message back.
        auto it = sends().incoming.find(receiver);
        if (it != sends().incoming.end()) {
            std::erase(it->second, send);
        }
        return 0;
    }
    return send->result;
}

bool InInterTaskSend()
{
    auto it = sends().serving.find(emu::CurrentTask());
    return it != sends().serving.end() && it->second > 0;
}

void WaitForMessages(HTASK task, HWND filter, UINT first, UINT last)
{
    const std::function<bool()> something = [=] { return HasMessageFor(task, filter, first, last); };
    kernel::WaitUntil(something);
}

void WaitForRawInput()
{
    const HTASK me = emu::CurrentTask();
    struct Reading {
        HTASK task;
        explicit Reading(HTASK t) : task(t) { ++sends().rawReaders[task]; }
        ~Reading()
        {
            auto it = sends().rawReaders.find(task);
            if (it != sends().rawReaders.end() && --it->second <= 0) {
                sends().rawReaders.erase(it);
            }
        }
    } reading(me);
    const std::function<bool()> arrived = [] { return !S().injected.empty() || S().inputEnded; };
    kernel::WaitUntil(arrived);
}

}  // namespace emu::user
