// The emulated local heap against the host's allocator on one recorded trace; a full compaction
// of a fragmented 60 KB heap against the same block moves as plain memmoves; one allocation and
// free as the heap fills. The *Ratio benchmarks time both sides in the same iteration and report
// their quotient as the counter "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/win16.h"

namespace {

enum class Op : uint8_t { Alloc, ReAlloc, Free };
struct Step {
    Op op;
    bool moveable;
    uint16_t slot;
    uint16_t bytes;
};

// Sizes 4 to 2048 bytes, mostly small; a few hundred blocks live at once, at most 40 KB of them.
std::vector<Step> RecordTrace()
{
    constexpr int kSlots = 400;
    constexpr DWORD kBudget = 40 * 1024;
    std::mt19937 rng(20240601);
    auto size = [&rng] {
        return static_cast<uint16_t>(rng() % 10 == 0 ? 128 + rng() % (2048 - 128 + 1) : 4 + rng() % 125);
    };
    std::vector<uint16_t> live(kSlots, 0);
    std::vector<bool> moveable(kSlots, false);
    DWORD inUse = 0;
    std::vector<Step> trace;
    for (int i = 0; i < 20000; ++i) {
        uint16_t slot = static_cast<uint16_t>(rng() % kSlots);
        uint16_t bytes = size();
        if (live[slot] == 0) {
            if (inUse + bytes > kBudget) continue;
            moveable[slot] = rng() % 10 != 0;
            trace.push_back({Op::Alloc, moveable[slot], slot, bytes});
            live[slot] = bytes;
            inUse += bytes;
        } else if (rng() % 3 == 0 && moveable[slot] && inUse - live[slot] + bytes <= kBudget) {
            trace.push_back({Op::ReAlloc, true, slot, bytes});
            inUse = inUse - live[slot] + bytes;
            live[slot] = bytes;
        } else {
            trace.push_back({Op::Free, moveable[slot], slot, 0});
            inUse -= live[slot];
            live[slot] = 0;
        }
    }
    for (uint16_t slot = 0; slot < kSlots; ++slot)
        if (live[slot]) trace.push_back({Op::Free, moveable[slot], slot, 0});
    return trace;
}

const std::vector<Step>& Trace()
{
    static const std::vector<Step> trace = RecordTrace();
    return trace;
}

void Boot()
{
    static bool booted = false;
    if (!booted) {
        emu::Boot();
        booted = true;
    }
}

// Runs the trace on a fresh private heap of 4 KB that grows as it needs; returns failed calls.
int RunEmulated(const std::vector<Step>& trace)
{
    HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
    WORD sel = SELECTOROF(GlobalLock(segment));
    LocalInit(sel, 0, 4095);
    SetCurrentDS(sel);
    std::vector<HLOCAL> slots(400, 0);
    int failed = 0;
    for (const Step& s : trace) {
        switch (s.op) {
        case Op::Alloc:
            slots[s.slot] = LocalAlloc(s.moveable ? LMEM_MOVEABLE : LMEM_FIXED, s.bytes);
            failed += slots[s.slot] == 0;
            break;
        case Op::ReAlloc:
            if (slots[s.slot]) failed += LocalReAlloc(slots[s.slot], s.bytes, LMEM_MOVEABLE) == 0;
            break;
        case Op::Free:
            if (slots[s.slot]) LocalFree(slots[s.slot]);
            slots[s.slot] = 0;
            break;
        }
    }
    SetCurrentDS(0);
    GlobalFree(sel);
    return failed;
}

void RunHost(const std::vector<Step>& trace)
{
    std::vector<void*> slots(400, nullptr);
    for (const Step& s : trace) {
        switch (s.op) {
        case Op::Alloc:
            slots[s.slot] = std::malloc(s.bytes);
            break;
        case Op::ReAlloc:
            slots[s.slot] = std::realloc(slots[s.slot], s.bytes);
            break;
        case Op::Free:
            std::free(slots[s.slot]);
            slots[s.slot] = nullptr;
            break;
        }
        benchmark::DoNotOptimize(slots[s.slot]);
    }
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_TraceLocalHeap(benchmark::State& state)
{
    Boot();
    int failed = 0;
    for (auto _ : state) failed = RunEmulated(Trace());
    state.counters["calls"] = static_cast<double>(Trace().size());
    state.counters["failed"] = failed;
}
BENCHMARK(BM_TraceLocalHeap)->Unit(benchmark::kMicrosecond);

void BM_TraceMalloc(benchmark::State& state)
{
    for (auto _ : state) RunHost(Trace());
    state.counters["calls"] = static_cast<double>(Trace().size());
}
BENCHMARK(BM_TraceMalloc)->Unit(benchmark::kMicrosecond);

void BM_TraceRatio(benchmark::State& state)
{
    Boot();
    double emulated = 0, host = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        RunEmulated(Trace());
        auto t1 = std::chrono::steady_clock::now();
        RunHost(Trace());
        auto t2 = std::chrono::steady_clock::now();
        emulated += Seconds(t1 - t0);
        host += Seconds(t2 - t1);
    }
    state.counters["ratio"] = host > 0 ? emulated / host : 0;
}
BENCHMARK(BM_TraceRatio)->Unit(benchmark::kMillisecond);

// A 60 KB heap full of moveable blocks with every other one freed. It stops short of its
// segment's end, so it cannot grow past 60 KB.
WORD FragmentedHeap()
{
    constexpr WORD kSize = 60 * 1024;
    HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSize + 16);
    WORD sel = SELECTOROF(GlobalLock(segment));
    LocalInit(sel, 0, kSize - 1);
    SetCurrentDS(sel);
    std::mt19937 rng(7);
    std::vector<HLOCAL> blocks;
    while (HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_NOCOMPACT, static_cast<WORD>(16 + rng() % 240)))
        blocks.push_back(h);
    for (size_t i = 0; i < blocks.size(); i += 2) LocalFree(blocks[i]);
    return sel;
}

// The least work that gives compaction's result: each block that slides, moved once.
struct Move {
    WORD to;
    WORD from;
    WORD size;
};
std::vector<Move> MovesOfCompaction(WORD sel)
{
    std::vector<Move> moves;
    WORD run = 0;
    for (const emu::LocalBlockInfo& b : emu::WalkLocalHeap(sel).blocks) {
        if (b.kind == emu::LocalBlockKind::Free) {
            if (run == 0) run = b.arena;
        } else if (b.kind == emu::LocalBlockKind::Moveable && b.lockCount == 0 && run != 0) {
            WORD size = static_cast<WORD>(b.size + 8);
            moves.push_back({run, b.arena, size});
            run = static_cast<WORD>(run + size);
        } else {
            run = 0;
        }
    }
    return moves;
}

// LocalCompact of the fragmented heap against the same block moves as memmoves on a copy of
// its segment; both timed in each iteration, the set-up not.
void BM_CompactRatio(benchmark::State& state)
{
    Boot();
    double compact = 0, moves = 0;
    size_t moved = 0;
    for (auto _ : state) {
        WORD sel = FragmentedHeap();
        std::vector<Move> plan = MovesOfCompaction(sel);
        std::vector<BYTE> host(GlobalSize(sel));
        FarRead(host.data(), MAKELP(sel, 0), static_cast<DWORD>(host.size()));
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LocalCompact(0xFFFF));
        auto t1 = std::chrono::steady_clock::now();
        for (const Move& m : plan) std::memmove(host.data() + m.to, host.data() + m.from, m.size);
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        compact += Seconds(t1 - t0);
        moves += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t2 - t0));
        moved = plan.size();
        SetCurrentDS(0);
        GlobalFree(sel);
    }
    state.counters["blocks_moved"] = static_cast<double>(moved);
    state.counters["compact_us"] = compact * 1e6 / static_cast<double>(state.iterations());
    state.counters["memmoves_us"] = moves * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = moves > 0 ? compact / moves : 0;
}
BENCHMARK(BM_CompactRatio)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A heap of `live` blocks (a moveable block of 4 to 64 bytes, every fourth one fixed), in a
// segment that grows as it needs. Returns its selector, current as DS.
WORD HeapWithLiveBlocks(int live)
{
    HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4096);
    WORD sel = SELECTOROF(GlobalLock(segment));
    LocalInit(sel, 0, 4095);
    SetCurrentDS(sel);
    std::mt19937 rng(11);
    for (int i = 0; i < live; ++i) {
        WORD size = static_cast<WORD>(live > 4000 ? 0 : 4 + rng() % 61);
        if (LocalAlloc(i % 4 == 0 || live > 4000 ? LMEM_FIXED : LMEM_MOVEABLE, size) == 0) std::abort();
    }
    return sel;
}

// One LocalAlloc and its LocalFree, moveable and fixed by turns, in a heap of `live` blocks.
double AllocFreeSeconds(int live, int pairs)
{
    WORD sel = HeapWithLiveBlocks(live);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < pairs; ++i) {
        HLOCAL h = LocalAlloc(i % 2 ? LMEM_FIXED : LMEM_MOVEABLE, 32);
        benchmark::DoNotOptimize(h);
        LocalFree(h);
    }
    double seconds = Seconds(std::chrono::steady_clock::now() - t0);
    SetCurrentDS(0);
    GlobalFree(sel);
    return seconds;
}

// The cost of one LocalAlloc + LocalFree as the heap fills: 10, 100, 1000 live blocks, and 8000,
// about the most a 64 KB heap holds (8-byte fixed blocks).
void BM_AllocFreeAmongLiveBlocks(benchmark::State& state)
{
    Boot();
    constexpr int kPairs = 10000;
    double seconds = 0;
    for (auto _ : state) {
        double s = AllocFreeSeconds(static_cast<int>(state.range(0)), kPairs);
        state.SetIterationTime(s);
        seconds += s;
    }
    state.counters["ns_per_pair"] = seconds * 1e9 / kPairs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AllocFreeAmongLiveBlocks)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(8000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same with 1000 live blocks against 10, in one iteration.
void BM_AllocFreeRatio1000To10(benchmark::State& state)
{
    Boot();
    constexpr int kPairs = 10000;
    double many = 0, few = 0;
    for (auto _ : state) {
        many += AllocFreeSeconds(1000, kPairs);
        few += AllocFreeSeconds(10, kPairs);
    }
    state.counters["ratio"] = few > 0 ? many / few : 0;
}
BENCHMARK(BM_AllocFreeRatio1000To10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
