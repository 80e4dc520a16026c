// A machine, a screen and a device context over all of it, for drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "platform/display/framebuffer.h"
#include "platform/gdi/dc.h"
#include "platform/win16.h"

class GdiTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    static constexpr uint32_t kPaper = 0x00123456;  // a screen colour no drawing here uses

    void SetUp() override
    {
        emu::Boot();  // GDI's objects live in the machine
        emu::display::InitScreen(kWidth, kHeight);
        ClearScreen();
        dc = MakeDC(emu::gdi::Region(emu::gdi::Rect{0, 0, kWidth, kHeight}));
        ASSERT_NE(dc, 0);
    }
    void TearDown() override
    {
        for (HDC made : made_) emu::gdi::DeleteDeviceContext(made);
        emu::Shutdown();
        emu::display::ShutdownScreen();
    }

    HDC MakeDC(const emu::gdi::Region& clip, int originX = 0, int originY = 0)
    {
        const HDC made = emu::gdi::CreateDeviceContext({originX, originY, clip});
        made_.push_back(made);
        return made;
    }
    void ClearScreen()
    {
        auto& screen = emu::display::Screen();
        for (int y = 0; y < screen.height(); ++y) std::fill(screen.row(y), screen.row(y) + screen.width(), kPaper);
        screen.takeDirty();
    }
    static uint32_t Pixel(int x, int y) { return emu::display::Screen().pixel(x, y); }
    // The bounding box of the pixels that are no longer paper; empty when none changed.
    static emu::gdi::Rect ChangedBounds()
    {
        emu::gdi::Region changed;
        int minX = kWidth, minY = kHeight, maxX = -1, maxY = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (Pixel(x, y) != kPaper) {
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                    maxX = std::max(maxX, x);
                    maxY = std::max(maxY, y);
                }
        return maxX < 0 ? emu::gdi::Rect{} : emu::gdi::Rect{minX, minY, maxX + 1, maxY + 1};
    }
    static int CountPixels(uint32_t value)
    {
        int n = 0;
        for (uint32_t p : emu::display::Screen().pixels()) n += p == value;
        return n;
    }

    HDC dc = 0;

private:
    std::vector<HDC> made_;
};
