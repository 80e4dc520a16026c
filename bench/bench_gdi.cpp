// TextOut of an arena view's worth of text: 30 lines of 49 fixed-font characters into a device
// context clipped to a window-sized region with a piece cut out (a window on top).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/display/framebuffer.h"
#include "platform/gdi/dc.h"
#include "platform/win16.h"

namespace {

void BM_TextOutFixedFontLines(benchmark::State& state)
{
    emu::Boot();
    emu::display::InitScreen(640, 480);
    emu::gdi::Region visible(emu::gdi::Rect{40, 30, 440, 430});
    visible.subtract(emu::gdi::Rect{300, 200, 500, 300});
    const HDC dc = emu::gdi::CreateDeviceContext({44, 52, visible});
    SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    SetBkColor(dc, RGB(192, 192, 192));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const std::string line = "    2   0x0016    32     0   MOVEABLE DISCARDABLE";  // 49 characters
    for (auto _ : state) {
        for (int y = 0; y < 30; ++y) {
            TextOut(dc, 0, static_cast<int16_t>(y * (tm.tmHeight + tm.tmExternalLeading)), line.data(), 49);
        }
        benchmark::DoNotOptimize(emu::display::Screen().pixel(50, 60));
        emu::display::Screen().takeDirty();
    }
    state.SetItemsProcessed(state.iterations() * 30);  // items are lines: time per line = 1 / rate
    state.counters["time_per_line"] = benchmark::Counter(static_cast<double>(state.iterations()) * 30,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    emu::gdi::DeleteDeviceContext(dc);
    emu::Shutdown();
    emu::display::ShutdownScreen();
}
BENCHMARK(BM_TextOutFixedFontLines);

}  // namespace

BENCHMARK_MAIN();
