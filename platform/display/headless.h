// The headless display: the screen without a window, a virtual clock, and input from a queue
// that a test or a script fills.
#pragma once

#include <deque>

#include "platform/display/input.h"

namespace emu::display {

// Input pushed in advance and handed out in order; when it runs out, next() says false, waiting
// or not (nothing more can come while the queue's owner is not running).
class QueuedInput final : public InputSource {
public:
    void push(const InputEvent& event) { events_.push_back(event); }
    size_t pending() const { return events_.size(); }
    void clear() { events_.clear(); }
    // An event stamped later than the clock moves the virtual clock to its time; one stamped 0
    // gets the time it is taken.
    bool next(InputEvent& event, bool wait) override;

private:
    std::deque<InputEvent> events_;
};

// Makes the screen (width x height), turns the virtual clock on and makes input the input
// source. No window is opened.
void StartHeadless(QueuedInput& input, int width = 640, int height = 480);

}  // namespace emu::display
