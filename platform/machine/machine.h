// The emulated machine: one object that owns what every layer of the platform keeps (memory,
// kernel, display, GDI, USER, the script runner, the heap walker). emu::Boot makes it and
// emu::Shutdown destroys it, so a new machine is the one way back to a clean state.
//
// Each layer defines its own state in its own sources; the machine holds it without seeing
// inside, so this header names the layers but includes none of them.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "platform/win16/host.h"

namespace emu {

namespace memory {
struct MemoryState;
}
namespace kernel {
struct KernelState;
}
namespace display {
struct DisplayState;
}
namespace gdi {
struct GdiState;
}
namespace user {
struct UserState;
}
namespace heapwalk {
struct HeapWalkerState;
}
namespace script {
struct ScriptState;
}

// Frees a layer's state; each layer defines it for its own type, where the type is complete.
template <class LayerState>
struct LayerStateDeleter {
    void operator()(LayerState* state) const;
};
template <class LayerState>
using LayerStatePtr = std::unique_ptr<LayerState, LayerStateDeleter<LayerState>>;

class Machine {
public:
    explicit Machine(const SystemOptions& options) : options_(options) {}
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const SystemOptions& options() const { return options_; }

    // The host thread that holds the processor: the booting thread, then whichever the
    // kernel's scheduler hands it to. Only that thread touches the machine.
    void SetProcessorHolder(std::thread::id thread) { processorHolder_.store(thread, std::memory_order_release); }
    bool HeldByCallingThread() const
    {
        return processorHolder_.load(std::memory_order_acquire) == std::this_thread::get_id();
    }

    memory::MemoryState& memory() { return *memory_; }
    kernel::KernelState& kernel() { return *kernel_; }
    display::DisplayState& display() { return *display_; }
    gdi::GdiState& gdi() { return *gdi_; }
    user::UserState& user() { return *user_; }
    heapwalk::HeapWalkerState& heapWalker() { return *heapWalker_; }
    script::ScriptState& script() { return *script_; }

    // Makes each layer's state, bottom up; a layer's making may already use the layers below.
    void Start();
    // Destroys each layer's state, top down, while the layers below stay whole.
    void Stop();

private:
    SystemOptions options_;
    std::atomic<std::thread::id> processorHolder_;
    LayerStatePtr<memory::MemoryState> memory_;
    LayerStatePtr<kernel::KernelState> kernel_;
    LayerStatePtr<display::DisplayState> display_;
    LayerStatePtr<gdi::GdiState> gdi_;
    LayerStatePtr<user::UserState> user_;
    LayerStatePtr<script::ScriptState> script_;
    LayerStatePtr<heapwalk::HeapWalkerState> heapWalker_;
};

// Each layer's state for a machine that is starting; defined by the layer.
namespace memory {
LayerStatePtr<MemoryState> MakeState(Machine& machine);
}
namespace kernel {
LayerStatePtr<KernelState> MakeState(Machine& machine);
}
namespace display {
LayerStatePtr<DisplayState> MakeState(Machine& machine);
}
namespace gdi {
LayerStatePtr<GdiState> MakeState(Machine& machine);
}
namespace user {
LayerStatePtr<UserState> MakeState(Machine& machine);
}
namespace heapwalk {
LayerStatePtr<HeapWalkerState> MakeState(Machine& machine);
}
namespace script {
LayerStatePtr<ScriptState> MakeState(Machine& machine);
}

namespace detail {
extern Machine* g_bootedMachine;
// Debug and sanitizer builds: stops the process with a message when no machine is booted or the
// calling thread does not hold its processor.
void CheckMachineAccess();
// For Boot and Shutdown alone.
void SetBootedMachine(Machine* machine);
}  // namespace detail

// The machine booted now, or null before the first Boot and after a Shutdown.
inline Machine* BootedMachine() { return detail::g_bootedMachine; }

// The machine booted now, for the platform's own code, which runs only while one is and only on
// the thread that holds its processor.
inline Machine& TheMachine()
{
#ifndef NDEBUG
    detail::CheckMachineAccess();
#endif
    return *detail::g_bootedMachine;
}

}  // namespace emu
