/*
 * Saves the emulated monochrome screen by handing its current cells to the PNG writer.
 */
#include "platform/script/mono.h"

#include "platform/gdi/mono_screen.h"
#include "platform/win16.h"

namespace emu::script {

bool SaveMonoScreenshot(const std::string& path)
{
    std::vector<BYTE> cells = MonoDisplayBytes();
    return gdi::SaveMonoScreenPng(cells, path);
}

}  // namespace emu::script
