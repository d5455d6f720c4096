#include "host/blocks/sound_file_writer.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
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

int formatOf(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (extension == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    if (extension == ".aiff" || extension == ".aif") return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    if (extension == ".ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}
}  // namespace

SoundFileWriter::SoundFileWriter(std::filesystem::path file, int32_t channels, int64_t frames, float sampleRate,
                                 int32_t maxBlockSize)
    : BuiltinBlock(writerPins(std::clamp(channels, 1, 2)), sampleRate, maxBlockSize),
      file_(std::move(file)),
      channels_(std::clamp(channels, 1, 2)) {
    checkExtension(file_, {".wav", ".flac", ".aiff", ".aif", ".ogg"});
    interleaved_.assign(size_t(std::max<int64_t>(frames, 0)) * size_t(channels_), 0.0f);
}

void SoundFileWriter::process(int32_t offset, int32_t count) {
    const int64_t room = int64_t(interleaved_.size()) / channels_ - written_;
    const int64_t frames = std::min<int64_t>(std::max<int64_t>(room - offset, 0), count);
    for (int32_t channel = 0; channel < channels_; ++channel) {
        const float* samples = buffer(channel) + offset;
        float* out = interleaved_.data() + (written_ + offset) * channels_ + channel;
        for (int64_t i = 0; i < frames; ++i) out[i * channels_] = samples[i];
    }
}

void SoundFileWriter::onBlockEnd(int32_t sampleCount) {
    written_ = std::min<int64_t>(written_ + sampleCount, int64_t(interleaved_.size()) / channels_);
}

SoundLevels SoundFileWriter::levels() const {
    SoundLevels levels;
    levels.take(std::span<const float>(interleaved_.data(), size_t(written_) * size_t(channels_)));
    return levels;
}

SoundLevels soundFileLevels(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.string().c_str(), SFM_READ, &info);
    if (sound == nullptr) throw HostError("cannot read " + file.string() + ": " + sf_strerror(nullptr));
    // Integer samples read back as x / 2^(bits - 1): the largest positive one
    // lies one step below 1.
    float clipped = 0.0f;
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: clipped = 127.0f / 128.0f; break;
    case SF_FORMAT_PCM_16: clipped = 32767.0f / 32768.0f; break;
    case SF_FORMAT_PCM_24: clipped = 8388607.0f / 8388608.0f; break;
    case SF_FORMAT_PCM_32: clipped = 1.0f - 1.0f / 16777216.0f; break;  // as near 1 as a float gets
    default: break;  // floating-point samples keep what lies over 1
    }
    SoundLevels levels;
    std::array<float, 4096> block{};
    const sf_count_t frames = sf_count_t(block.size()) / std::max(info.channels, 1);
    for (sf_count_t got; (got = sf_readf_float(sound, block.data(), frames)) > 0;) {
        const std::span<const float> xs(block.data(), size_t(got) * size_t(info.channels));
        levels.take(xs);
        if (clipped > 0.0f)
            for (const float x : xs)
                if (std::fabs(x) >= clipped && std::fabs(x) <= 1.0f) ++levels.overFullScale;
    }
    sf_close(sound);
    return levels;
}

void SoundFileWriter::write() const {
    OutputFile output(file_);
    SF_INFO info{};
    info.samplerate = int(sampleRate());
    info.channels = channels_;
    info.format = formatOf(file_);
    SNDFILE* sound = sf_open(output.writePath().string().c_str(), SFM_WRITE, &info);
    if (sound == nullptr) throw HostError("cannot write " + file_.string() + ": " + sf_strerror(nullptr));
    // No peak chunk: it holds the time of writing, and the same sound would
    // make a different file each time.
    sf_command(sound, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Integer samples over full scale are clipped, not wrapped round.
    sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t done = sf_writef_float(sound, interleaved_.data(), written_);
    const std::string reason = sf_strerror(sound);
    const int closed = sf_close(sound);
    if (done != written_ || closed != 0)
        throw HostError("cannot write " + file_.string() + ": " + (done != written_ ? reason : "closing failed"));
    output.commit();
}

}  // namespace host
