// A booted machine with one private local heap in a global segment of its own, current as DS.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win16.h"
#include "support/booted_machine.h"

class HeapTest : public testsupport::BootedMachine {
protected:
    HeapTest() : BootedMachine(testsupport::BareMachine()) {}

    void SetUp() override
    {
        BootedMachine::SetUp();
        MakeHeap(4096);
    }

    void MakeHeap(DWORD size)
    {
        HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        ASSERT_NE(segment, 0);
        sel = SELECTOROF(GlobalLock(segment));
        ASSERT_NE(sel, 0);
        ASSERT_TRUE(LocalInit(sel, 0, static_cast<WORD>(size - 1)));
        SetCurrentDS(sel);
    }

    // The segment's bytes, to show that a call changed nothing.
    std::vector<BYTE> Bytes() const
    {
        std::vector<BYTE> bytes(GlobalSize(sel));
        FarRead(bytes.data(), MAKELP(sel, 0), static_cast<DWORD>(bytes.size()));
        return bytes;
    }
    BYTE* At(WORD offset, DWORD length) const { return emu::ResolveFar(MAKELP(sel, offset), length, true); }

    static std::string Problems(WORD selector)
    {
        std::string text;
        for (const std::string& p : emu::CheckLocalHeap(selector).problems) text += p + "; ";
        return text;
    }
    void ExpectSound() const { EXPECT_TRUE(emu::CheckLocalHeap(sel).ok) << Problems(sel); }

    // Data offset of a block as the heap walker sees it, 0 if the handle names none.
    WORD OffsetOf(HLOCAL handle) const
    {
        for (const emu::LocalBlockInfo& b : emu::WalkLocalHeap(sel).blocks)
            if (b.handle == handle) return b.offset;
        return 0;
    }

    WORD sel = 0;
};
