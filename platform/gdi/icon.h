// Icons: 32 x 32 pictures with a colour (XOR) image and an AND mask, made from .ico file data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/win16/types.h"

namespace emu::gdi {

// Makes an icon from the bytes of a .ico file, taking its 32 x 32 image (4-bit colour preferred;
// 1-, 8-, 24- and 32-bit images are read too). 0 when the data is not such a file.
HICON CreateIconFromIcoFile(std::span<const BYTE> bytes);
bool DestroyIconObject(HICON icon);
// The same 32 x 32 image as 0xAARRGGBB pixels for a host (a window's icon, a PNG): opaque where
// the AND mask shows the colour, transparent where it keeps the screen. Empty when the data is
// not such a file.
constexpr int kIconSize = 32;
std::vector<uint32_t> IconPixels(std::span<const BYTE> bytes);
bool IsIcon(HICON icon);

}  // namespace emu::gdi
