// The monochrome display adapter's text memory, physical segment 0xB000. The adapter has 4 KB;
// the screen shows its first 4000 bytes (80 x 25 cells of character and attribute).
#include <algorithm>

#include "platform/kernel/globalheap.h"
#include "platform/kernel/kernel_state.h"
#include "platform/kernel/outputs.h"
#include "platform/kernel/system.h"
#include "platform/memory/descriptors.h"

// The selector programs read to reach the adapter, as the platform exports it: a variable of the
// program's own, so it stays outside the machine; the kernel sets it as a machine starts and goes.
WORD __B000H = 0;

namespace emu {
namespace {
constexpr DWORD kAdapterMemoryBytes = 0x1000;
}  // namespace

namespace kernel {

void BootMonoDisplay(KernelState& kernel)
{
    // A fixed segment's handle is its selector.
    __B000H = AllocateGlobal(kernel.globalHeap, GMEM_FIXED, kAdapterMemoryBytes, GlobalKind::Display, 0);
}

void ShutdownMonoDisplay() { __B000H = 0; }

}  // namespace kernel

std::vector<BYTE> MonoDisplayBytes()
{
    std::vector<BYTE> bytes(kMonoDisplayBytes, 0);
    if (kernel::Booted() && memory::FindSegment(__B000H) != nullptr) {
        const BYTE* screen = memory::Resolve(__B000H, 0, kMonoDisplayBytes);
        std::copy(screen, screen + kMonoDisplayBytes, bytes.begin());
    }
    return bytes;
}

}  // namespace emu
