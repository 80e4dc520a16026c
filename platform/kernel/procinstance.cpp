// Procedure instances: far code pointers into thunk segments.
//
// Each thunk is 8 bytes of a thunk segment, as the platform lays them out: "mov ax, <instance DS>"
// then a far jump. The host procedure it stands for lives beside it in a table, so a FARPROC is a
// real 32-bit code address (thunk selector : entry offset) and nothing is ever called through a
// value the program made up. Entries are handed out round-robin, so a freed address stays dead
// (and faults when called) until every other entry has been used once.
#include "platform/kernel/procinstance.h"

#include <cstring>

#include "platform/kernel/globalheap.h"
#include "platform/kernel/kernel_state.h"
#include "platform/kernel/system.h"
#include "platform/memory/descriptors.h"
#include "platform/win16.h"

namespace emu::kernel {
namespace {

ThunkTable& table() { return Kernel().thunks; }

void WriteThunkCode(WORD selector, size_t index, HINSTANCE instance)
{
    BYTE* code = memory::Resolve(selector, static_cast<DWORD>(index * kThunkBytes), kThunkBytes);
    const BYTE bytes[kThunkBytes] = {0xB8, LOBYTE(instance), HIBYTE(instance), 0xEA, 0, 0, 0, 0};
    std::memcpy(code, bytes, kThunkBytes);
}

void EraseThunkCode(WORD selector, size_t index)
{
    if (memory::FindSegment(selector) != nullptr) {
        std::memset(memory::Resolve(selector, static_cast<DWORD>(index * kThunkBytes), kThunkBytes), 0, kThunkBytes);
    }
}

// The entry a far code pointer names, if it is the start of a thunk; the reason when it is not.
Thunk* Lookup(FARPROC address, ThunkSegment** segment, const char** why)
{
    const WORD selector = SELECTOROF(address);
    const WORD offset = OFFSETOF(address);
    for (ThunkSegment& s : table().segments) {
        if (s.selector != selector) {
            continue;
        }
        if (offset >= kThunkSegmentBytes) {
            *why = "call past the end of the procedure instances";
            return nullptr;
        }
        if (offset % kThunkBytes != 0) {
            *why = "call into the middle of a procedure instance";
            return nullptr;
        }
        *segment = &s;
        return &s.thunks[offset / kThunkBytes];
    }
    *why = "call through an address that is no procedure instance";
    return nullptr;
}

}  // namespace

void FreeProcInstancesOf(HINSTANCE instance)
{
    for (ThunkSegment& s : table().segments) {
        for (size_t i = 0; i < s.thunks.size(); ++i) {
            if (s.thunks[i].live && s.thunks[i].instance == instance) {
                s.thunks[i] = Thunk{};
                EraseThunkCode(s.selector, i);
            }
        }
    }
}

}  // namespace emu::kernel

namespace emu {

FARPROC MakeProcInstanceOf(HostProc proc, const std::type_info& signature, HINSTANCE instance)
{
    using namespace kernel;
    if (!Booted() || proc == nullptr || instance == 0 || GlobalSelectorOf(instance) != instance) {
        return 0;  // the instance must be the selector of a live data segment
    }
    ThunkTable& t = table();
    const size_t total = t.segments.size() * kThunksPerSegment;
    for (size_t tried = 0; tried < total; ++tried) {
        const size_t at = (t.cursor + tried) % total;
        ThunkSegment& s = t.segments[at / kThunksPerSegment];
        Thunk& thunk = s.thunks[at % kThunksPerSegment];
        if (!thunk.live) {
            thunk = Thunk{proc, &signature, instance, true};
            WriteThunkCode(s.selector, at % kThunksPerSegment, instance);
            t.cursor = (at + 1) % total;
            return MAKELP(s.selector, (at % kThunksPerSegment) * kThunkBytes);
        }
    }
    // Every entry is in use: one more thunk segment, owned by the system.
    const HGLOBAL handle = AllocateGlobal(GMEM_FIXED, kThunkSegmentBytes, GlobalKind::Thunks, 0);
    if (handle == 0) {
        return 0;
    }
    ThunkSegment fresh;
    fresh.selector = GlobalSelectorOf(handle);
    fresh.thunks[0] = Thunk{proc, &signature, instance, true};
    WriteThunkCode(fresh.selector, 0, instance);
    t.segments.push_back(std::move(fresh));
    t.cursor = total + 1;
    return MAKELP(t.segments.back().selector, 0);
}

HostProc EnterProcInstance(FARPROC address, const std::type_info& signature, WORD* savedDS)
{
    kernel::ThunkSegment* segment = nullptr;
    const char* why = nullptr;
    const kernel::Thunk* thunk = kernel::Lookup(address, &segment, &why);
    if (thunk == nullptr) {
        memory::RaiseFault(SELECTOROF(address), OFFSETOF(address), why);
    }
    if (!thunk->live) {
        memory::RaiseFault(SELECTOROF(address), OFFSETOF(address), "call through a freed procedure instance");
    }
    if (*thunk->signature != signature) {
        memory::RaiseFault(SELECTOROF(address), OFFSETOF(address),
                           "call of a procedure instance with the wrong signature");
    }
    // Loading the instance's DS faults if its segment is gone, as the thunk's "mov ds" would.
    if (memory::FindSegment(thunk->instance) == nullptr) {
        memory::RaiseFault(thunk->instance, 0, "procedure instance of a data segment that was freed");
    }
    *savedDS = GetCurrentDS();
    SetCurrentDS(thunk->instance);
    return thunk->proc;
}

void LeaveProcInstance(WORD savedDS) { SetCurrentDS(savedDS); }

}  // namespace emu

void FreeProcInstance(FARPROC address)
{
    emu::kernel::ThunkSegment* segment = nullptr;
    const char* why = nullptr;
    emu::kernel::Thunk* thunk = emu::kernel::Lookup(address, &segment, &why);
    if (thunk != nullptr && thunk->live) {
        *thunk = emu::kernel::Thunk{};
        emu::kernel::EraseThunkCode(segment->selector, OFFSETOF(address) / emu::kernel::kThunkBytes);
    }
}
