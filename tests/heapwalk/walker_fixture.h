// A booted machine with a headless screen and one task, and a private local heap made through
// the Win16 API, for the heap walker's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/heapwalk/heapwalk.h"
#include "platform/heapwalk/picture.h"
#include "platform/win16.h"
#include "support/booted_machine.h"

class WalkerTest : public testsupport::BootedMachine {
protected:
    WalkerTest()
        : BootedMachine({.screen = testsupport::ScreenSize{640, 480}, .module = testsupport::Module("WALKTEST")})
    {
    }

    // A private local heap of `bytes` bytes in a segment of its own; its selector.
    WORD MakeHeap(WORD bytes)
    {
        HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        EXPECT_NE(handle, 0);
        WORD selector = SELECTOROF(GlobalLock(handle));
        EXPECT_NE(selector, 0);
        EXPECT_TRUE(LocalInit(selector, 0, static_cast<WORD>(bytes - 1)));
        return selector;
    }

    // Runs local heap calls with the heap's segment as the current data segment.
    template <class F>
    auto In(WORD heap, F call)
    {
        WORD saved = GetCurrentDS();
        SetCurrentDS(heap);
        auto result = call();
        SetCurrentDS(saved);
        return result;
    }

    static const emu::heapwalk::LocalRow* RowOfHandle(const emu::heapwalk::LocalWalkView& view, HLOCAL handle)
    {
        auto it = std::find_if(view.rows.begin(), view.rows.end(),
                               [&](const emu::heapwalk::LocalRow& r) { return r.handle == handle; });
        return it == view.rows.end() ? nullptr : &*it;
    }

    static bool Settle() { return emu::PumpMessages(); }
};
