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
    ring_.assign(size_t(std::max<int64_t>(heldFrames, maxBlockSize)) * size_t(channels_), 0.0f);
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

bool SoundFileWriter::runBlock(int32_t sampleCount, EventList& events) {
    room_ = ringFrames() - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
    return BuiltinBlock::runBlock(sampleCount, events);
}

void SoundFileWriter::process(int32_t offset, int32_t count) {
    const int64_t frames = std::min<int64_t>(std::max<int64_t>(room_ - offset, 0), count);
    const int64_t start = head_.load(std::memory_order_relaxed) + offset;
    for (int32_t channel = 0; channel < channels_; ++channel) {
        const float* samples = buffer(channel) + offset;
        for (int64_t i = 0; i < frames; ++i) at(start + i)[channel] = samples[i];
    }
}

void SoundFileWriter::onBlockEnd(int32_t sampleCount) {
    const int64_t head = head_.load(std::memory_order_relaxed);
    const int64_t frames = std::min<int64_t>(sampleCount, room_);
    // The block's frames, in one piece or two where the ring wraps round.
    for (int64_t done = 0; done < frames;) {
        const int64_t piece = std::min(frames - done, ringFrames() - (head + done) % ringFrames());
        levels_.take(std::span<const float>(at(head + done), size_t(piece) * size_t(channels_)), overAbove_);
        done += piece;
    }
    head_.store(head + frames, std::memory_order_release);
    taken_ += frames;
    dropped_ += sampleCount - frames;
}

void SoundFileWriter::drain() {
    if (sound_ == nullptr) throw HostError("cannot write " + file_.string() + ": it is already finished");
    const int64_t head = head_.load(std::memory_order_acquire);
    int64_t tail = tail_.load(std::memory_order_relaxed);
    while (tail < head) {
        const int64_t piece = std::min(head - tail, ringFrames() - tail % ringFrames());
        const sf_count_t done = sf_writef_float(sound_, at(tail), piece);
        if (done != piece)
            throw HostError("cannot write " + file_.string() + ": " + sf_strerror(sound_) + " after " +
                            std::to_string(tail + std::max<sf_count_t>(done, 0)) +
                            " frames (the incomplete file is removed)");
        tail += piece;
        tail_.store(tail, std::memory_order_release);
    }
}

void SoundFileWriter::makeRoom() {
    if (ringFrames() - (head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed)) < maxBlockSize())
        drain();
}

void SoundFileWriter::finish() {
    drain();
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
