// A local heap's history: the steps, the ring that bounds them, and a step as a local walk.
#include "platform/heapwalk/history.h"

#include <algorithm>

namespace emu::heapwalk {
namespace {

using localheap::HeapCall;
using localheap::HeapService;

// Turns the calls made on one local heap into a bounded list of numbered steps, and renders a step
// as a local walk or the whole list as text. The constructor stores the heap as step 0 and then
// registers for calls. From there HeapCalled and Sync compare the heap with the state in the last
// step, and what they record goes through Add, which numbers it, works out its changes and trims
// the oldest steps. The last step's state is the baseline of the next comparison, so the deque
// must always hold at least one step.
std::string Hex(WORD value) { return FormatText("%04X", value); }
std::string Decimal(WORD value) { return FormatText("%u", value); }

// A flag word of LocalAlloc or LocalReAlloc by the names of its flags.
std::string FlagsText(WORD flags)
{
    struct Name {
        WORD bits;
        const char* name;
    };
    static const Name kNames[] = {
        {LMEM_MOVEABLE, "LMEM_MOVEABLE"}, {LMEM_NOCOMPACT, "LMEM_NOCOMPACT"}, {LMEM_NODISCARD, "LMEM_NODISCARD"},
        {LMEM_ZEROINIT, "LMEM_ZEROINIT"}, {LMEM_MODIFY, "LMEM_MODIFY"},       {LMEM_DISCARDABLE, "LMEM_DISCARDABLE"},
    };
    std::string text;
    WORD rest = flags;
    for (const Name& n : kNames) {
        // A name that spans several bits counts only when all of them are set. The bits it
        // explains leave `rest`, so whatever no name covers still shows up, in hexadecimal.
        if ((flags & n.bits) == n.bits) {
            text += (text.empty() ? "" : " | ") + std::string(n.name);
            rest = static_cast<WORD>(rest & ~n.bits);
        }
    }
    if (rest != 0) {
        text += (text.empty() ? "" : " | ") + FormatText("0x%04X", rest);
    }
    // LMEM_FIXED is zero and has no bit to test, so it is named only when the whole word is 0.
    return text.empty() ? "LMEM_FIXED" : text;
}

// Takes the arguments in the order the call passed them: the flags come first for Alloc but last
// for ReAlloc.
std::vector<std::string> ArgumentTexts(const HeapCall& call)
{
    const WORD* a = call.args;
    switch (call.service) {
    case HeapService::Init:
        return {Hex(a[0]), Hex(a[1]), Hex(a[2])};
    case HeapService::Alloc:
        return {FlagsText(a[0]), Decimal(a[1])};
    case HeapService::ReAlloc:
        return {Hex(a[0]), Decimal(a[1]), FlagsText(a[2])};
    case HeapService::Free:
    case HeapService::Lock:
    case HeapService::Unlock:
        return {Hex(a[0])};
    case HeapService::Compact:
        return {Decimal(a[0])};
    case HeapService::Shrink:
        return {Hex(a[0]), Decimal(a[1])};
    }
    return {};
}

// Handles and offsets come back in hexadecimal, as the walk lists them; counts and sizes in decimal.
std::string ResultText(const HeapCall& call)
{
    switch (call.service) {
    case HeapService::Alloc:
    case HeapService::ReAlloc:
    case HeapService::Free:
    case HeapService::Lock:
        return Hex(call.result);
    case HeapService::Init:
    case HeapService::Unlock:
    case HeapService::Compact:
    case HeapService::Shrink:
        return Decimal(call.result);
    }
    return "";
}

std::string TaskText(HTASK task) { return task == 0 ? "the system" : TaskName(task) + " (task " + Hex(task) + ")"; }

}  // namespace

std::string CallText(const HeapCall& call)
{
    std::string text = std::string(localheap::HeapServiceName(call.service)) + "(";
    const std::vector<std::string> args = ArgumentTexts(call);
    for (size_t i = 0; i < args.size(); ++i) {
        text += (i == 0 ? "" : ", ") + args[i];
    }
    return text + ") = " + ResultText(call);
}

// A capacity of 0 is raised to 1, so that a new step can always stand beside the state it is
// compared with.
HeapHistory::HeapHistory(WORD selector, size_t capacity) : selector_(selector), capacity_(std::max<size_t>(1, capacity))
{
    const LocalWalkView segment = WalkSegment(selector);
    // Role and owner are read once and kept, since ViewOfStep needs them even for steps taken
    // after the segment is gone.
    role_ = segment.role;
    owner_ = segment.owner;
    HeapStep start;
    start.what = "the heap when the walk began";
    start.state = localheap::StateOf(selector);
    start.check = segment.check;
    steps_.push_back(std::move(start));
    // Registering comes last because HeapCalled reads steps_.back() at once and needs step 0 to be
    // there.
    localheap::Watch(selector, this);
}

HeapHistory::~HeapHistory() { localheap::Unwatch(selector_, this); }

const HeapStep& HeapHistory::step(uint64_t number) const
{
    // Step numbers run without gaps, so the distance from first() is the index. With steps 5 to 9
    // kept, 7 is at index 2, and 3 is clamped to 5.
    const uint64_t n = std::clamp(number, first(), last());
    return steps_[static_cast<size_t>(n - first())];
}

void HeapHistory::Sync()
{
    const HeapState now = localheap::StateOf(selector_);
    if (!SameHeap(now, steps_.back().state)) {
        HeapStep step;
        step.what = "changed outside the local heap's services";
        step.state = now;
        Add(std::move(step), steps_.back().state, false);
    }
}

void HeapHistory::HeapCalled(WORD, const HeapCall& call, const HeapState& before, const HeapState& after)
{
    // A heap that differs from the last step before the call even ran was changed in between. That
    // gets its own step first, so the call is charged only with what lies between `before` and
    // `after`.
    if (!SameHeap(before, steps_.back().state)) {
        HeapStep outside;
        outside.what = "changed outside the local heap's services";
        outside.state = before;
        Add(std::move(outside), steps_.back().state, false);
    }
    // Tested after the outside change is added: that step then stands last, is not a call, and
    // keeps the lock before it from being dropped.
    if (UndoesLastLock(call, after)) {
        // A lock given back at once, as a repaint of the program's arena view does for every
        // block, changed nothing: it is no step.
        steps_.pop_back();
        return;
    }
    HeapStep step;
    step.what = CallText(call) + " by " + TaskText(call.task);
    step.state = after;
    step.isCall = true;
    step.call = call;
    // Only an Init that succeeded, with a result other than 0, is passed on as setting the heap
    // up.
    Add(std::move(step), before, call.service == HeapService::Init && call.result != 0);
}

bool HeapHistory::UndoesLastLock(const HeapCall& call, const HeapState& after) const
{
    // The state before the lock is needed for the comparison, and trimming can have dropped it.
    // With a capacity of 1, after locks of A and B and an unlock of B, only A's lock is left, so
    // unlocking A becomes a step.
    if (call.service != HeapService::Unlock || steps_.size() < 2) {
        return false;
    }
    const HeapStep& last = steps_.back();
    return last.isCall && last.call.service == HeapService::Lock && last.call.args[0] == call.args[0] &&
           SameHeap(after, steps_[steps_.size() - 2].state);
}

void HeapHistory::Add(HeapStep step, const HeapState& before, bool heapSetUp)
{
    // Counted from the last step still in the list, so the number of a lock that was taken back is
    // used again.
    step.number = steps_.back().number + 1;
    step.changes = ChangesBetween(before, step.state, heapSetUp);
    if (step.state.present && !step.state.walk.valid) {
        step.check = CheckLocalHeap(selector_);
    }
    // With a capacity of 2, adding step 3 to steps 0 to 2 drops step 0 and leaves 1 to 3.
    steps_.push_back(std::move(step));
    // The oldest state kept stays as the first step shown; `capacity_` steps follow it.
    while (steps_.size() > capacity_ + 1) {
        steps_.pop_front();
    }
}

LocalWalkView ViewOfStep(const HeapHistory& history, const HeapStep& step)
{
    LocalWalkView view;
    view.selector = history.selector();
    view.present = step.state.present;
    view.role = history.role_;
    view.owner = history.owner_;
    if (view.present) {
        view.segmentSize = step.state.segmentSize;
        view.check = step.check;
        AddWalkRows(view, step.state.walk);
    }
    for (const BlockChange& change : step.changes) {
        if (!change.from.empty() && (change.kind == ChangeKind::Moved || change.kind == ChangeKind::Freed ||
                                     change.kind == ChangeKind::Discarded)) {
            view.formerPlaces.emplace_back(change.from.arena, change.from.end);
        }
        const std::string mark = ChangeMark(change);
        if (mark.empty()) {
            continue;
        }
        // A change with a handle marks the row with that handle, wherever the block now lies. One
        // without is matched by its new header address among the rows that have no handle either.
        // Several marks on one row are joined by commas.
        for (LocalRow& row : view.rows) {
            const bool same = change.handle != 0 ? row.handle == change.handle
                                                 : row.handle == 0 && !row.discarded && row.arena == change.to.arena;
            if (same) {
                row.mark += (row.mark.empty() ? "" : ", ") + mark;
            }
        }
    }
    std::string changes;
    for (const BlockChange& change : step.changes) {
        changes += (changes.empty() ? "" : "; ") + ChangeText(change);
    }
    // The total is the last step's number, not the count of steps kept, so it goes on growing
    // after old steps are dropped.
    view.stepLines = {
        FormatText("Step %llu of %llu: ", static_cast<unsigned long long>(step.number),
                   static_cast<unsigned long long>(history.last())) +
            step.what,
        step.number == 0 ? std::string("Changes: none yet") : "Changes: " + (changes.empty() ? "none" : changes),
    };
    return view;
}

std::string HistoryText(const HeapHistory& history)
{
    std::string text = FormatText("History: steps %llu to %llu\n", static_cast<unsigned long long>(history.first()),
                                  static_cast<unsigned long long>(history.last()));
    for (const HeapStep& step : history.steps()) {
        text += FormatText("Step %llu: ", static_cast<unsigned long long>(step.number)) + step.what + "\n";
        for (const BlockChange& change : step.changes) {
            text += "  " + ChangeText(change) + "\n";
        }
    }
    return text;
}

}  // namespace emu::heapwalk
