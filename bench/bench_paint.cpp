// Painting speed, headless: 20 overlapping top-level windows, each drawing 30 lines of text in
// the fixed font. A full repaint of the screen, and the repaint of one window.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win16.h"

namespace {

// A Desk boots the emulator, registers one class and creates the windows, and its destructor shuts
// the emulator down, so each benchmark run starts afresh. The timed loops only mark windows
// invalid and pump messages; the drawing happens when the pump delivers WM_PAINT to TextProc, so
// marking and painting both count.
constexpr int kWindows = 20;
constexpr int kLines = 30;

LRESULT TextProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region; without it WM_PAINT would keep coming back.
        HDC dc = BeginPaint(hwnd, &ps);
        HGDIOBJ old = SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        for (int i = 0; i < kLines; ++i) {
            char line[64];
            // For i = 29 this gives 1EBB, 2900 and offset 01D0, 35 characters in all, well within
            // the buffer.
            std::snprintf(line, sizeof line, "%5d  %04X  %5u  offset %04X  ok", i, 0x1E47 + i * 4, 100u * i, i * 16);
            TextOut(dc, 2, static_cast<int16_t>(i * tm.tmHeight), line, static_cast<int16_t>(std::strlen(line)));
        }
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

struct Desk {
    std::vector<HWND> windows;
    Desk()
    {
        emu::Boot();
        emu::StartHeadlessScreen(640, 480);
        emu::ModuleDefinition module;
        module.name = "BENCH";
        HINSTANCE instance = emu::CreateInstance(module);
        WNDCLASS wc{};
        wc.lpfnWndProc = TextProc;
        wc.hInstance = instance;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = "BenchText";
        RegisterClass(&wc);
        // Window 19 sits at (228, 190) and reaches (588, 490), so its last ten rows fall below the
        // 480-row screen.
        for (int i = 0; i < kWindows; ++i) {
            windows.push_back(CreateWindow("BenchText", "Heap", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                           static_cast<int16_t>(12 * i), static_cast<int16_t>(10 * i), 360, 300, 0, 0,
                                           instance, 0));
        }
        // The first paint happens here, before the timed loops.
        emu::PumpMessages();
    }
    ~Desk() { emu::Shutdown(); }
};

void FullRepaint(benchmark::State& state)
{
    Desk desk;
    for (auto _ : state) {
        InvalidateRect(GetDesktopWindow(), nullptr, TRUE);
        for (HWND h : desk.windows) {
            InvalidateRect(h, nullptr, TRUE);
        }
        emu::PumpMessages();
    }
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMicrosecond);

void OneWindowRepaint(benchmark::State& state)
{
    Desk desk;
    // Window 10, at (120, 100), lies partly under the windows created after it, so its repaint is
    // clipped.
    HWND middle = desk.windows[kWindows / 2];
    for (auto _ : state) {
        InvalidateRect(middle, nullptr, TRUE);
        emu::PumpMessages();
    }
}
BENCHMARK(OneWindowRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
