// The kernel's outputs: the debug terminal and the fault reporter, and the display memory.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/win16.h"

namespace emu::kernel {

// Where OutputDebugString's text goes; the kernel's state owns it.
struct DebugTerminal {
    using Sink = std::function<void(const std::string&)>;
    std::mutex mutex;
    Sink sink;  // empty: standard output
    Sink tap;   // sees every line too, wherever the sink sends it
};

// Told of a task's fault (RunAsTask); empty: one line to standard error.
using FaultReporter = std::function<void(const FaultRecord&)>;

struct KernelState;
void BootMonoDisplay(KernelState& kernel);
void ShutdownMonoDisplay();

}  // namespace emu::kernel
