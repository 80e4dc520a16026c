#include "platform/memory/descriptors.h"

#include <sys/mman.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/memory/memory_state.h"

namespace emu::memory {
namespace {

DescriptorTable& table() { return Memory().descriptors; }

// The host storage of freed segments, kept for the segments made after them in this process (on
// this machine or the next one booted): a new segment then has pages the host has given already,
// with no call to reserve them and no fault on their first touch, as a host allocator reuses the
// blocks freed before. Each is kept with the limit it had when freed: every byte past a live
// segment's limit is zero (new storage is, and a shrink clears what it cuts off), so those bytes
// below it are all that must be cleared before the storage serves again. A few are kept; the rest
// go back to the host. Tasks run on host threads, and a machine may end on another thread than
// the one that made it, so the spares are guarded; the record is never destroyed, so that a
// machine ended while the process exits can still hand its storage back.
class SpareStorage {
public:
    static SpareStorage& Of()
    {
        static SpareStorage& spares = *new SpareStorage;
        return spares;
    }

    // Zero-filled storage of 64 KB: a spare cleared, else new from the host; null when the host
    // has no address space left.
    BYTE* take()
    {
        Spare spare{};
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!spares_.empty()) {
                spare = spares_.back();
                spares_.pop_back();
            }
        }
        if (spare.bytes != nullptr) {
            std::memset(spare.bytes, 0, spare.limit);
            return spare.bytes;
        }
        void* p =
            mmap(nullptr, kMaxSegmentSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<BYTE*>(p);
    }

    // The storage of a segment freed at `limit`: kept as a spare, or given back to the host.
    void give(BYTE* bytes, DWORD limit)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (spares_.size() < kKept) {
                spares_.push_back({bytes, limit});
                return;
            }
        }
        munmap(bytes, kMaxSegmentSize);
    }

private:
    struct Spare {
        BYTE* bytes;
        DWORD limit;
    };
    static constexpr size_t kKept = 64;  // 4 MB of address space at most

    SpareStorage() { spares_.reserve(kKept); }

    std::mutex lock_;
    std::vector<Spare> spares_;
};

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
        s.bytes = SpareStorage::Of().take();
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
    SpareStorage::Of().give(s->bytes, s->size);
    *s = Segment{};
    --table().live;
}

void ClearPastLimit(Segment& s, DWORD size) { std::memset(s.bytes + size, 0, s.size - size); }

bool ResizeSegment(WORD selector, DWORD size)
{
    Segment* s = LiveSegment(selector);
    return s != nullptr && ResizeSegment(*s, size);
}

int LiveSegmentCount() { return table().live; }

DescriptorTable::~DescriptorTable()
{
    for (Segment& s : segments) {
        if (s.live) {
            SpareStorage::Of().give(s.bytes, s.size);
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
