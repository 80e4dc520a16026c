// The global heap, with the protected-mode behaviour programs of the time relied on.
//
// A segment's bytes never move on the host (the descriptor table reserves 64 KB for each), so
// "moveable" only decides what the handle looks like and how locks count:
// - a moveable segment's handle is its selector - 1 (handles end in 6 or E, selectors in 7 or F);
//   a fixed segment's handle is its selector; every service takes either;
// - only discardable segments count locks; GlobalLock of any other segment just returns its
//   selector, so GlobalFree releases it whether or not it was "locked";
// - GlobalReAlloc keeps the selector and the host storage; grown bytes read as zero.
// Sizes are rounded up to a multiple of 16 bytes (a paragraph), and GlobalSize reports the
// rounded size. Every new segment starts zero-filled, GMEM_ZEROINIT or not.
#include "platform/kernel/globalheap.h"

#include <algorithm>

#include "platform/kernel/kernel_state.h"
#include "platform/kernel/system.h"
#include "platform/memory/descriptors.h"

namespace emu::kernel {
namespace {

constexpr DWORD kParagraph = 16;
constexpr BYTE kMaxLockCount = 0xFF;

GlobalHeap& heap() { return Kernel().globalHeap; }

memory::SegmentKind DescriptorKindFor(GlobalKind kind)
{
    switch (kind) {
    case GlobalKind::Thunks:
        return memory::SegmentKind::Thunks;
    case GlobalKind::Display:
        return memory::SegmentKind::Display;
    case GlobalKind::TaskDatabase:
        return memory::SegmentKind::System;
    case GlobalKind::Allocated:
    case GlobalKind::InstanceData:
        break;
    }
    return memory::SegmentKind::Data;
}

// Rounded size, or 0 when the request is larger than a segment can be.
DWORD RoundedSize(DWORD bytes)
{
    if (bytes > memory::kMaxSegmentSize) {
        return 0;
    }
    return (bytes + kParagraph - 1) & ~(kParagraph - 1);
}

bool FitsInLimit(const GlobalHeap& heap, DWORD growth)
{
    const DWORD limit = GlobalHeapLimit();
    return growth <= limit - std::min(limit, heap.bytesInUse);
}

// The arena a 16-bit value names in `heap`: a selector of any live segment, or the handle of a
// moveable one. Anything else (another number a user typed, a handle of a freed segment) names
// nothing. A selector ends in 7 and a handle in 6, so both give their descriptor index as the
// value's top 13 bits.
GlobalArena* Find(const GlobalHeap& heap, WORD value)
{
    if ((value & 6) != 6) {
        return nullptr;
    }
    const auto& byIndex = heap.byIndex;
    size_t index = memory::IndexOfSelector(value);
    GlobalArena* arena = index < byIndex.size() ? byIndex[index] : nullptr;
    bool isHandle = (value & 1) == 0;
    return arena == nullptr || (isHandle && !arena->moveable) ? nullptr : arena;
}

// The same in the booted machine's heap; none before boot.
GlobalArena* Find(WORD value) { return Booted() ? Find(heap(), value) : nullptr; }

// Takes the record out of the index by descriptor; the caller erases it from the map.
void Unindex(GlobalHeap& heap, WORD selector) { heap.byIndex[memory::IndexOfSelector(selector)] = nullptr; }

// Segments the system keeps for itself: a program may look at them but not free or resize them.
bool BelongsToSystem(const GlobalArena& arena)
{
    return arena.kind != GlobalKind::Allocated && arena.kind != GlobalKind::InstanceData;
}

bool SetSize(GlobalHeap& heap, GlobalArena& arena, DWORD size)
{
    if (!memory::ResizeSegment(*arena.segment, size)) {
        return false;
    }
    heap.bytesInUse = heap.bytesInUse - arena.size + size;
    arena.size = size;
    return true;
}

WORD FlagsOf(const GlobalArena& arena)
{
    WORD flags = arena.lockCount;
    if (arena.discardable) {
        flags |= GMEM_DISCARDABLE;
    }
    if (arena.discarded) {
        flags |= GMEM_DISCARDED;
    }
    if (arena.shared) {
        flags |= GMEM_SHARE;
    }
    return flags;
}

}  // namespace

HGLOBAL AllocateGlobal(WORD flags, DWORD bytes, GlobalKind kind, HTASK owner)
{
    return Booted() ? AllocateGlobal(heap(), flags, bytes, kind, owner) : 0;
}

HGLOBAL AllocateGlobal(GlobalHeap& heap, WORD flags, DWORD bytes, GlobalKind kind, HTASK owner)
{
    const bool moveable = (flags & GMEM_MOVEABLE) != 0;
    // A moveable segment of no bytes is born discarded; a fixed one cannot be.
    const bool discarded = bytes == 0;
    if (discarded && !moveable) {
        return 0;
    }
    const DWORD size = RoundedSize(bytes);
    if ((size == 0 && !discarded) || !FitsInLimit(heap, size)) {
        return 0;
    }
    const WORD selector = memory::AllocateSegment(size, DescriptorKindFor(kind));
    if (selector == 0) {
        return 0;
    }
    GlobalArena arena;
    arena.selector = selector;
    arena.segment = memory::FindSegment(selector);
    arena.size = size;
    arena.moveable = moveable;
    arena.discardable = moveable && (flags & GMEM_DISCARDABLE) != 0;
    arena.discarded = discarded;
    arena.shared = (flags & GMEM_SHARE) != 0;
    arena.owner = owner;
    arena.kind = kind;
    size_t index = memory::IndexOfSelector(selector);
    if (index >= heap.byIndex.size()) {
        heap.byIndex.resize(index + 1, nullptr);
    }
    heap.byIndex[index] = &(heap.arenas[selector] = arena);
    heap.bytesInUse += size;
    return arena.handle();
}

WORD GlobalSelectorOf(WORD handleOrSelector)
{
    const GlobalArena* arena = Find(handleOrSelector);
    return arena == nullptr ? 0 : arena->selector;
}

void ReleaseGlobal(WORD selector)
{
    auto& arenas = heap().arenas;
    auto it = arenas.find(selector);
    if (it == arenas.end()) {
        return;
    }
    heap().bytesInUse -= it->second.size;
    memory::FreeSegment(selector);
    Unindex(heap(), selector);
    arenas.erase(it);
}

void ReleaseGlobalsOwnedBy(HTASK owner)
{
    if (owner == 0) {
        return;  // the system's segments live until shutdown
    }
    auto& arenas = heap().arenas;
    for (auto it = arenas.begin(); it != arenas.end();) {
        if (it->second.owner == owner) {
            heap().bytesInUse -= it->second.size;
            memory::FreeSegment(it->first);
            Unindex(heap(), it->first);
            it = arenas.erase(it);
        } else {
            ++it;
        }
    }
}

void SetGlobalOwner(WORD selector, HTASK owner)
{
    if (GlobalArena* arena = Find(selector)) {
        arena->owner = owner;
    }
}

void SetHoldsLocalHeap(WORD selector, bool holds)
{
    if (GlobalArena* arena = Find(selector)) {
        arena->holdsLocalHeap = holds;
    }
}

}  // namespace emu::kernel

using emu::kernel::Find;

HGLOBAL GlobalAlloc(WORD flags, DWORD bytes)
{
    if (!emu::kernel::Booted() || emu::ShouldFail("GlobalAlloc")) {
        return 0;
    }
    return emu::kernel::AllocateGlobal(flags, bytes, emu::GlobalKind::Allocated, GetCurrentTask());
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, DWORD bytes, WORD flags)
{
    if (!emu::kernel::Booted()) {
        return 0;
    }
    // Every growth of a local heap comes here: the machine's state is read once, and fault
    // injection counts the call inline.
    emu::kernel::KernelState& k = emu::kernel::Kernel();
    if (emu::kernel::ShouldFailBooted(k.faultInjection, "GlobalReAlloc")) {
        return 0;
    }
    emu::kernel::GlobalHeap& heap = k.globalHeap;
    auto* arena = Find(heap, handle);
    if (arena == nullptr || emu::kernel::BelongsToSystem(*arena)) {
        return 0;
    }
    if ((flags & GMEM_MODIFY) != 0) {
        // Flags only. A fixed segment may become moveable (its handle changes accordingly);
        // only a moveable one may be discardable.
        if ((flags & GMEM_MOVEABLE) != 0) {
            arena->moveable = true;
        }
        if (arena->moveable && arena->kind == emu::GlobalKind::Allocated) {
            arena->discardable = (flags & GMEM_DISCARDABLE) != 0;
        }
        return arena->handle();
    }
    if (bytes == 0) {
        // Discarding (GlobalDiscard): only an unlocked moveable segment of the program's own.
        if ((flags & GMEM_MOVEABLE) == 0 || !arena->moveable || arena->lockCount != 0 ||
            arena->kind != emu::GlobalKind::Allocated) {
            return 0;
        }
        if (!emu::kernel::SetSize(heap, *arena, 0)) {
            return 0;
        }
        arena->discarded = true;
        return arena->handle();
    }
    const DWORD size = emu::kernel::RoundedSize(bytes);
    if (size == 0 || (size > arena->size && !emu::kernel::FitsInLimit(heap, size - arena->size))) {
        return 0;
    }
    if (!emu::kernel::SetSize(heap, *arena, size)) {
        return 0;
    }
    arena->discarded = false;
    return arena->handle();
}

FARPTR GlobalLock(HGLOBAL handle)
{
    if (!emu::kernel::Booted() || emu::ShouldFail("GlobalLock")) {
        return 0;
    }
    auto* arena = Find(handle);
    if (arena == nullptr || arena->discarded) {
        return 0;
    }
    if (arena->discardable) {
        if (arena->lockCount == emu::kernel::kMaxLockCount) {
            return 0;  // the count never wraps
        }
        ++arena->lockCount;
    }
    return MAKELP(arena->selector, 0);
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    auto* arena = Find(handle);
    if (arena == nullptr || arena->lockCount == 0) {
        return FALSE;
    }
    --arena->lockCount;
    return arena->lockCount != 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    if (!emu::kernel::Booted() || emu::ShouldFail("GlobalFree")) {
        return handle;
    }
    auto* arena = Find(handle);
    // An instance's data segment ends with its task; the system's segments live until shutdown.
    if (arena == nullptr || arena->kind != emu::GlobalKind::Allocated || arena->lockCount != 0) {
        return handle;
    }
    emu::kernel::ReleaseGlobal(arena->selector);
    return 0;
}

DWORD GlobalSize(HGLOBAL handle)
{
    const auto* arena = Find(handle);
    return arena == nullptr ? 0 : arena->size;
}

WORD GlobalFlags(HGLOBAL handle)
{
    const auto* arena = Find(handle);
    return arena == nullptr ? 0 : emu::kernel::FlagsOf(*arena);
}

DWORD GlobalHandle(WORD selector)
{
    const auto* arena = Find(selector);
    return arena == nullptr ? 0 : static_cast<DWORD>(MAKELONG(arena->handle(), arena->selector));
}

namespace emu {

std::vector<GlobalSegmentInfo> GlobalSegments()
{
    std::vector<GlobalSegmentInfo> list;
    if (!kernel::Booted()) {
        return list;
    }
    for (const auto& [selector, arena] : kernel::heap().arenas) {
        GlobalSegmentInfo info;
        info.selector = selector;
        info.handle = arena.handle();
        info.size = arena.size;
        info.lockCount = arena.lockCount;
        info.flags = kernel::FlagsOf(arena);
        info.moveable = arena.moveable;
        info.owner = arena.owner;
        info.kind = arena.kind;
        info.holdsLocalHeap = arena.holdsLocalHeap;
        list.push_back(info);
    }
    return list;
}

DWORD GlobalHeapBytesInUse() { return kernel::Booted() ? kernel::heap().bytesInUse : 0; }

const char* GlobalKindName(GlobalKind kind)
{
    switch (kind) {
    case GlobalKind::Allocated:
        return "allocated";
    case GlobalKind::InstanceData:
        return "instance data";
    case GlobalKind::TaskDatabase:
        return "task database";
    case GlobalKind::Thunks:
        return "procedure instances";
    case GlobalKind::Display:
        return "display memory";
    }
    return "?";
}

}  // namespace emu
