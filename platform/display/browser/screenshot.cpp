// The browser build writes no PNG pictures: the page keeps its code small and has no files to
// give them to. A scripted session's screenshot and monoshot commands fail with their reason.
#include "platform/display/screenshot.h"

namespace emu::display {

bool SaveScreenshot(const std::string& /*path*/, bool /*includeCursor*/) { return false; }
bool SavePng(const Framebuffer& /*picture*/, const std::string& /*path*/) { return false; }
std::optional<Framebuffer> LoadPng(const std::string& /*path*/) { return std::nullopt; }

}  // namespace emu::display
