#include "host/blocks/sound_file_writer.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "host/error.h"
#include "host/output_file.h"

namespace host {

namespace {

KindDescription writerPins(int32_t channels) {
    KindDescription kind;
    kind.pins = {audioIn(SoundFileWriter::left, "Left")};
    if (channels > 1) kind.pins.push_back(audioIn(SoundFileWriter::right, "Right"));
    return kind;
}

// What a file name's extension makes: libsndfile's format, and for a format
// that counts its bytes in 32 bits the bytes of each sample.
struct FileFormat {
    int format;
    int bytesCounted;  // 0: no such count
};

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

FileFormat formatOf(const std::filesystem::path& file) {
    const std::string extension = lowerExtension(file);
    if (extension == ".flac") return {SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0};
    if (extension == ".aiff" || extension == ".aif") return {SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 4};
    if (extension == ".ogg") return {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0};
    return {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 4};
}

// The largest magnitude a sample keeps in the format without clipping. Writing
// clips integer samples at the format's largest value, which reads back as
// x / 2^(bits - 1), one step below 1: what lies there counts as over full
// scale. Floating-point samples keep what lies over 1.
float unclippedUpTo(int format) {
    float largest = 0.0f;
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: largest = 127.0f / 128.0f; break;
        case SF_FORMAT_PCM_16: largest = 32767.0f / 32768.0f; break;
        case SF_FORMAT_PCM_24: largest = 8388607.0f / 8388608.0f; break;
        case SF_FORMAT_PCM_32: largest = 1.0f - 1.0f / 16777216.0f; break;  // as near 1 as a float gets
        default: return 1.0f;
    }
    return std::nextafter(largest, 0.0f);
}

}  // namespace

SoundFileWriter::SoundFileWriter(std::filesystem::path file, int32_t channels, float sampleRate,
                                 int32_t maxBlockSize, int64_t heldFrames)
    : BuiltinBlock(writerPins(std::clamp(channels, 1, 2)), sampleRate, maxBlockSize),
      file_(std::move(file)),
      channels_(std::clamp(channels, 1, 2)) {
    checkName(file_);
    output_ = std::make_unique<OutputFile>(file_);
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = channels_;
    info.format = formatOf(file_).format;
    sound_ = sf_open(output_->writePath().string().c_str(), SFM_WRITE, &info);
    if (sound_ == nullptr) throw HostError("cannot write " + file_.string() + ": " + sf_strerror(nullptr));
    // No peak chunk: it holds the time of writing, and the same sound would
    // make a different file each time.
    sf_command(sound_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Integer samples over full scale are clipped, not wrapped round.
    sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    overAbove_ = unclippedUpTo(info.format);
    held_.assign(size_t(std::max<int64_t>(heldFrames, maxBlockSize)) * size_t(channels_), 0.0f);
}

SoundFileWriter::~SoundFileWriter() { close(); }  // the unfinished file goes with output_

void SoundFileWriter::checkName(const std::filesystem::path& file) {
    checkExtension(file, {".wav", ".flac", ".aiff", ".aif", ".ogg"});
}

std::optional<int64_t> SoundFileWriter::mostFrames(const std::filesystem::path& file, int32_t channels) {
    const int bytes = formatOf(file).bytesCounted;
    if (bytes == 0) return std::nullopt;
    constexpr int64_t counted = (int64_t(1) << 32) - 4096;  // room for the header
    return counted / (int64_t(bytes) * std::clamp(channels, 1, 2));
}

void SoundFileWriter::process(int32_t offset, int32_t count) {
    const int64_t room = int64_t(held_.size()) / channels_ - heldFrames_;
    const int64_t frames = std::min<int64_t>(std::max<int64_t>(room - offset, 0), count);
    for (int32_t channel = 0; channel < channels_; ++channel) {
        const float* samples = buffer(channel) + offset;
        float* out = held_.data() + (heldFrames_ + offset) * channels_ + channel;
        for (int64_t i = 0; i < frames; ++i) out[i * channels_] = samples[i];
    }
}

void SoundFileWriter::onBlockEnd(int32_t sampleCount) {
    const int64_t frames = std::min<int64_t>(sampleCount, int64_t(held_.size()) / channels_ - heldFrames_);
    levels_.take(std::span<const float>(held_.data() + heldFrames_ * channels_, size_t(frames) * size_t(channels_)),
                 overAbove_);
    heldFrames_ += frames;
    taken_ += frames;
    dropped_ += sampleCount - frames;
}

void SoundFileWriter::writeHeld() {
    if (sound_ == nullptr) throw HostError("cannot write " + file_.string() + ": it is already finished");
    const sf_count_t done = sf_writef_float(sound_, held_.data(), heldFrames_);
    if (done != heldFrames_)
        throw HostError("cannot write " + file_.string() + ": " + sf_strerror(sound_) + " after " +
                        std::to_string(taken_ - heldFrames_ + std::max<sf_count_t>(done, 0)) +
                        " frames (the incomplete file is removed)");
    heldFrames_ = 0;
}

void SoundFileWriter::makeRoom() {
    if (int64_t(held_.size()) / channels_ - heldFrames_ < maxBlockSize()) writeHeld();
}

void SoundFileWriter::finish() {
    writeHeld();
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (closed != 0) throw HostError("cannot write " + file_.string() + ": completing the file failed");
    output_->commit();
}

void SoundFileWriter::close() {
    if (sound_ != nullptr) sf_close(sound_);
    sound_ = nullptr;
}

}  // namespace host
