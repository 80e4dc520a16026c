// Selectors, descriptors and segments of the emulated machine.
//
// One descriptor table of at most 8192 entries, like a single LDT. A selector is
// descriptor index x 8 + 7 (table indicator and ring 3 set), so values look like 0x1E47.
// Every segment reserves 64 KB of host address space once, so its bytes never move on the
// host while it lives, whatever its limit becomes; only the bytes below the limit may be
// touched, and touching them goes through the bounds checks here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win16/types.h"

namespace emu::memory {

constexpr int kDescriptorCount = 8192;
constexpr DWORD kMaxSegmentSize = 0x10000;

// Descriptors below this index belong to the system and are never handed out.
constexpr int kFirstAllocatableIndex = 0x200;
constexpr int kAllocatableDescriptorCount = kDescriptorCount - kFirstAllocatableIndex;

constexpr WORD SelectorForIndex(int index) { return static_cast<WORD>(index * 8 + 7); }
constexpr int IndexOfSelector(WORD selector) { return selector >> 3; }

// What a segment is used for; the global heap and the tools that show it read this.
enum class SegmentKind : uint8_t { Data, Code, Thunks, Display, System };

// What a layer above keeps on the host about a segment's bytes (the local heap's index of its
// blocks). It goes with the segment, so it never outlives the bytes it describes.
struct SegmentCache {
    // `kind` tells one layer's cache from another's (the address of a tag of the layer's own).
    explicit SegmentCache(const void* kind) : kind_(kind) {}
    virtual ~SegmentCache() = default;
    const void* kind() const { return kind_; }

private:
    const void* kind_;
};

struct Segment {
    BYTE* bytes = nullptr;  // 64 KB reserved, zero-filled on creation
    DWORD size = 0;         // limit + 1; accesses at or past it fault
    SegmentKind kind = SegmentKind::Data;
    bool live = false;
    std::unique_ptr<SegmentCache> cache;  // dropped when the segment is freed
};

// The table of every descriptor; the memory layer's state owns it. Its destruction releases the
// host bytes of the segments still live.
struct DescriptorTable {
    DescriptorTable() = default;
    ~DescriptorTable();
    DescriptorTable(const DescriptorTable&) = delete;
    DescriptorTable& operator=(const DescriptorTable&) = delete;

    std::array<Segment, kDescriptorCount> segments{};
    int live = 0;
    int nextSearch = kFirstAllocatableIndex;
};

// Creates a segment of `size` bytes (at most 64 KB), zero-filled. Returns its selector, or 0
// when the descriptor table is full (or the host has no address space left for it).
WORD AllocateSegment(DWORD size, SegmentKind kind);
// Releases the segment; its selector becomes invalid (and may be handed out again later).
void FreeSegment(WORD selector);
// Changes the limit; new bytes read as zero. False when the size passes 64 KB.
bool ResizeSegment(WORD selector, DWORD size);
// The live segment the selector names, or null.
Segment* FindSegment(WORD selector);

// ResizeSegment's clearing of the bytes a shrink cuts off, so that they read as zero if the
// segment grows again.
void ClearPastLimit(Segment& s, DWORD size);
// ResizeSegment of a live segment's descriptor, found before (the table's entries stay where they
// are). Inline: a growth moves the limit alone, as every byte past it is zero already.
inline bool ResizeSegment(Segment& s, DWORD size)
{
    if (size > kMaxSegmentSize) {
        return false;
    }
    if (size < s.size) {
        ClearPastLimit(s, size);
    }
    s.size = size;
    return true;
}
int LiveSegmentCount();

// Host address of bytes [offset, offset + length) of the segment; raises a general protection
// fault when the selector names no live segment or the range passes its limit.
BYTE* Resolve(WORD selector, DWORD offset, DWORD length);

// Raises an emulated general protection fault: records it and throws GeneralProtectionFault.
[[noreturn]] void RaiseFault(WORD selector, DWORD offset, const std::string& what);

}  // namespace emu::memory
