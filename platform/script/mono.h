// A picture of the monochrome screen for scripted sessions.
#pragma once

#include <string>

namespace emu::script {

// Writes the monochrome screen as it is now to a PNG; false when the file cannot be written.
bool SaveMonoScreenshot(const std::string& path);

}  // namespace emu::script
