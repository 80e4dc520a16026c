// KERNEL: global and local heaps, the data segment register, procedure instances, the debug
// terminal and the monochrome display memory.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "platform/win16/types.h"

// ---- Global heap -------------------------------------------------------------------------------

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
// GlobalFlags
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF

// Every service takes a segment's selector where its handle is expected. A moveable segment's
// handle is its selector - 1, a fixed one's is its selector. Sizes are rounded up to 16 bytes.
HGLOBAL GlobalAlloc(WORD flags, DWORD bytes);
// Keeps the selector and the contents; grown bytes are zero. GMEM_MODIFY changes flags only;
// size 0 with GMEM_MOVEABLE discards an unlocked moveable segment.
HGLOBAL GlobalReAlloc(HGLOBAL handle, DWORD bytes, WORD flags);
// The far pointer of the segment's first byte; 0 on failure (or when discarded). Only
// discardable segments count locks.
FARPTR GlobalLock(HGLOBAL handle);
// Non-zero while the segment stays locked.
BOOL GlobalUnlock(HGLOBAL handle);
// 0 when freed; the handle when it was not.
HGLOBAL GlobalFree(HGLOBAL handle);
DWORD GlobalSize(HGLOBAL handle);
WORD GlobalFlags(HGLOBAL handle);
// Low word: the handle of the segment named by the selector; high word: the selector. 0 if none.
DWORD GlobalHandle(WORD selector);
#define GlobalDiscard(h) GlobalReAlloc((h), 0L, GMEM_MOVEABLE)

// ---- Local heap (acts on the heap of the current data segment) --------------------------------

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
// LocalFlags
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define NONZEROLHND LMEM_MOVEABLE
#define NONZEROLPTR LMEM_FIXED

// Sets up an empty local heap over offsets start..end of the segment (0 = the current one).
BOOL LocalInit(WORD segment, WORD start, WORD end);
HLOCAL LocalAlloc(WORD flags, WORD bytes);
HLOCAL LocalReAlloc(HLOCAL handle, WORD bytes, WORD flags);
// 0 when freed; the handle when it was not.
HLOCAL LocalFree(HLOCAL handle);
// The block's offset in the segment; 0 when it cannot be locked.
WORD LocalLock(HLOCAL handle);
BOOL LocalUnlock(HLOCAL handle);
WORD LocalSize(HLOCAL handle);
WORD LocalFlags(HLOCAL handle);
HLOCAL LocalHandle(WORD offset);
WORD LocalCompact(WORD minFree);
// Shrinks the heap of the segment named (0 = current) toward the size; returns the new size.
WORD LocalShrink(HLOCAL segment, WORD size);

// ---- The data segment register -----------------------------------------------------------------

// What a real program does with a segment register load; the running task keeps its own DS.
WORD GetCurrentDS();
void SetCurrentDS(WORD selector);
// The running task; 0 when the calling thread runs none.
HTASK GetCurrentTask();
// Lets every other task that has something to do run before this one goes on.
void Yield();

// ---- Procedure instances -----------------------------------------------------------------------

namespace emu {
using HostProc = void (*)();
FARPROC MakeProcInstanceOf(HostProc proc, const std::type_info& signature, HINSTANCE instance);
// Resolves a procedure instance for a call of the given signature and makes its instance's DS
// current; faults when the address is freed, unknown or of another signature.
HostProc EnterProcInstance(FARPROC address, const std::type_info& signature, WORD* savedDS);
void LeaveProcInstance(WORD savedDS);
}  // namespace emu

// The callable address of a procedure that runs with the instance's data segment current.
template <class F>
FARPROC MakeProcInstance(F* proc, HINSTANCE instance)
{
    static_assert(std::is_function_v<F>);
    return emu::MakeProcInstanceOf(reinterpret_cast<emu::HostProc>(proc), typeid(F), instance);
}
void FreeProcInstance(FARPROC address);

// Calls through a procedure instance, as a far call through a code pointer does.
template <class R, class... Args>
R CallProcInstance(FARPROC address, Args... args)
{
    WORD saved = 0;
    auto host = reinterpret_cast<R (*)(Args...)>(emu::EnterProcInstance(address, typeid(R(Args...)), &saved));
    struct Restore {
        WORD ds;
        ~Restore() { emu::LeaveProcInstance(ds); }
    } restore{saved};
    return host(args...);
}

// ---- Program entry ------------------------------------------------------------------------------

// Defined by the program; the platform's start-up code calls it for each instance it starts.
int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, FARPTR lpCmdLine, int16_t nCmdShow);

// ---- Debug terminal and the monochrome display -------------------------------------------------

void OutputDebugString(LPCSTR text);

// Selector of the monochrome display's text memory (80 x 25 cells of character and attribute).
extern WORD __B000H;

// ---- Instance data -----------------------------------------------------------------------------

// The static data of the program: every instance's data segment holds a copy of each block that
// is defined here, at the same offset, initialised from `init` (or zero). Define blocks before the
// first instance starts (static initialisation does). Returns the block's offset in the segment.
WORD DefineInstanceData(LPCSTR name, WORD bytes, const void* init = nullptr);

// ---- Far pointers ------------------------------------------------------------------------------

namespace emu {
// Host address of `bytes` bytes at a far pointer, checked against the segment's limit and life.
// A bad access raises an emulated general protection fault.
BYTE* ResolveFar(FARPTR pointer, DWORD bytes, bool write);
}  // namespace emu

// A typed far pointer. Every access resolves the pointer again, so it sees the segment as it is
// now (grown, moved or freed). T must be a packed record (alignment 1) or a single byte.
template <class T>
class FarPtr {
public:
    static_assert(alignof(T) == 1, "records in emulated memory are packed");
    static_assert(std::is_trivially_copyable_v<T>);

    constexpr FarPtr() = default;
    constexpr explicit FarPtr(FARPTR value) : value_(value) {}

    constexpr FARPTR far() const { return value_; }
    constexpr WORD selector() const { return SELECTOROF(value_); }
    constexpr WORD offset() const { return OFFSETOF(value_); }
    constexpr bool isNull() const { return value_ == 0; }
    constexpr explicit operator bool() const { return value_ != 0; }

    T* operator->() const { return reinterpret_cast<T*>(emu::ResolveFar(value_, sizeof(T), true)); }
    T& operator*() const { return *operator->(); }
    // The i-th record after this one (offset arithmetic stays inside the segment's 64 KB).
    FarPtr operator+(int i) const { return FarPtr(MAKELP(selector(), offset() + i * sizeof(T))); }
    FarPtr operator[](int i) const { return *this + i; }

    friend constexpr bool operator==(FarPtr a, FarPtr b) { return a.value_ == b.value_; }

private:
    FARPTR value_ = 0;
};

// Copies between host memory and emulated memory, checked like any access.
void FarRead(void* to, FARPTR from, DWORD bytes);
void FarWrite(FARPTR to, const void* from, DWORD bytes);
WORD FarReadWord(FARPTR at);
void FarWriteWord(FARPTR at, WORD value);
DWORD FarReadDword(FARPTR at);
void FarWriteDword(FARPTR at, DWORD value);
