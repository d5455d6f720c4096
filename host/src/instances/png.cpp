/*
 * Saves and loads RGBA frames as 8-bit PNG files through libpng. savePng writes rows into an
 * OutputFile's temporary path and commits it only after libpng, the flush and the close have all
 * succeeded. loadPng reads with libpng's simplified API and converts any image it opens to RGBA.
 */
#include "host/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/error.h"
#include "host/output_file.h"

namespace host {

void savePng(const platform::Frame& frame, const std::filesystem::path& path) {
    checkExtension(path, {".png"});
    OutputFile output(path);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(output.writePath().string().c_str(), "wb"), &std::fclose);
    if (!file) throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw HostError("cannot start a PNG for " + path.string());
    }
    // libpng reports errors by a longjmp back to here; the write struct is freed, and the open
    // file closes through its unique_ptr as the exception leaves.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw HostError("cannot write the PNG " + path.string());
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed: a 320-pixel-wide frame advances 1280 bytes per row, so rgba must hold
    // width*height*4 bytes.
    const std::size_t row = static_cast<std::size_t>(frame.width) * 4;
    for (int y = 0; y < frame.height; ++y)
        png_write_row(png, frame.rgba.data() + static_cast<std::size_t>(y) * row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The data may reach the disk only now: a full disk shows at the flush or the close.
    const bool flushed = std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
    // release hands the FILE to fclose here, so the unique_ptr does not close it a second time.
    const bool closed = std::fclose(file.release()) == 0;
    if (!flushed || !closed) throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
    // Commit comes last: on any throw above, the OutputFile destructor removes the partial file.
    output.commit();
}

std::optional<platform::Frame> loadPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Any file that libpng cannot open or read as a PNG gives nullopt instead of an error.
    if (png_image_begin_read_from_file(&image, path.string().c_str()) == 0) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    platform::Frame frame;
    frame.width = int(image.width);
    frame.height = int(image.height);
    frame.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows packed at width*4 bytes, which matches what savePng writes.
    if (png_image_finish_read(&image, nullptr, frame.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return frame;
}

}  // namespace host
