// Cost of FARLOCALALLOC: the self-test's 10239 four-byte blocks from a fresh start against the
// host's calloc, and 100-byte blocks until a given number of data heaps exist, with the cost per
// call near the end of the run to show how a search's walk over the marked entries grows with
// the number of heaps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "mlocal/mlocal.h"
#include "platform/win16.h"

namespace {

using Clock = std::chrono::steady_clock;

void StartMachine(DWORD limit)
{
    emu::SystemOptions options;
    options.globalHeapLimit = limit;
    emu::Boot(options);
    HINSTANCE instance = emu::CreateInstance(emu::ModuleDefinition{});
    emu::MakeCurrentTask(instance);
}

// Brings the host heap to the same state before each timed run of calloc, whatever the far side's
// machine left in it: as many blocks of the same size allocated and freed just before, so that the
// timed calls take them back from the allocator's free list for that size, on pages that are
// already there and in the cache. That is calloc in a program that is running steadily, the
// state in which it is fastest; a trimmed heap was not the same from one run to the next (its
// time swung with whether the trim could give pages back, and so whether calloc then faulted in
// new ones).
void WarmHostHeap(std::vector<void*>& blocks)
{
    for (void*& p : blocks) p = std::calloc(1, 4);
    benchmark::DoNotOptimize(blocks.data());
    for (void* p : blocks) std::free(p);
}

// The FarLocal Test's fill, 10239 four-byte blocks from a fresh start, against 10239
// calloc(1, 4) in the same iteration; and the cost per call as the far heap fills (calls 1 to 10,
// 11 to 100, 101 to 1000, 1001 to 10000), which stays flat.
void BM_FarLocalAlloc4BytesRatio(benchmark::State& state)
{
    constexpr int kCalls = 10239;
    constexpr int kBands[] = {10, 100, 1000, 10000};
    double far = 0, host = 0;
    double band[4] = {};
    double heaps = 0;
    std::vector<void*> blocks(kCalls);
    for (auto _ : state) {
        StartMachine(16u * 1024 * 1024);
        WORD hLast = 0;
        int made = 0;
        auto start = Clock::now();
        auto bandStart = start;
        size_t b = 0;
        for (int i = 1; i <= kCalls; ++i) {
            FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 4);
            if (lp == 0) {
                state.SkipWithError("FARLOCALALLOC failed");
                break;
            }
            if (SELECTOROF(lp) != hLast) {
                hLast = SELECTOROF(lp);
                ++made;
            }
            if (b < 4 && i == kBands[b]) {
                auto now = Clock::now();
                band[b] += std::chrono::duration<double>(now - bandStart).count();
                bandStart = now;
                ++b;
            }
        }
        auto farEnd = Clock::now();
        WarmHostHeap(blocks);
        auto hostStart = Clock::now();
        for (int i = 0; i < kCalls; ++i) blocks[i] = std::calloc(1, 4);
        benchmark::DoNotOptimize(blocks.data());
        auto hostEnd = Clock::now();
        far += std::chrono::duration<double>(farEnd - start).count();
        host += std::chrono::duration<double>(hostEnd - hostStart).count();
        state.SetIterationTime(std::chrono::duration<double>((farEnd - start) + (hostEnd - hostStart)).count());
        for (void* p : blocks) std::free(p);
        heaps = made;
        emu::Shutdown();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["data_heaps"] = heaps;
    state.counters["far_ns_per_call"] = far * 1e9 / kCalls / n;
    state.counters["calloc_ns_per_call"] = host * 1e9 / kCalls / n;
    state.counters["ratio"] = host > 0 ? far / host : 0;
    int from = 0;
    for (int k = 0; k < 4; ++k) {
        state.counters["ns_per_call_to_" + std::to_string(kBands[k])] = band[k] * 1e9 / (kBands[k] - from) / n;
        from = kBands[k];
    }
}
BENCHMARK(BM_FarLocalAlloc4BytesRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100-byte blocks until `heaps` data heaps exist. Reports the mean cost per call over the whole
// run and over the calls served by the last tenth of the heaps.
void BM_FarLocalAlloc100BytesUntilHeaps(benchmark::State& state)
{
    const int target = static_cast<int>(state.range(0));
    double perCall = 0;
    double perCallAtEnd = 0;
    double callsPerRun = 0;
    for (auto _ : state) {
        StartMachine(160u * 1024 * 1024);
        WORD hLast = 0;
        int made = 0;
        long calls = 0;
        long callsAtEnd = 0;
        const int endBand = target - target / 10;
        auto start = Clock::now();
        auto startOfEnd = start;
        for (;;) {
            FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 100);
            if (lp == 0) {
                state.SkipWithError("FARLOCALALLOC failed");
                break;
            }
            if (SELECTOROF(lp) != hLast) {
                hLast = SELECTOROF(lp);
                if (++made > target) {
                    break;
                }
                if (made == endBand + 1) {
                    startOfEnd = Clock::now();
                }
            }
            ++calls;
            if (made > endBand) {
                ++callsAtEnd;
            }
        }
        auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        perCall = std::chrono::duration<double, std::nano>(end - start).count() / static_cast<double>(calls);
        perCallAtEnd = callsAtEnd == 0 ? 0
                                       : std::chrono::duration<double, std::nano>(end - startOfEnd).count() /
                                             static_cast<double>(callsAtEnd);
        callsPerRun = static_cast<double>(calls);
        emu::Shutdown();
    }
    state.counters["data_heaps"] = target;
    state.counters["calls"] = callsPerRun;
    state.counters["ns_per_call"] = perCall;
    state.counters["ns_per_call_last_tenth"] = perCallAtEnd;
}
BENCHMARK(BM_FarLocalAlloc100BytesUntilHeaps)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
