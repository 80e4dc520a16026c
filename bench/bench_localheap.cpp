// The emulated local heap against the host's allocator on one recorded trace, and a full
// compaction of a fragmented 60 KB heap against one 60 KB memmove. The *Ratio benchmarks time
// both sides in the same iteration and report emulated / host as the counter "ratio".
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
        case Op::Alloc: slots[s.slot] = std::malloc(s.bytes); break;
        case Op::ReAlloc: slots[s.slot] = std::realloc(slots[s.slot], s.bytes); break;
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
    while (HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_NOCOMPACT, static_cast<WORD>(16 + rng() % 240))) blocks.push_back(h);
    for (size_t i = 0; i < blocks.size(); i += 2) LocalFree(blocks[i]);
    return sel;
}

void CompactOnce(benchmark::State& state, double* seconds)
{
    state.PauseTiming();
    WORD sel = FragmentedHeap();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(LocalCompact(0xFFFF));
    *seconds += Seconds(std::chrono::steady_clock::now() - t0);
    state.PauseTiming();
    SetCurrentDS(0);
    GlobalFree(sel);
    state.ResumeTiming();
}

void MemmoveOnce(std::vector<BYTE>& buffer, double* seconds)
{
    auto t0 = std::chrono::steady_clock::now();
    std::memmove(buffer.data(), buffer.data() + 64, 60 * 1024);
    benchmark::ClobberMemory();
    *seconds += Seconds(std::chrono::steady_clock::now() - t0);
}

void BM_Compact60K(benchmark::State& state)
{
    Boot();
    double seconds = 0;
    for (auto _ : state) CompactOnce(state, &seconds);
}
BENCHMARK(BM_Compact60K)->Unit(benchmark::kMicrosecond);

void BM_Memmove60K(benchmark::State& state)
{
    std::vector<BYTE> buffer(60 * 1024 + 64, 1);
    double seconds = 0;
    for (auto _ : state) MemmoveOnce(buffer, &seconds);
}
BENCHMARK(BM_Memmove60K)->Unit(benchmark::kMicrosecond);

void BM_CompactRatio(benchmark::State& state)
{
    Boot();
    std::vector<BYTE> buffer(60 * 1024 + 64, 1);
    double compact = 0, move = 0;
    for (auto _ : state) {
        CompactOnce(state, &compact);
        MemmoveOnce(buffer, &move);
    }
    state.counters["ratio"] = move > 0 ? compact / move : 0;
}
BENCHMARK(BM_CompactRatio)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
