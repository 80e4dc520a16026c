// Several tasks: what a message costs when it goes to a window of a task on another thread (the
// processor handed over and back) against the direct call of the single task, and one settle
// of two idle tasks. Target: an inter-task SendMessage well under 50 microseconds.
#include <benchmark/benchmark.h>

#include "platform/win16.h"

namespace {

// Echo windows answer WM_USER with wParam + 1, so a sender gets a result that depends on its
// argument. Desk makes one window on the calling thread and, if asked, starts two tasks whose
// EchoMain creates a window, leaves its handle in g_window and waits for messages. The benchmarks
// then send or post to one of these windows.
LRESULT EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER) {
        return static_cast<LRESULT>(wParam + 1);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Both echo tasks store here, so it ends up holding the window of whichever stored last.
HWND g_window = 0;

int EchoMain(HINSTANCE instance, bool registerClass)
{
    if (registerClass) {
        WNDCLASS wc{};
        wc.lpfnWndProc = EchoProc;
        wc.hInstance = instance;
        wc.lpszClassName = "BenchEcho";
        RegisterClass(&wc);
    }
    g_window = CreateWindow("BenchEcho", "echo", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, instance, 0);
    MSG msg;
    // A sent WM_USER is dispatched to EchoProc inside GetMessage and is not returned in msg;
    // WM_QUIT ends the loop.
    while (GetMessage(&msg, 0, 0, 0)) {
        DispatchMessage(&msg);
    }
    return 0;
}

struct Desk {
    HWND direct = 0;
    HWND threaded = 0;
    explicit Desk(bool withThread)
    {
        emu::Boot();
        emu::StartHeadlessScreen(640, 480);
        emu::ModuleDefinition module;
        module.name = "BENCH";
        HINSTANCE here = emu::CreateInstance(module);
        WNDCLASS wc{};
        wc.lpfnWndProc = EchoProc;
        wc.hInstance = here;
        wc.lpszClassName = "BenchEcho";
        RegisterClass(&wc);
        direct = CreateWindow("BenchEcho", "echo", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, here, 0);
        emu::MakeCurrentTask(0);
        if (withThread) {
            for (int i = 0; i < 2; ++i) {
                HINSTANCE other = emu::CreateInstance(module);
                emu::MakeCurrentTask(0);
                // The instance is captured by value because the loop variable may be gone when the
                // thread runs.
                emu::StartTaskThread(other, [other] { return EchoMain(other, false); });
            }
            // Settling must come before g_window is read, so that the tasks have had their turn to
            // create windows.
            emu::SettleTasks();
            threaded = g_window;
        }
    }
    ~Desk() { emu::Shutdown(); }
};

void BM_SendDirect(benchmark::State& state)
{
    Desk desk(false);
    WPARAM n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SendMessage(desk.direct, WM_USER, n++, 0));
    }
}
BENCHMARK(BM_SendDirect);

void BM_SendToAnotherTask(benchmark::State& state)
{
    Desk desk(true);
    WPARAM n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SendMessage(desk.threaded, WM_USER, n++, 0));
    }
}
// Real time is used because the receiving task's work is on another thread, outside this thread's
// CPU time.
BENCHMARK(BM_SendToAnotherTask)->UseRealTime();

void BM_SettleTwoIdleTasks(benchmark::State& state)
{
    Desk desk(true);
    for (auto _ : state) {
        // The posted message gives one task something to take, so the settle has work to wait for.
        PostMessage(desk.threaded, WM_NULL, 0, 0);
        emu::SettleTasks();
    }
}
BENCHMARK(BM_SettleTwoIdleTasks)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
