// Icons: 32 x 32 pictures with a colour (XOR) image and an AND mask, made from .ico file data.
#pragma once

#include <span>

#include "platform/win16/types.h"

namespace emu::gdi {

// Makes an icon from the bytes of a .ico file, taking its 32 x 32 image (4-bit colour preferred;
// 1-, 8-, 24- and 32-bit images are read too). 0 when the data is not such a file.
HICON CreateIconFromIcoFile(std::span<const BYTE> bytes);
bool DestroyIconObject(HICON icon);
bool IsIcon(HICON icon);

}  // namespace emu::gdi
