// The global heap's side for the rest of the platform: segments the system allocates for itself,
// and what the task manager and the local heap tell it.
#pragma once

#include <map>
#include <vector>

#include "platform/win16.h"

namespace emu::memory {
struct Segment;
}

namespace emu::kernel {

// One global segment's record.
struct GlobalArena {
    WORD selector = 0;
    // The segment's descriptor, found once: the table's entries stay where they are while the
    // machine lives, and the record goes with the segment.
    memory::Segment* segment = nullptr;
    DWORD size = 0;  // rounded; 0 while discarded
    bool moveable = false;
    bool discardable = false;
    bool discarded = false;
    bool shared = false;
    BYTE lockCount = 0;
    HTASK owner = 0;
    GlobalKind kind = GlobalKind::Allocated;
    bool holdsLocalHeap = false;

    WORD handle() const { return moveable ? static_cast<WORD>(selector - 1) : selector; }
};

// The global heap; the kernel's state owns it.
struct GlobalHeap {
    std::map<WORD, GlobalArena> arenas;  // by selector
    // The same records by descriptor index (selector / 8), so that a service finds its segment
    // without a search; null where no segment is.
    std::vector<GlobalArena*> byIndex;
    DWORD bytesInUse = 0;
};

// Allocates a global segment as GlobalAlloc does, for the given owner and purpose, without
// consulting fault injection. Returns its handle (the selector - 1 when moveable), 0 on failure.
HGLOBAL AllocateGlobal(WORD flags, DWORD bytes, GlobalKind kind, HTASK owner);
// The same in a given heap, for the kernel's state while it is being made.
HGLOBAL AllocateGlobal(GlobalHeap& heap, WORD flags, DWORD bytes, GlobalKind kind, HTASK owner);
// The selector of the live global segment that a handle or selector names; 0 if none.
WORD GlobalSelectorOf(WORD handleOrSelector);
void SetGlobalOwner(WORD selector, HTASK owner);
// Frees a global segment whatever it is (no lock or purpose checks).
void ReleaseGlobal(WORD selector);
// Frees every segment the task owns.
void ReleaseGlobalsOwnedBy(HTASK owner);
// LocalInit calls this once a segment holds a local heap, so that the heap walker can tell.
void SetHoldsLocalHeap(WORD selector, bool holds);

}  // namespace emu::kernel
