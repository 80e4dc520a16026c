// The memory layer's part of the machine.
#pragma once

#include "platform/machine/machine.h"
#include "platform/memory/descriptors.h"

namespace emu::memory {

struct MemoryState {
    MemoryState();

    DescriptorTable descriptors;
    // The task a fault is recorded against: the kernel says which runs (null: the system).
    WORD (*faultingTask)() = nullptr;
};

// This layer's state on the machine booted now.
inline MemoryState& Memory() { return TheMachine().memory(); }

// The live segment the selector names, or null. Inline, for the checks every far access makes.
// The descriptor index (selector / 8) of any 16-bit value is below the table's 8192 entries, so
// the lookup needs no bound; index 0 is never handed out, so it is never live.
inline Segment* LiveSegment(WORD selector)
{
    static_assert(kDescriptorCount == 0x10000 / 8, "every selector's index is inside the table");
    if ((selector & 7) != 7) {
        return nullptr;
    }
    Segment& s = Memory().descriptors.segments[IndexOfSelector(selector)];
    return s.live ? &s : nullptr;
}

// Resolve's fault: the selector names no live segment, or the range passes its limit. Out of
// line and cold, so that the checks need no stack frame.
[[noreturn]] void RaiseResolveFault(WORD selector, DWORD offset);

// Resolve, inline: the host address of bytes [offset, offset + length) of a live segment; a
// fault otherwise. In 64 bits the range's end cannot wrap, so one comparison checks the limit.
inline BYTE* ResolveInline(WORD selector, DWORD offset, DWORD length)
{
    Segment* s = LiveSegment(selector);
    if (s == nullptr || uint64_t{offset} + length > s->size) [[unlikely]] {
        RaiseResolveFault(selector, offset);
    }
    return s->bytes + offset;
}

}  // namespace emu::memory
