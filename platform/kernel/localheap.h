// The local heap's operations with the segment named explicitly. The Win16 entry points
// (LocalAlloc and its kin) are these with the current data segment; the heap checks and the heap
// walker use them too. Every routine takes any 16-bit handle and any selector: a handle that
// names no live block of the heap, or a segment without a local heap, gets the failure result and
// changes nothing.
#pragma once

#include "platform/win16/types.h"

namespace emu::localheap {

BOOL Init(WORD selector, WORD start, WORD end);
HLOCAL Alloc(WORD selector, WORD flags, WORD bytes);
HLOCAL ReAlloc(WORD selector, HLOCAL handle, WORD bytes, WORD flags);
HLOCAL Free(WORD selector, HLOCAL handle);
WORD Lock(WORD selector, HLOCAL handle);
BOOL Unlock(WORD selector, HLOCAL handle);
WORD Size(WORD selector, HLOCAL handle);
WORD Flags(WORD selector, HLOCAL handle);
HLOCAL Handle(WORD selector, WORD offset);
WORD Compact(WORD selector, WORD minFree);
WORD Shrink(WORD selector, WORD size);
// True when the segment holds a local heap whose information block checks out.
bool HasHeap(WORD selector);

}  // namespace emu::localheap
