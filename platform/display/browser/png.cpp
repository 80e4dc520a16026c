// PNG pictures in the browser: the page has no files, so a picture a script writes is handed to
// the page, which encodes it (the browser has a PNG encoder; the page carries none) and offers it
// for download under the file's name. Reading PNG files back is for the desktop build's tests.
#include <emscripten.h>

#include <vector>

#include "platform/display/browser/canvas_pixel.h"
#include "platform/display/screenshot.h"

namespace emu::display {

namespace {

// Hands a picture (the bytes R, G, B, A per pixel) to the page under the file's name.
bool OfferToPage(const std::string& path, int width, int height, const std::vector<uint32_t>& rgba)
{
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.empty() || width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height) {
        return false;
    }
    return MAIN_THREAD_EM_ASM_INT(
               {
                   var bytes = new Uint8ClampedArray(new Uint8Array(wasmMemory.buffer, $0, $1 * $2 * 4));
                   return Module.tarvelPage.picture(UTF8ToString($3), new ImageData(bytes, $1, $2)) ? 1 : 0;
               },
               rgba.data(), width, height, name.c_str()) != 0;
}

}  // namespace

bool SavePng(const Framebuffer& picture, const std::string& path)
{
    std::vector<uint32_t> rgba(picture.pixels().size());
    for (size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = CanvasPixel(picture.pixels()[i]);
    }
    return OfferToPage(path, picture.width(), picture.height(), rgba);
}

bool SavePngWithAlpha(int width, int height, const std::vector<uint32_t>& pixels, const std::string& path)
{
    std::vector<uint32_t> rgba(pixels.size());
    for (size_t i = 0; i < rgba.size(); ++i) {
        // 0xAARRGGBB: the colour as the opaque one, with its own alpha.
        rgba[i] = (CanvasPixel(pixels[i]) & 0x00FFFFFFu) | (pixels[i] & 0xFF000000u);
    }
    return OfferToPage(path, width, height, rgba);
}

std::optional<Framebuffer> LoadPng(const std::string& /*path*/) { return std::nullopt; }

}  // namespace emu::display
