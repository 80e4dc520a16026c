// What the heap walker's watch of a heap costs the local heap's services: one round of calls
// (allocations, a reallocation, frees and a compaction on a heap of some fifty blocks) with no
// heap watched, with another heap watched, and with the heap itself watched by a local walk's
// history.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/heapwalk/history.h"
#include "platform/win16.h"

namespace {

constexpr int kBlocks = 48;

WORD MakeHeap()
{
    static bool booted = false;
    if (!booted) {
        emu::Boot();
        emu::ModuleDefinition module;
        module.name = "BENCH";
        emu::CreateInstance(module);
        booted = true;
    }
    HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16384);
    WORD sel = SELECTOROF(GlobalLock(segment));
    LocalInit(sel, 0, 16383);
    return sel;
}

// One round: 48 blocks, every other one grown, every third freed, a compaction, the rest freed.
void Round(WORD sel)
{
    const WORD saved = GetCurrentDS();
    SetCurrentDS(sel);
    std::vector<HLOCAL> blocks;
    for (int i = 0; i < kBlocks; ++i) blocks.push_back(LocalAlloc(LMEM_MOVEABLE, static_cast<WORD>(16 + i * 4)));
    for (int i = 0; i < kBlocks; i += 2) LocalReAlloc(blocks[i], static_cast<WORD>(64 + i * 4), LMEM_MOVEABLE);
    for (int i = 0; i < kBlocks; i += 3) LocalFree(blocks[i]);
    benchmark::DoNotOptimize(LocalCompact(0xFFFF));
    for (int i = 0; i < kBlocks; ++i) {
        if (i % 3 != 0) LocalFree(blocks[i]);
    }
    SetCurrentDS(saved);
}

void Run(benchmark::State& state, WORD heap)
{
    for (auto _ : state) Round(heap);
    state.counters["calls"] =
        benchmark::Counter(static_cast<double>(kBlocks * 2 + kBlocks / 2 + 1),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NoHeapWatched(benchmark::State& state) { Run(state, MakeHeap()); }
BENCHMARK(BM_NoHeapWatched)->Unit(benchmark::kMicrosecond);

void BM_AnotherHeapWatched(benchmark::State& state)
{
    const WORD heap = MakeHeap();
    const auto history = std::make_unique<emu::heapwalk::HeapHistory>(MakeHeap(), 256);
    Run(state, heap);
}
BENCHMARK(BM_AnotherHeapWatched)->Unit(benchmark::kMicrosecond);

void BM_HeapWatchedByItsHistory(benchmark::State& state)
{
    const WORD heap = MakeHeap();
    const auto history = std::make_unique<emu::heapwalk::HeapHistory>(heap, 256);
    Run(state, heap);
}
BENCHMARK(BM_HeapWatchedByItsHistory)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
