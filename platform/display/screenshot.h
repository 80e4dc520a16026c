// PNG pictures of framebuffers: screenshots of the screen, and reading them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/framebuffer.h"

namespace emu::display {

// Writes the screen as an RGB PNG; with the cursor, the arrow is drawn in at its position.
// False (and nothing half-written left behind) when the file cannot be written.
bool SaveScreenshot(const std::string& path, bool includeCursor = false);
bool SavePng(const Framebuffer& picture, const std::string& path);
// An RGBA PNG of 0xAARRGGBB pixels, row by row (false too when the size does not match).
bool SavePngWithAlpha(int width, int height, const std::vector<uint32_t>& pixels, const std::string& path);
// Reads a PNG (any colour type libpng can expand to RGB); nothing when it cannot.
std::optional<Framebuffer> LoadPng(const std::string& path);

}  // namespace emu::display
