/*
 * Decodes a JPEG row by row through libjpeg into packed 32-bit words. DecodeJpeg owns the file,
 * the decompressor and the buffers, while Decode runs the library calls that may jump out on an
 * error. Success, a library error and a failed allocation in Decode thus all come back to the same
 * cleanup. The error handlers must be in place before the decompressor is created.
 */
#include "Platform/Media/Drawing/JpegPicture.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "Base/OutsideFile.h"

namespace platform::media {
namespace {

constexpr uint32_t kMaxSide = 16384;  // far above any background; bounds the allocation

// The library knows only the base, so the base must stay the first member: ErrorExit casts its
// address back to the whole struct to find the jump target.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg's default handler exits the process; a corrupt file must only fail the decoding.
[[noreturn]] void ErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
void Silent(j_common_ptr) {}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Red 0x12, green 0x34 and blue 0x56 give 0xFF123456, with alpha always opaque.
uint32_t Pack(const uint8_t* rgb) {
    return 0xFF000000u | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2];
}

// Holds no object with a destructor: the error handler jumps back into it.
bool Decode(jpeg_decompress_struct* jpeg, ErrorManager* errors, std::vector<uint8_t>* row,
            JpegPicture* out) {
    // A library error lands here a second time with a non-zero value. The buffers belong to the
    // caller, so the jump skips no destructor.
    if (setjmp(errors->jump))
        return false;
    jpeg_read_header(jpeg, TRUE);
    // Reading the header sets a default output format, so RGB is asked for after it and before
    // decompression starts.
    jpeg->out_color_space = JCS_RGB;
    jpeg_start_decompress(jpeg);
    // These checks come before the resizes: at the limit the pixels already take 16384 x 16384 x 4
    // bytes, 1 GiB.
    if (jpeg->output_width == 0 || jpeg->output_height == 0 || jpeg->output_width > kMaxSide ||
        jpeg->output_height > kMaxSide || jpeg->output_components != 3)
        return false;
    out->width = jpeg->output_width;
    out->height = jpeg->output_height;
    out->pixels.resize(size_t{out->width} * out->height);
    row->resize(size_t{out->width} * 3);
    JSAMPROW rows[1] = {row->data()};
    while (jpeg->output_scanline < jpeg->output_height) {
        const uint32_t y = jpeg->output_scanline;
        if (jpeg_read_scanlines(jpeg, rows, 1) != 1)
            return false;
        for (uint32_t x = 0; x < out->width; ++x)
            out->pixels[size_t{y} * out->width + x] = Pack(row->data() + size_t{x} * 3);
    }
    jpeg_finish_decompress(jpeg);
    return true;
}

}  // namespace

std::optional<JpegPicture> DecodeJpeg(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(platform::OpenOutsideFileStream(path));
    if (!file)
        return std::nullopt;
    jpeg_decompress_struct jpeg{};
    ErrorManager errors{};
    // This fills in the default handlers, so the two replacements have to follow it.
    jpeg.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ErrorExit;
    errors.base.output_message = Silent;
    jpeg_create_decompress(&jpeg);
    jpeg_stdio_src(&jpeg, file.get());
    std::vector<uint8_t> row;
    JpegPicture picture;
    bool ok = false;
    try {
        ok = Decode(&jpeg, &errors, &row, &picture);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Decode returns or throws into the catch above, so the decompressor is released on failure
    // too, and before the file it reads from closes.
    jpeg_destroy_decompress(&jpeg);
    if (!ok)
        return std::nullopt;
    return picture;
}

}  // namespace platform::media
