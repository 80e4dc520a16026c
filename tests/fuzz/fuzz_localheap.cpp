// Drives a local heap with operation sequences and typed handles decoded from the input. Stops
// (traps) when the heap check fails, when a call on a number that names no block changed a byte,
// when a block's contents were lost, or when a call raised an emulated fault.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/win16.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The expected byte at offset i of a block, cut to 8 bits: handle 2 at offset 3 gives 14 + 39 + 1
// = 54. It depends on the handle, so a block that takes on another's contents shows, and a block
// that gets a new handle must be stamped again.
BYTE Pattern(HLOCAL handle, DWORD i) { return static_cast<BYTE>(handle * 7 + i * 13 + 1); }

// Runs one decoded operation at a time on the heap in sel. Between steps, each block that has a
// handle holds its Pattern bytes; a step that allocates or resizes must call Stamp, or VerifyAll
// traps on the new bytes.
struct Fuzz {
    WORD sel = 0;
    std::vector<HLOCAL> seen;  // every handle handed out, live or not: the typed handles

    std::set<HLOCAL> Live()
    {
        std::set<HLOCAL> live;
        emu::LocalHeapWalk walk = emu::WalkLocalHeap(sel);
        Check(walk.valid);
        for (const emu::LocalBlockInfo& b : walk.blocks)
            if (b.handle) live.insert(b.handle);
        // A discarded block has no memory but its handle is still valid, so calls on it must not
        // be judged as calls on a bogus number.
        live.insert(walk.discardedHandles.begin(), walk.discardedHandles.end());
        return live;
    }
    // Copies the whole segment, including bytes outside the heap's bounds, so that a stray write
    // there is caught too.
    std::vector<BYTE> Bytes()
    {
        std::vector<BYTE> bytes(GlobalSize(sel));
        FarRead(bytes.data(), MAKELP(sel, 0), static_cast<DWORD>(bytes.size()));
        return bytes;
    }
    // Fills a block with its pattern, so that any later loss shows.
    void Stamp(HLOCAL handle)
    {
        for (const emu::LocalBlockInfo& b : emu::WalkLocalHeap(sel).blocks) {
            if (b.handle != handle) continue;
            BYTE* data = emu::ResolveFar(MAKELP(sel, b.offset), b.size, true);
            for (DWORD i = 0; i < b.size; ++i) data[i] = Pattern(handle, i);
        }
    }
    void VerifyAll()
    {
        // The heap's structure is checked first, as the loop below relies on walking it.
        HeapCheck();
        for (const emu::LocalBlockInfo& b : emu::WalkLocalHeap(sel).blocks) {
            if (!b.handle) continue;
            const BYTE* data = emu::ResolveFar(MAKELP(sel, b.offset), b.size, false);
            for (DWORD i = 0; i < b.size; ++i) Check(data[i] == Pattern(b.handle, i));
            Check(LocalSize(b.handle) == b.size);
            Check(LocalHandle(b.offset) == b.handle);
        }
        Check(emu::Faults().empty());
    }
    void HeapCheck() { Check(emu::CheckLocalHeap(sel).ok); }

    HLOCAL TypedHandle(Input& in)
    {
        uint8_t how = in.byte();
        // The list also keeps freed handles, so this branch yields stale numbers as well as live
        // ones.
        if (how < 0x80 && !seen.empty()) return seen[how % seen.size()];
        return in.word();
    }

    void Step(Input& in)
    {
        uint8_t op = in.byte() % 11;
        HLOCAL h = op == 0 || op >= 8 ? 0 : TypedHandle(in);
        WORD bytes = in.word();
        // Three in four values of this byte limit the size to 511.
        if (in.byte() < 0xC0) bytes &= 0x1FF;  // mostly small blocks
        WORD flags = in.word();
        std::set<HLOCAL> live = Live();
        // For these operations, h names no block that was live before the call. The call must then
        // fail and leave the segment unchanged.
        bool bogus = op != 0 && op < 8 && !live.count(h);
        std::vector<BYTE> before;
        if (bogus) before = Bytes();
        // Read before the call, because a reallocation changes the size and the check of the kept
        // bytes needs the old one.
        WORD oldSize = h ? LocalSize(h) : 0;
        switch (op) {
        case 0: {
            HLOCAL n = LocalAlloc(flags, bytes);
            if (n) {
                Check(!live.count(n));
                // The low two bits of a handle tell the kinds apart: 2 for moveable blocks, 0 for
                // fixed ones.
                Check(n % 4 == ((flags & LMEM_MOVEABLE) ? 2 : 0));
                if (!((flags & LMEM_MOVEABLE) && bytes == 0)) Check(LocalSize(n) >= bytes);
                seen.push_back(n);
                Stamp(n);
            }
            break;
        }
        case 1: {
            HLOCAL n = LocalReAlloc(h, bytes, flags);
            Check(!bogus || n == 0);
            if (n) {
                // With LMEM_MODIFY the call changes attributes and not the size, so bytes says
                // nothing about the result.
                if (!(flags & LMEM_MODIFY) && bytes != 0) Check(LocalSize(n) >= bytes);
                if (n != h) seen.push_back(n);
                // What the block kept must still be its pattern before it is stamped anew.
                for (const emu::LocalBlockInfo& b : emu::WalkLocalHeap(sel).blocks) {
                    if (b.handle != n) continue;
                    const BYTE* data = emu::ResolveFar(MAKELP(sel, b.offset), b.size, false);
                    // Only the part common to both sizes must survive: growing from 40 to 100
                    // bytes checks 40. The comparison uses the old handle's pattern, since the
                    // block may have come back under a new one.
                    DWORD kept = std::min<DWORD>(oldSize, b.size);
                    for (DWORD i = 0; i < kept; ++i) Check(data[i] == Pattern(h, i));
                }
                Stamp(n);
            }
            break;
        }
        case 2: {
            HLOCAL result = LocalFree(h);
            // LocalFree returns 0 on success, so a bogus handle must give something else.
            Check(!bogus || result != 0);
            break;
        }
        case 3: {
            WORD offset = LocalLock(h);
            Check(!bogus || offset == 0);
            break;
        }
        case 4: {
            BOOL stillLocked = LocalUnlock(h);
            Check(!bogus || stillLocked == 0);
            break;
        }
        case 5:
            Check(!bogus || LocalSize(h) == 0);
            break;
        case 6:
            Check(!bogus || LocalFlags(h) == 0);
            break;
        case 7: {
            HLOCAL owner = LocalHandle(h);
            // Here h serves as an address, and any number may fall on a block; an owner that is
            // reported must have been live before the call.
            Check(owner == 0 || live.count(owner));
            break;
        }
        case 8:
            LocalCompact(bytes);
            break;
        case 9:
            LocalShrink(sel, bytes);
            break;
        default:
            // Arms a failure for a later step. Flags of 5 are odd, so they pick GlobalReAlloc, and
            // 1 + 2 % 3 = 3 fails its third call.
            emu::FailNthCall((flags & 1) ? "GlobalReAlloc" : "LocalAlloc", 1 + (flags >> 1) % 3);
            break;
        }
        if (bogus) Check(Bytes() == before);
        VerifyAll();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The system is booted once per process and reused, so each run must hand back its segment and
    // clear its armed failures.
    static bool booted = false;
    if (!booted) {
        emu::Boot();
        booted = true;
    }
    Input in(data, size);
    Fuzz fuzz;
    uint8_t setup = in.byte();
    // Gives 256 to 8320 bytes in steps of 128.
    DWORD segmentSize = 256u + (setup & 0x3F) * 128u;
    HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, segmentSize);
    fuzz.sel = SELECTOROF(GlobalLock(segment));
    Check(fuzz.sel != 0);
    // Now and then a heap that does not reach its segment's end, so that it cannot grow.
    WORD start = (setup & 0x40) ? 64 : 0;
    // The end is the offset of the last byte in the heap, hence the - 1; with - 33, 32 bytes of
    // the segment stay beyond it.
    WORD end = static_cast<WORD>((setup & 0x80) ? segmentSize - 33 : segmentSize - 1);
    Check(LocalInit(fuzz.sel, start, end));
    // The Local calls take no selector and work on the current data segment, so this must come
    // before the first check.
    SetCurrentDS(fuzz.sel);
    fuzz.VerifyAll();
    // Input past its end reads as zeros, so a step that starts on the last byte still completes.
    // The limit of 400 bounds the time of a run.
    for (int steps = 0; !in.empty() && steps < 400; ++steps) fuzz.Step(in);
    // A failure still armed here would otherwise carry over into the next input's setup.
    emu::ClearInjectedFailures();
    SetCurrentDS(0);
    Check(GlobalFree(fuzz.sel) == 0);
    return 0;
}
