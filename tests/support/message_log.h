// The message log: what the tests' window procedures receive, in order, with how each message
// came (called, dispatched from the queue, or sent by another task) as far as that can be seen.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/win16.h"

namespace testsupport {

// How a message came to the window procedure.
enum class Arrival : uint8_t {
    // Called: sent by the task itself or by the system inside a call, or dispatched by a loop
    // that does not go through the log (the system's modal loops, emu::PumpMessages).
    Called,
    // Taken from the queue and handed over by MessageLog::Dispatch (or Pump).
    Dispatched,
    // Sent by another task: the procedure ran inside InSendMessage.
    FromOtherTask,
};

struct Received {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    Arrival arrival = Arrival::Called;
};

class MessageLog {
public:
    // Records a message as the window procedure receives it; the first thing a recording
    // procedure does.
    void Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // DispatchMessage, noting that the message the window procedure now receives came from the
    // queue.
    LONG Dispatch(const MSG& msg);
    // The settle step of a test's own loop: translates and dispatches (through the log) every
    // message the current task has queued, until none is left or the quit message comes (it is
    // left queued). True when the queue emptied.
    bool Pump(int limit = 100000);

    // The entries whose message is among `wanted`, of every window or of one, in order.
    std::vector<Received> Of(const std::vector<UINT>& wanted) const;
    std::vector<Received> Of(HWND hwnd, const std::vector<UINT>& wanted) const;

    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    const Received& back() const { return entries_.back(); }
    std::vector<Received>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Received>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Received> entries_;
    // The message Dispatch hands over, until its window procedure records it.
    const MSG* dispatching_ = nullptr;
};

// The one log that the recording window procedures of every test write to; the booted machine
// fixture empties it when it starts.
MessageLog& Log();

// A message's name as the platform spells it ("WM_CREATE", "WM_USER+2"), its number in
// hexadecimal when it has none.
std::string MessageName(UINT message);
// One entry in a line: window, message, parameters and arrival.
std::string Describe(const Received& r);
const char* ArrivalName(Arrival arrival);
// A number in hexadecimal with at least `digits` digits ("0x0010"), for the descriptions.
std::string Hex(unsigned long value, int digits);
void PrintTo(const Received& r, std::ostream* os);

}  // namespace testsupport
