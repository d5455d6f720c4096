// The spectrum blob: the one data format that crosses deliverables. fftfeed
// writes it, the host carries it from fftfeed's blob output to the EQ
// editor's blob pin, and the editor (and the host's own tools) read it.
//
// Layout (2060 bytes, 32-bit words little-endian):
//   offset 0   int32   magic 329544 (0x00050748)
//   offset 4   int32   channel: 0 = first audio input, 1 = second
//   offset 8   int32   number of 32-bit words of level data that follow: 512
//   offset 12  uint8[2048] level bytes: byte k (0..2045) is the level of FFT
//              bin k + 2 of 4096, covering (k + 2) * sampleRate / 4096 Hz; a
//              receiver reads byte b as -b / 4 dB. Bytes 2046 and 2047 carry
//              no bin and are 0.
// Level word i holds level bytes 4i .. 4i + 3, least significant first.
#pragma once

#include <cstdint>

namespace spectrum_blob {

inline constexpr int32_t magic = 329544;
inline constexpr int32_t magicOffset = 0;
inline constexpr int32_t channelOffset = 4;
inline constexpr int32_t wordCountOffset = 8;
inline constexpr int32_t headerBytes = 12;

inline constexpr int32_t fftSize = 4096;
inline constexpr int32_t levelWords = fftSize / 8;
inline constexpr int32_t levelBytes = 4 * levelWords;
inline constexpr int32_t size = headerBytes + levelBytes;
inline constexpr int32_t firstBin = 2;     // of level byte 0
inline constexpr int32_t binsSent = 2046;  // bins 2..2047
inline constexpr float decibelsPerStep = -0.25f;

inline constexpr int32_t firstChannel = 0;
inline constexpr int32_t secondChannel = 1;

static_assert(size == 2060 && binsSent <= levelBytes);

// A 32-bit word of the blob at `at`.
constexpr int32_t readWord(const uint8_t* at) {
    return static_cast<int32_t>(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

constexpr void writeWord(uint8_t* at, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace spectrum_blob
