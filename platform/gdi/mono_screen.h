// The monochrome screen: the 80 x 25 text cells of the monochrome adapter's memory (a character
// of code page 437 and an attribute byte each), drawn in the OEM font as the adapter shows them,
// and as text.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "platform/display/framebuffer.h"
#include "platform/win16/types.h"

namespace emu::gdi {

enum class Phosphor { Green, Amber };

// Size of the drawn screen: 80 x 25 cells of the OEM font.
int MonoScreenWidth();
int MonoScreenHeight();

// Draws the cells (missing bytes count as 0) into a picture of at least the screen's size.
// Attributes as the adapter has them: 0x00, 0x08, 0x80, 0x88 hidden; background 7 with
// foreground 0 in reverse video; foreground 1 underlined; bit 3 bright; the blink bit ignored.
void RenderMonoScreen(std::span<const BYTE> cells, display::Framebuffer& picture, Phosphor phosphor = Phosphor::Green);
// 25 lines of 80 characters each ending in '\n', in UTF-8; hidden cells are spaces.
std::string MonoScreenText(std::span<const BYTE> cells);
bool SaveMonoScreenPng(std::span<const BYTE> cells, const std::string& path, Phosphor phosphor = Phosphor::Green);

// For a desktop's second window: redraws the picture from the KERNEL's display memory when that
// changed since the last call, and says whether it did.
std::function<bool(display::Framebuffer&)> MonoScreenRefresher(Phosphor phosphor = Phosphor::Green);

}  // namespace emu::gdi
