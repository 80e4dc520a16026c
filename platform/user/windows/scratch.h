// USER's scratch memory: structures that messages point to, in emulated memory.
#pragma once

#include <string>

#include "platform/win16.h"

namespace emu::user {

// Bytes in USER's own segment, for structures that messages point to (CREATESTRUCT, strings,
// MINMAXINFO, WM_NCCALCSIZE's rectangle). Freed in the reverse order of their making.
class ScratchBlock {
public:
    explicit ScratchBlock(WORD bytes);
    ~ScratchBlock();
    ScratchBlock(const ScratchBlock&) = delete;
    ScratchBlock& operator=(const ScratchBlock&) = delete;
    FARPTR far() const { return far_; }
    explicit operator bool() const { return far_ != 0; }

private:
    FARPTR far_ = 0;
    WORD size_ = 0;
};
// A host string copied into a scratch block, zero-terminated.
class ScratchString {
public:
    explicit ScratchString(const std::string& text);
    FARPTR far() const { return block_.far(); }

private:
    ScratchBlock block_;
};
std::string ReadFarString(FARPTR pointer, size_t limit = 0xFFFF);

}  // namespace emu::user
