// Which private heaps belong to a far local heap. The far local heap keeps six words in each
// instance's static data, in the block named "FARLOCAL": the directory heap's selector, the
// directory's handle, the size counter, then the locked directory's offset and selector and
// the offset of its last byte. The directory is an array of 3-byte entries whose first word is
// a data heap's selector; the entries in use form an unbroken run from the first.
#include "platform/heapwalk/listing.h"
#include "platform/kernel/localheap_heap.h"
#include "platform/kernel/tasks.h"

namespace emu::heapwalk {
namespace {

constexpr const char* kFarHeapBlockName = "FARLOCAL";
constexpr WORD kVariablesBytes = 12;
constexpr DWORD kDirectoryHeapWord = 0;
constexpr DWORD kDirectoryOffsetWord = 6;
constexpr DWORD kDirectorySelectorWord = 8;
constexpr DWORD kDirectoryEndWord = 10;
constexpr DWORD kEntryBytes = 3;

void AddFarHeapOf(HINSTANCE instance, WORD variables, std::map<WORD, SegmentRole>& roles)
{
    const localheap::SegmentBytes data(instance);
    if (!data.inside(variables, kVariablesBytes)) {
        return;
    }
    const WORD directoryHeap = data.word(variables + kDirectoryHeapWord);
    if (directoryHeap == 0) {
        return;  // not set up yet
    }
    roles[directoryHeap] = SegmentRole::FarHeapDirectory;
    const WORD first = data.word(variables + kDirectoryOffsetWord);
    const WORD selector = data.word(variables + kDirectorySelectorWord);
    const WORD last = data.word(variables + kDirectoryEndWord);
    if (selector == 0 || last < first) {
        return;  // the directory is not locked just now: its address is unknown
    }
    const localheap::SegmentBytes directory(selector);
    const DWORD entries = (DWORD{last} - first + 1) / kEntryBytes;
    for (DWORD i = 0; i < entries; ++i) {
        const DWORD at = first + i * kEntryBytes;
        if (!directory.inside(at, 2)) {
            break;
        }
        const WORD heap = directory.word(at);
        if (heap == 0) {
            break;
        }
        if (heap != directoryHeap) {
            roles.emplace(heap, SegmentRole::FarHeapData);
        }
    }
}

}  // namespace

std::map<WORD, SegmentRole> FarHeapRoles()
{
    std::map<WORD, SegmentRole> roles;
    WORD offset = 0;
    WORD size = 0;
    if (!kernel::FindInstanceData(kFarHeapBlockName, offset, size) || size < kVariablesBytes) {
        return roles;
    }
    for (const TaskInfo& task : Tasks()) {
        AddFarHeapOf(task.instance, offset, roles);
    }
    return roles;
}

}  // namespace emu::heapwalk
