// Checked access to emulated memory through far pointers.
#include <cstring>

#include "platform/memory/descriptors.h"
#include "platform/memory/memory_state.h"
#include "platform/win16.h"

namespace emu {

// The checks inline: every far access of the layers above comes here.
BYTE* ResolveFar(FARPTR pointer, DWORD bytes, bool /*write*/)
{
    return memory::ResolveInline(SELECTOROF(pointer), OFFSETOF(pointer), bytes);
}

}  // namespace emu

void FarRead(void* to, FARPTR from, DWORD bytes)
{
    // A zero count never reaches the check, so copying nothing succeeds even through a null
    // selector, which would otherwise fault.
    if (bytes != 0) {
        std::memcpy(to, emu::ResolveFar(from, bytes, false), bytes);
    }
}

void FarWrite(FARPTR to, const void* from, DWORD bytes)
{
    if (bytes != 0) {
        // The full range is resolved before the first byte moves, so a write that passes the limit
        // faults and leaves the segment unchanged.
        std::memcpy(emu::ResolveFar(to, bytes, true), from, bytes);
    }
}

WORD FarReadWord(FARPTR at)
{
    const BYTE* p = emu::ResolveFar(at, 2, false);
    // Low byte first, whatever the host's order: bytes 34 12 read as 0x1234.
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

void FarWriteWord(FARPTR at, WORD value)
{
    BYTE* p = emu::ResolveFar(at, 2, true);
    p[0] = LOBYTE(value);
    p[1] = HIBYTE(value);
}

DWORD FarReadDword(FARPTR at)
{
    const BYTE* p = emu::ResolveFar(at, 4, false);
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 does
    // not fit an int.
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

void FarWriteDword(FARPTR at, DWORD value)
{
    BYTE* p = emu::ResolveFar(at, 4, true);
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<BYTE>(value >> (8 * i));
    }
}
