// Typed text arrives from the host as Unicode; the platform's programs see Windows ANSI.
#pragma once

#include <cstdint>

#include "platform/win16/types.h"

namespace emu::display {

// The ANSI code of a Unicode character; 0 when the code page has none.
BYTE UnicodeToAnsi(uint32_t codePoint);
// Decodes one UTF-8 character from text, moving text past it; 0 at the end.
uint32_t NextUtf8(const char*& text);

}  // namespace emu::display
