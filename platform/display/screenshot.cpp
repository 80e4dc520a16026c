/*
 * Writes pictures to PNG files and reads them back through libpng. In both directions the outer
 * function owns the file and the libpng structs, while a helper makes the reading or writing calls
 * behind its own setjmp. An error there jumps back into the helper, which returns with the job's
 * done flag still false; the outer function then destroys the structs and reports the failure by
 * its result.
 */
#include "platform/display/screenshot.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace emu::display {

namespace {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;
}  // namespace

namespace {

// libpng's own handlers print to the terminal; the caller learns of a failure by the result.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so everything that changes after setjmp lives behind a
// pointer: locals would have no defined value after the jump.
struct WriteJob {
    const uint32_t* pixels;
    int width;
    int height;
    bool alpha;  // RGBA from 0xAARRGGBB, else RGB from 0x00RRGGBB
    std::vector<png_byte> row;
    bool done = false;
};

void WritePng(png_structp png, png_infop info, FILE* file, WriteJob* job)
{
    // An error in the calls below comes back here with a non-zero value. The jump is valid only
    // while this function is running, so those calls must stay inside it.
    if (setjmp(png_jmpbuf(png)) != 0) return;
    png_init_io(png, file);
    const size_t channels = job->alpha ? 4 : 3;
    png_set_IHDR(png, info, static_cast<png_uint_32>(job->width), static_cast<png_uint_32>(job->height), 8,
                 job->alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < job->height; ++y) {
        const uint32_t* pixels = job->pixels + static_cast<size_t>(y) * static_cast<size_t>(job->width);
        for (size_t x = 0; x < static_cast<size_t>(job->width); ++x) {
            png_byte* out = &job->row[x * channels];
            // Shifting gives the same byte order on every host: 0x00123456 is written as 0x12,
            // 0x34, 0x56.
            out[0] = static_cast<png_byte>(pixels[x] >> 16);
            out[1] = static_cast<png_byte>(pixels[x] >> 8);
            out[2] = static_cast<png_byte>(pixels[x]);
            if (job->alpha) out[3] = static_cast<png_byte>(pixels[x] >> 24);
        }
        png_write_row(png, job->row.data());
    }
    png_write_end(png, nullptr);
    job->done = true;
}

struct ReadJob {
    std::vector<png_byte> pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool done = false;
};

void ReadPng(png_structp png, png_infop info, FILE* file, ReadJob* job)
{
    if (setjmp(png_jmpbuf(png)) != 0) return;
    png_init_io(png, file);
    // LoadPng has already read the 8 signature bytes, so libpng must not look for them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    job->width = png_get_image_width(png, info);
    job->height = png_get_image_height(png, info);
    // Framebuffer clamps its sides to 8192; a larger picture would overrun the one LoadPng copies
    // into.
    if (job->width < 1 || job->height < 1 || job->width > 8192 || job->height > 8192) return;
    // Everything becomes 8-bit RGB.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    // Must follow the conversions above, so that the row size checked next is the converted one:
    // 1920 bytes for a width of 640.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != job->width * 3) return;
    job->pixels.resize(size_t{job->width} * job->height * 3);
    job->rows.resize(job->height);
    // The rows point into pixels, which must not be resized from here on.
    for (png_uint_32 y = 0; y < job->height; ++y) job->rows[y] = job->pixels.data() + size_t{y} * job->width * 3;
    png_read_image(png, job->rows.data());
    png_read_end(png, nullptr);
    job->done = true;
}

}  // namespace

namespace {

// Takes the job by value because row and done are filled in here; the pixels are only borrowed and
// must outlive the call.
bool Save(WriteJob job, const std::string& path)
{
    // Written beside the target and renamed, so a failed write never leaves half a picture.
    const std::string temporary = path + ".part";
    File file(std::fopen(temporary.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    job.row.resize(static_cast<size_t>(job.width) * (job.alpha ? 4 : 3));
    if (info) WritePng(png, info, file.get(), &job);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // Flushed separately because FileCloser drops the result of fclose, and a full disk may show
    // only now.
    const bool flushed = std::fflush(file.get()) == 0;
    file.reset();
    // The rename is tried only once the picture is complete and flushed; until then the target is
    // untouched.
    if (!job.done || !flushed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool SavePng(const Framebuffer& picture, const std::string& path)
{
    return Save(WriteJob{picture.pixels().data(), picture.width(), picture.height(), false, {}}, path);
}

bool SavePngWithAlpha(int width, int height, const std::vector<uint32_t>& pixels, const std::string& path)
{
    // The signs are tested first, since a negative side would turn into a huge size_t. The size
    // check keeps WritePng from reading past the end of pixels.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return false;
    }
    return Save(WriteJob{pixels.data(), width, height, true, {}}, path);
}

std::optional<Framebuffer> LoadPng(const std::string& path)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ReadJob job;
    if (info) ReadPng(png, info, file.get(), &job);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!job.done) return std::nullopt;
    Framebuffer picture(static_cast<int>(job.width), static_cast<int>(job.height));
    for (png_uint_32 y = 0; y < job.height; ++y) {
        uint32_t* out = picture.row(static_cast<int>(y));
        const png_byte* in = job.rows[y];
        for (png_uint_32 x = 0; x < job.width; ++x) {
            // The top byte stays zero, as Framebuffer's pixels have it.
            out[x] = (uint32_t{in[x * 3]} << 16) | (uint32_t{in[x * 3 + 1]} << 8) | in[x * 3 + 2];
        }
    }
    return picture;
}

}  // namespace emu::display
