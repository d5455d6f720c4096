/*
 * Keeps frames of the editor as PNG references and measures a new frame against its kept one.
 * Saving drops alpha and writes 8-bit RGB rows through libpng, while loading uses the host's PNG
 * reader. compareFrames and differencePicture both take, for each pixel, the largest step of any
 * colour channel: the first counts steps beyond FrameDifference::smallStep, and the second colours
 * them. sideBySide and differencePicture build pictures for looking into a mismatch.
 */
#include "reference_frames.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/png.h"

namespace eqview {

namespace {

// Lets the unique_ptr close the file on every return, including the one after a libpng error.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool saveReferencePng(const platform::Frame& frame, const std::filesystem::path& path) {
    if (frame.width <= 0 || frame.height <= 0) return false;
    std::filesystem::create_directories(path.parent_path());
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Made before setjmp, so the buffer already exists when a libpng error jumps back and is freed
    // normally when the function returns.
    std::vector<png_byte> row(size_t(frame.width) * 3);
    // libpng reports write errors by jumping back here with a nonzero value; both structs are
    // freed and false is returned.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    // Highest zlib level and every row filter tried: smallest files, slower writing.
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* rgba = frame.rgba.data() + size_t(y) * size_t(frame.width) * 4;
        for (int x = 0; x < frame.width; ++x)
            for (int c = 0; c < 3; ++c) row[size_t(3 * x + c)] = rgba[4 * x + c];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::optional<platform::Frame> loadReferencePng(const std::filesystem::path& path) { return host::loadPng(path); }

FrameDifference compareFrames(const platform::Frame& frame, const platform::Frame& reference) {
    FrameDifference d;
    d.sameSize = frame.width == reference.width && frame.height == reference.height &&
                 frame.rgba.size() == reference.rgba.size();
    if (!d.sameSize) return d;
    d.pixels = int64_t(frame.width) * frame.height;
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
        int step = 0;
        // Alpha is ignored. For example, (10, 200, 30) against (12, 195, 30) gives step 5, which
        // counts as beyond the small step of 3.
        for (size_t c = 0; c < 3; ++c) step = std::max(step, std::abs(int(frame.rgba[i + c]) - int(reference.rgba[i + c])));
        d.largest = std::max(d.largest, step);
        if (step > FrameDifference::smallStep) ++d.beyondSmall;
    }
    return d;
}

std::string FrameDifference::describe() const {
    if (!sameSize) return "the frames differ in size";
    char text[160];
    std::snprintf(text, sizeof text, "%lld of %lld pixels (%.3f %%) differ by more than %d levels; the largest step is %d",
                  static_cast<long long>(beyondSmall), static_cast<long long>(pixels),
                  pixels > 0 ? 100.0 * double(beyondSmall) / double(pixels) : 0.0, smallStep, largest);
    return text;
}

platform::Frame sideBySide(const platform::Frame& left, const platform::Frame& right) {
    constexpr int gap = 8;
    platform::Frame both;
    both.width = left.width + gap + right.width;
    both.height = left.height;
    // White background: below a shorter right frame, and in the gap.
    both.rgba.assign(size_t(both.width) * size_t(both.height) * 4, 255);
    const auto place = [&](const platform::Frame& f, int x0) {
        // Rows of a frame taller than the left one are cut off at its height.
        for (int y = 0; y < std::min(f.height, both.height); ++y)
            std::copy_n(f.rgba.begin() + ptrdiff_t(y) * f.width * 4, size_t(f.width) * 4,
                        both.rgba.begin() + (ptrdiff_t(y) * both.width + x0) * 4);
    };
    place(left, 0);
    place(right, left.width + gap);
    return both;
}

platform::Frame differencePicture(const platform::Frame& frame, const platform::Frame& reference) {
    platform::Frame picture;
    // Frames of unequal size give an empty picture.
    if (frame.width != reference.width || frame.height != reference.height) return picture;
    picture.width = frame.width;
    picture.height = frame.height;
    picture.rgba.assign(frame.rgba.size(), 255);
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4) {
        int step = 0;
        for (size_t c = 0; c < 3; ++c) step = std::max(step, std::abs(int(frame.rgba[i + c]) - int(reference.rgba[i + c])));
        // Grey up to the small step (step 2 gives 16, 16, 16). Beyond it, red 255 and green step ×
        // 4, so step 10 gives (255, 40, 0) and steps from 64 up give yellow. Alpha stays 255.
        const auto level = uint8_t(std::min(255, step * 8));
        picture.rgba[i] = step > FrameDifference::smallStep ? 255 : level;
        picture.rgba[i + 1] = step > FrameDifference::smallStep ? uint8_t(std::min(255, step * 4)) : level;
        picture.rgba[i + 2] = step > FrameDifference::smallStep ? 0 : level;
    }
    return picture;
}

}  // namespace eqview
