// What the fuzzers share: the input read as bytes, words and double words (zeros past its end),
// and the trap that tells libFuzzer a check failed.
#pragma once

#include <cstddef>
#include <cstdint>

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t dword() { return word() | static_cast<uint32_t>(word()) << 16; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

inline void Check(bool condition)
{
    if (!condition) __builtin_trap();
}
