#include "platform/memory/descriptors.h"

#include <sys/mman.h>

#include <cstring>

#include "platform/memory/memory_state.h"

namespace emu::memory {
namespace {

DescriptorTable& table() { return Memory().descriptors; }

BYTE* ReserveSegmentBytes()
{
    void* p =
        mmap(nullptr, kMaxSegmentSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<BYTE*>(p);
}

void ReleaseSegmentBytes(BYTE* bytes) { munmap(bytes, kMaxSegmentSize); }

}  // namespace

WORD AllocateSegment(DWORD size, SegmentKind kind)
{
    if (size > kMaxSegmentSize) {
        return 0;
    }
    DescriptorTable& t = table();
    // Lowest free index from where the last search ended, wrapping once; this spreads selectors
    // like the platform's free list does and keeps a just-freed selector from being reused at once.
    for (int tried = kFirstAllocatableIndex; tried < kDescriptorCount; ++tried) {
        int index = t.nextSearch;
        t.nextSearch = index + 1 >= kDescriptorCount ? kFirstAllocatableIndex : index + 1;
        Segment& s = t.segments[index];
        if (s.live) {
            continue;
        }
        s.bytes = ReserveSegmentBytes();
        if (s.bytes == nullptr) {
            return 0;  // the host is out of address space: as good as a full table
        }
        s.size = size;
        s.kind = kind;
        s.live = true;
        ++t.live;
        return SelectorForIndex(index);
    }
    return 0;
}

Segment* FindSegment(WORD selector) { return LiveSegment(selector); }

void FreeSegment(WORD selector)
{
    Segment* s = FindSegment(selector);
    if (s == nullptr) {
        return;
    }
    ReleaseSegmentBytes(s->bytes);
    *s = Segment{};
    --table().live;
}

bool ResizeSegment(WORD selector, DWORD size)
{
    Segment* s = LiveSegment(selector);
    if (s == nullptr || size > kMaxSegmentSize) {
        return false;
    }
    if (size < s->size) {
        // Bytes cut off read as zero if the segment grows again.
        std::memset(s->bytes + size, 0, s->size - size);
    }
    s->size = size;
    return true;
}

int LiveSegmentCount() { return table().live; }

DescriptorTable::~DescriptorTable()
{
    for (Segment& s : segments) {
        if (s.live) {
            ReleaseSegmentBytes(s.bytes);
        }
    }
}

[[gnu::cold, gnu::noinline]] void RaiseResolveFault(WORD selector, DWORD offset)
{
    const char* what = "access past the segment limit";
    if (LiveSegment(selector) == nullptr) {
        what = selector == 0 ? "null selector" : "invalid or freed selector";
    }
    RaiseFault(selector, offset, what);
}

BYTE* Resolve(WORD selector, DWORD offset, DWORD length) { return ResolveInline(selector, offset, length); }

}  // namespace emu::memory
