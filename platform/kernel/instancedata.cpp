// The program's static data: blocks that every instance's data segment carries at the same offset.
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/tasks.h"

namespace emu::kernel {
namespace {

constexpr DWORD kReservedBytes = 16;

struct InstanceDataBlock {
    std::string name;
    WORD offset = 0;
    WORD size = 0;
    std::vector<BYTE> image;  // empty: zero-filled
};

// The program's static definitions, made by static initialisers before any machine: it stays
// outside the machine. Function-local, so blocks defined by other translation units' static
// initialisers find it built.
struct Registry {
    std::vector<InstanceDataBlock> blocks;
    DWORD end = kReservedBytes;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

WORD InstanceDataEnd() { return static_cast<WORD>(registry().end); }

bool FindInstanceData(const std::string& name, WORD& offset, WORD& size)
{
    for (const InstanceDataBlock& block : registry().blocks) {
        if (!name.empty() && block.name == name) {
            offset = block.offset;
            size = block.size;
            return true;
        }
    }
    return false;
}

void CopyInstanceDataImages(BYTE* segment)
{
    for (const InstanceDataBlock& block : registry().blocks) {
        if (!block.image.empty()) {
            std::memcpy(segment + block.offset, block.image.data(), block.image.size());
        }
    }
}

}  // namespace emu::kernel

WORD DefineInstanceData(LPCSTR name, WORD bytes, const void* init)
{
    auto& r = emu::kernel::registry();
    const std::string key = name != nullptr ? name : "";
    for (const auto& block : r.blocks) {
        if (!key.empty() && block.name == key) {
            // Defined again (the same static seen twice): the same block, if it is big enough.
            return bytes <= block.size ? block.offset : 0;
        }
    }
    // Word-aligned, as a compiler lays out its data; the segment's last byte stays below 64 KB.
    const DWORD offset = (r.end + 1) & ~DWORD{1};
    if (bytes == 0 || offset + bytes > 0xFFFF) {
        return 0;
    }
    emu::kernel::InstanceDataBlock block;
    block.name = key;
    block.offset = static_cast<WORD>(offset);
    block.size = bytes;
    if (init != nullptr) {
        const auto* from = static_cast<const BYTE*>(init);
        block.image.assign(from, from + bytes);
    }
    r.blocks.push_back(std::move(block));
    r.end = offset + bytes;
    return static_cast<WORD>(offset);
}
