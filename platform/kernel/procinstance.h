// Procedure instances as the task manager sees them.
#pragma once

#include <typeinfo>
#include <vector>

#include "platform/win16.h"

namespace emu::kernel {

constexpr WORD kThunkBytes = 8;
constexpr DWORD kThunkSegmentBytes = 0x2000;
constexpr size_t kThunksPerSegment = kThunkSegmentBytes / kThunkBytes;

// The host procedure behind one thunk.
struct Thunk {
    HostProc proc = nullptr;
    const std::type_info* signature = nullptr;
    HINSTANCE instance = 0;
    bool live = false;
};

struct ThunkSegment {
    WORD selector = 0;
    std::vector<Thunk> thunks = std::vector<Thunk>(kThunksPerSegment);
};

// Every thunk segment and its entries; the kernel's state owns it.
struct ThunkTable {
    std::vector<ThunkSegment> segments;
    size_t cursor = 0;  // next entry to try, counted over all segments
};

// Frees every procedure instance made for the instance (when its task ends).
void FreeProcInstancesOf(HINSTANCE instance);

}  // namespace emu::kernel
