/*
 * Reads a fixed-layout spectrum record into a channel number and a row of one-byte levels.
 * strongestBins turns those levels into bins with a frequency and a decibel figure and keeps some
 * of them; describeSpectrum prints the kept bins as one line.
 */
#include "host/spectrum_blob.h"

#include <algorithm>
#include <cstdio>

#include "formats/spectrum_blob_layout.h"

namespace host {

namespace {

namespace layout = spectrum_blob;
constexpr double fftSize = layout::fftSize;

}  // namespace

// A mismatch in total size, magic word or level word count yields nullopt rather than an error.
std::optional<SpectrumBlob> decodeSpectrumBlob(std::span<const uint8_t> bytes) {
    if (bytes.size() != size_t(layout::size) || layout::readWord(bytes.data() + layout::magicOffset) != layout::magic ||
        layout::readWord(bytes.data() + layout::wordCountOffset) != layout::levelWords)
        return std::nullopt;
    SpectrumBlob blob;
    blob.channel = layout::readWord(bytes.data() + layout::channelOffset);
    const auto levels = bytes.begin() + layout::headerBytes;
    blob.levels.assign(levels, levels + layout::binsSent);
    return blob;
}

// Level k belongs to bin k + firstBin, at bin * sampleRate / fftSize Hz. count is clamped to the
// number of bins, and the kept bins are those with the smallest byte, ties going to the lower bin,
// sorted in that order.
std::vector<SpectrumBin> strongestBins(const SpectrumBlob& blob, float sampleRate, int32_t count) {
    std::vector<SpectrumBin> bins;
    for (size_t k = 0; k < blob.levels.size(); ++k) {
        const auto bin = int32_t(k) + layout::firstBin;
        const uint8_t byte = blob.levels[k];
        bins.push_back({bin, bin * double(sampleRate) / fftSize, byte, byte * double(layout::decibelsPerStep)});
    }
    const auto keep = size_t(std::clamp<int32_t>(count, 0, int32_t(bins.size())));
    std::partial_sort(bins.begin(), bins.begin() + ptrdiff_t(keep), bins.end(),
                      [](const SpectrumBin& a, const SpectrumBin& b) {
                          return a.byte != b.byte ? a.byte < b.byte : a.bin < b.bin;
                      });
    bins.resize(keep);
    return bins;
}

std::string describeSpectrum(const SpectrumBlob& blob, float sampleRate, int32_t count) {
    std::string text = "channel " + std::to_string(blob.channel) + ":";
    const auto bins = strongestBins(blob, sampleRate, count);
    for (size_t i = 0; i < bins.size(); ++i) {
        char item[64];
        std::snprintf(item, sizeof item, "%s %.1f Hz %.2f dB", i == 0 ? "" : ",", bins[i].hertz, bins[i].decibels);
        text += item;
    }
    return text;
}

}  // namespace host
