// Keys of a browser page: the platform's virtual-key code of a key as the browser names it
// (KeyboardEvent.code, the key's place on a US keyboard, whatever the layout prints on it).
#pragma once

#include <string_view>

#include "platform/win16/types.h"

namespace emu::display {

// "KeyA" is 'A', "Digit1" '1', "F5" 0x74, "ArrowLeft" 0x25, "Minus" 0xBD, ...; 0 for keys the
// platform has no code for.
WORD VirtualKeyFromKeyCode(std::string_view code);

}  // namespace emu::display
