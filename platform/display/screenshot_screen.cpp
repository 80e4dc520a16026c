// Screenshots of the screen, through whichever SavePng the build has.
#include "platform/display/cursor.h"
#include "platform/display/screenshot.h"

namespace emu::display {

bool SaveScreenshot(const std::string& path, bool includeCursor)
{
    if (!includeCursor) return SavePng(Screen(), path);
    Framebuffer copy = Screen();
    DrawCursor(copy, CursorPosition().x, CursorPosition().y);
    return SavePng(copy, path);
}

}  // namespace emu::display
