// The history of one local heap while the local walk watches it: every call of the heap's
// services that may change it is a step, with the call, its result, the task that made it, what
// it changed and the heap as it was after it. Step 0 is the heap as the watch found it. A change
// made some other way (the segment freed or resized by the global heap's services) is a step of
// its own when it is noticed. The history keeps the last `capacity` steps after the oldest state
// it has kept; the numbers of later steps go on counting.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/heapwalk/changes.h"
#include "platform/heapwalk/listing.h"

namespace emu::heapwalk {

struct HeapStep {
    uint64_t number = 0;
    std::string what;  // "LocalAlloc(LMEM_MOVEABLE, 1024) = 0046 by TARVEL (task 0A5F)", ...
    std::vector<BlockChange> changes;
    HeapState state;        // the heap after the step
    HeapCheckResult check;  // the heap check's findings, when the heap cannot be walked
    // What the step was, for taking a lock given back at once as no step at all.
    bool isCall = false;
    localheap::HeapCall call;
};

// The call as a line: "LocalReAlloc(0046, 300, LMEM_MOVEABLE) = 0046".
std::string CallText(const localheap::HeapCall& call);

class HeapHistory final : public localheap::HeapWatcher {
public:
    // Starts watching the segment; step 0 is the heap now.
    HeapHistory(WORD selector, size_t capacity);
    ~HeapHistory() override;
    HeapHistory(const HeapHistory&) = delete;
    HeapHistory& operator=(const HeapHistory&) = delete;

    WORD selector() const { return selector_; }
    // Oldest first; never empty.
    const std::deque<HeapStep>& steps() const { return steps_; }
    uint64_t first() const { return steps_.front().number; }
    uint64_t last() const { return steps_.back().number; }
    const HeapStep& step(uint64_t number) const;  // clamped to the steps kept
    // Notices a change made outside the local heap's services since the last step.
    void Sync();

    void HeapCalled(WORD selector, const localheap::HeapCall& call, const HeapState& before,
                    const HeapState& after) override;

private:
    void Add(HeapStep step, const HeapState& before, bool heapSetUp);
    bool UndoesLastLock(const localheap::HeapCall& call, const HeapState& after) const;

    WORD selector_;
    size_t capacity_;
    // What the segment is and who owns it, as the walk found it when the watch began.
    SegmentRole role_;
    std::string owner_;
    std::deque<HeapStep> steps_;

    friend LocalWalkView ViewOfStep(const HeapHistory& history, const HeapStep& step);
};

// The local walk of a step: the heap as it was after it, with the blocks it touched marked and
// the two lines that say what it was ("Step 3 of 5: ..." and its changes).
LocalWalkView ViewOfStep(const HeapHistory& history, const HeapStep& step);
// The whole history as text, for Save: one line per step and one per change below it.
std::string HistoryText(const HeapHistory& history);

}  // namespace emu::heapwalk
