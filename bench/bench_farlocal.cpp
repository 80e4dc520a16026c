// Cost of FARLOCALALLOC: the self-test's 10239 four-byte blocks from a fresh start, and 100-byte
// blocks until a given number of data heaps exist, with the cost per call near the end of the
// run to show how a search's walk over the marked entries grows with the number of heaps.
#include <benchmark/benchmark.h>

#include <chrono>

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

void BM_FarLocalAlloc4Bytes(benchmark::State& state)
{
    double calls = 0;
    double heaps = 0;
    for (auto _ : state) {
        StartMachine(16u * 1024 * 1024);
        auto start = Clock::now();
        WORD hLast = 0;
        int made = 0;
        for (int i = 1; i < 10240; ++i) {
            FARPTR lp = FARLOCALALLOC(LMEM_ZEROINIT, 4);
            if (lp == 0) {
                state.SkipWithError("FARLOCALALLOC failed");
                break;
            }
            if (SELECTOROF(lp) != hLast) {
                hLast = SELECTOROF(lp);
                ++made;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        calls += 10239;
        heaps = made;
        emu::Shutdown();
    }
    state.counters["calls"] = benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["data_heaps"] = heaps;
}
BENCHMARK(BM_FarLocalAlloc4Bytes)->UseManualTime()->Unit(benchmark::kMillisecond);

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
