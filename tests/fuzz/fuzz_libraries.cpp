// Drives the libraries' API from the input: private heaps (MULTLOCAL*), the far local heap
// (FARLOCAL*) and lists (LIST*, sorted under consistent and inconsistent comparisons), with the
// system's services made to fail at calls the input chooses. Local handles and far pointers may
// be any number; heaps and lists are those the calls handed out. Traps when an emulated fault
// happens, when a local heap fails its check, when a call leaves another data segment current,
// or when a list's chain no longer matches its count.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "listmgr/listmgr.h"
#include "mlocal/mlocal.h"
#include "platform/win16.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Lists grow to this many nodes at most: every comparison of a sort walks the list, so longer
// ones would only make each run slow.
constexpr size_t kLongestList = 48;
Input* g_input = nullptr;
uint8_t g_sortKeyOffset = 0;

// Comparisons for LISTQSORT: by a payload byte (consistent), by node address, by the input's
// answers, and always the same answer.
int16_t ByPayloadByte(FARPTR lpFirst, FARPTR lpSecond)
{
    BYTE a = *FarPtr<BYTE>(lpFirst + g_sortKeyOffset);
    BYTE b = *FarPtr<BYTE>(lpSecond + g_sortKeyOffset);
    return a > b ? 1 : a < b ? -1 : 0;
}
int16_t ByAddress(FARPTR lpFirst, FARPTR lpSecond) { return lpFirst > lpSecond ? 1 : lpFirst < lpSecond ? -1 : 0; }
int16_t AsTheInputSays(FARPTR, FARPTR) { return static_cast<int16_t>(static_cast<int8_t>(g_input->byte()) % 3); }
int16_t AlwaysAfter(FARPTR, FARPTR) { return 1; }

const char* const kFailing[] = {"GlobalAlloc", "GlobalReAlloc", "GlobalLock",  "GlobalFree",
                                "LocalInit",   "LocalAlloc",    "LocalReAlloc"};

struct Heap {
    WORD handle = 0;
    std::vector<HLOCAL> blocks;  // every handle handed out, live or not
};

struct List {
    FARPTR handle = 0;
    WORD payload = 0;
};

struct Fuzz {
    HINSTANCE instance = 0;
    std::vector<Heap> heaps;
    std::vector<FARPTR> farBlocks;  // every far pointer handed out, freed or not
    std::vector<List> lists;
    FARPROC compares[4] = {};

    HLOCAL AnyHandle(Input& in, const Heap& heap)
    {
        if (heap.blocks.empty() || in.byte() % 4 == 0) return in.word();
        return heap.blocks[in.byte() % heap.blocks.size()];
    }

    void CheckEverything()
    {
        Check(GetCurrentDS() == instance);
        Check(emu::Faults().empty());
        for (const emu::GlobalSegmentInfo& info : emu::GlobalSegments()) {
            if (info.holdsLocalHeap) Check(emu::CheckLocalHeap(info.selector).ok);
        }
        for (const List& list : lists) {
            DWORD count = LISTGETNODECOUNT(list.handle);
            DWORD walked = 0;
            for (FARPTR h = LISTGETFIRSTNODE(list.handle); h != 0; h = LISTGETNEXTNODE(list.handle, h)) {
                Check(++walked <= count);
            }
            Check(walked == count);
        }
    }

    void HeapStep(Input& in, uint8_t op)
    {
        if (op == 0 || heaps.empty()) {
            WORD heap = MULTLOCALINIT(static_cast<WORD>(in.word() % 0x4000));
            if (heap != 0) heaps.push_back({heap, {}});
            return;
        }
        size_t which = in.byte() % heaps.size();
        Heap& heap = heaps[which];
        WORD flags = static_cast<WORD>(in.word() & (LMEM_MOVEABLE | LMEM_NOCOMPACT | LMEM_NODISCARD | LMEM_ZEROINIT |
                                                    LMEM_MODIFY | LMEM_DISCARDABLE));
        switch (op) {
        case 1:
            if (HLOCAL h = MULTLOCALALLOC(heap.handle, flags, static_cast<WORD>(in.word() % 0x3000)))
                heap.blocks.push_back(h);
            break;
        case 2:
            MULTLOCALREALLOC(heap.handle, AnyHandle(in, heap), static_cast<WORD>(in.word() % 0x3000), flags);
            break;
        case 3:
            MULTLOCALFREE(heap.handle, AnyHandle(in, heap));
            break;
        case 4:
            MULTLOCALLOCK(heap.handle, AnyHandle(in, heap));
            break;
        case 5:
            MULTLOCALUNLOCK(heap.handle, AnyHandle(in, heap));
            break;
        case 6:
            MULTLOCALSIZE(heap.handle, AnyHandle(in, heap));
            MULTLOCALFLAGS(heap.handle, AnyHandle(in, heap));
            break;
        case 7:
            MULTLOCALCOMPACT(heap.handle, in.word());
            break;
        case 8:
            MULTLOCALHANDLE(MAKELP(heap.handle, in.word()));
            break;
        default:
            // The library keeps no state for a private heap: once freed, its handle is not used again.
            if (MULTFREEHEAP(heap.handle) == 0) heaps.erase(heaps.begin() + static_cast<long>(which));
            break;
        }
    }

    // A list's header or one of its nodes: freeing it behind the list's back is the caller's
    // fault, not the library's, so the fuzzer never does.
    bool HeldByAList(FARPTR p)
    {
        for (const List& list : lists) {
            if (p == list.handle) return true;
            for (FARPTR h = LISTGETFIRSTNODE(list.handle); h != 0; h = LISTGETNEXTNODE(list.handle, h)) {
                if (p == h) return true;
            }
        }
        return false;
    }

    void FarStep(Input& in, uint8_t op)
    {
        switch (op % 3) {
        case 0:
            if (FARPTR p =
                    FARLOCALALLOC(static_cast<WORD>(in.byte() & LMEM_ZEROINIT), static_cast<WORD>(in.word() % 0x2000)))
                farBlocks.push_back(p);
            break;
        case 1: {
            FARPTR p = farBlocks.empty() || in.byte() % 4 == 0 ? in.dword() : farBlocks[in.byte() % farBlocks.size()];
            if (!HeldByAList(p)) FARLOCALFREE(p);
            break;
        }
        default:
            FARLOCALCOMPACT();
            break;
        }
    }

    void ListStep(Input& in, uint8_t op)
    {
        if (op == 0 || lists.empty()) {
            WORD payload = in.byte() % 24;
            if (FARPTR h = LISTCREATE(payload)) lists.push_back({h, payload});
            return;
        }
        size_t which = in.byte() % lists.size();
        List& list = lists[which];
        DWORD count = LISTGETNODECOUNT(list.handle);
        auto anyNode = [&]() { return count == 0 ? 0 : LISTGETNODE(list.handle, 1 + in.byte() % count); };
        switch (op) {
        case 1:
        case 2: {
            if (count >= kLongestList) break;
            FARPTR node = LISTALLOCNODE(list.handle);
            if (node == 0) break;
            for (WORD i = 0; i < list.payload; ++i) *FarPtr<BYTE>(node + i) = in.byte();
            FARPTR before = anyNode();
            if (op == 1 || before == 0) {
                LISTADDNODE(list.handle, node);
            } else {
                LISTINSERTNODE(list.handle, before, node);
            }
            break;
        }
        case 3:
            LISTDELETENODE(list.handle, anyNode());
            break;
        case 4:
            LISTSWAPNODE(list.handle, anyNode(), anyNode());
            break;
        case 5: {
            g_sortKeyOffset = list.payload == 0 ? 0 : in.byte() % list.payload;
            LISTQSORT(list.handle, compares[in.byte() % 4]);
            break;
        }
        case 6:
            LISTDUMP(list.handle);
            break;
        default:
            if (LISTFREE(list.handle) == 0) lists.erase(lists.begin() + static_cast<long>(which));
            break;
        }
    }

    void Run(Input& in)
    {
        compares[0] = MakeProcInstance(ByPayloadByte, instance);
        compares[1] = MakeProcInstance(ByAddress, instance);
        compares[2] = MakeProcInstance(AsTheInputSays, instance);
        compares[3] = MakeProcInstance(AlwaysAfter, instance);
        for (FARPROC compare : compares) Check(compare != 0);
        while (!in.empty()) {
            uint8_t op = in.byte();
            switch (op >> 5) {
            case 0:
                emu::FailNthCall(kFailing[op % std::size(kFailing)], 1 + in.byte() % 8);
                break;
            case 1:
            case 2:
                HeapStep(in, op % 10);
                break;
            case 3:
            case 4:
                FarStep(in, op);
                break;
            default:
                ListStep(in, op % 8);
                break;
            }
            CheckEverything();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    emu::SystemOptions options;
    options.globalHeapLimit = 384 * 1024;  // so that the far heap and private heaps meet its end
    emu::Boot(options);
    emu::SetDebugSink([](const std::string&) {});
    Fuzz fuzz;
    fuzz.instance = emu::CreateInstance(emu::ModuleDefinition{});
    Check(fuzz.instance != 0);
    emu::MakeCurrentTask(fuzz.instance);
    Input in(data, size);
    g_input = &in;
    int result = emu::RunAsTask(fuzz.instance, [&] {
        fuzz.Run(in);
        return 0;
    });
    Check(result == 0);
    g_input = nullptr;
    emu::Shutdown();
    return 0;
}
