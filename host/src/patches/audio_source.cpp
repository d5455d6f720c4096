/*
 * Turns a text description into a source of samples: "silence", a sine generator ("sine:HZ" or
 * "sine:HZ:AMPLITUDE"), or a sound file read whole into memory as one float vector per channel.
 * open parses the description and fills either the generator fields or channels_. For files,
 * convertTo then resamples the channels to the run's rate, and read fills a span starting at a
 * sample position. Whether channels_ is empty is what tells read to generate a sine rather than
 * copy file samples.
 */
#include "host/audio_source.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "host/error.h"
#include "resample.h"

namespace host {

namespace {

// Parses the whole text as a double. Empty text, trailing characters ("440hz"), infinities and NaN
// all throw, and the message names the full description.
double number(const std::string& text, const std::string& source) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw HostError("audio source \"" + source + "\": \"" + text + "\" is not a number");
    return value;
}

}  // namespace

AudioSource AudioSource::open(std::string_view description, float sampleRate) {
    const std::string text(description);
    AudioSource source;
    source.sampleRate_ = sampleRate;
    if (text == "silence") return source;
    if (text.starts_with("sine:")) {
        // For "sine:440:0.5" the rest is "440:0.5", giving 440 Hz at amplitude 0.5. With no second
        // colon ("sine:440") the whole rest is the frequency and the amplitude is 1.
        const std::string rest = text.substr(5);
        const auto colon = rest.find(':');
        source.hertz_ = number(rest.substr(0, colon), text);
        source.amplitude_ = colon == std::string::npos ? 1.0 : number(rest.substr(colon + 1), text);
        return source;
    }

    // Zeroed, as libsndfile expects when opening for reading; sf_open fills in the channels, rate
    // and length.
    SF_INFO info{};
    SNDFILE* file = sf_open(text.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw HostError("audio source \"" + text + "\" is neither silence, sine:HZ[:AMPLITUDE] nor a sound file (" +
                        sf_strerror(nullptr) + ")");
    if (info.channels < 1) {
        sf_close(file);
        throw HostError("sound file \"" + text + "\" has no channels");
    }
    // Read to the end in pieces: a file whose header gives no length (written
    // by a streaming encoder) says it has the most frames a count can hold.
    const auto channels = size_t(info.channels);
    source.channels_.assign(channels, {});
    constexpr sf_count_t piece = 16384;
    std::vector<float> interleaved(size_t(piece) * channels);
    // Deinterleaves each piece. With two channels the buffer holds L0 R0 L1 R1 ..., so frame f of
    // channel c is at f*channels+c.
    for (sf_count_t got; (got = sf_readf_float(file, interleaved.data(), piece)) > 0;)
        for (size_t c = 0; c < channels; ++c)
            for (sf_count_t f = 0; f < got; ++f)
                source.channels_[c].push_back(interleaved[size_t(f) * channels + c]);
    // sf_readf_float returns zero both at the end of the file and on a failure, and either ends
    // the loop. sf_error tells the two apart, and the message is copied before sf_close ends the
    // handle it is asked of.
    const int error = sf_error(file);
    const std::string why = error != SF_ERR_NO_ERROR ? sf_strerror(file) : "";
    sf_close(file);
    if (error != SF_ERR_NO_ERROR) throw HostError("sound file \"" + text + "\": cannot read it to its end (" + why + ")");
    source.fileRate_ = float(info.samplerate);
    return source;
}

void AudioSource::convertTo(float sampleRate) {
    // Generators, which have no channels, and files already at the target rate are left as they
    // are.
    if (channels_.empty() || sampleRate == fileRate_) return;
    // For example, 44100 Hz to 48000 Hz gives a ratio of about 1.088. The test below also rejects
    // a zero or NaN target rate.
    const double ratio = double(sampleRate) / double(fileRate_);
    if (!(sampleRate > 0.0f) || !(ratio >= 1.0 / 256 && ratio <= 256.0))
        throw HostError("cannot convert a sound file from " + std::to_string(int64_t(fileRate_)) + " Hz to " +
                        std::to_string(sampleRate) + " Hz");
    for (auto& channel : channels_) channel = resampled(channel, ratio);
    fileRate_ = sampleRate;
}

void AudioSource::read(int32_t channel, int64_t position, std::span<float> samples) const {
    if (!channels_.empty()) {
        // A negative channel reads channel 0, and higher channels wrap around, so a mono file
        // answers every channel.
        const auto& file = channels_[size_t(channel < 0 ? 0 : channel) % channels_.size()];
        for (size_t i = 0; i < samples.size(); ++i) {
            const int64_t at = position + int64_t(i);
            // Positions before 0 or past the end of the file read as silence.
            samples[i] = at >= 0 && at < int64_t(file.size()) ? file[size_t(at)] : 0.0f;
        }
        return;
    }
    constexpr double twoPi = 6.283185307179586476925286766559;
    for (size_t i = 0; i < samples.size(); ++i) {
        // The phase in whole turns, kept small so long runs stay exact.
        const double turns = std::fmod(hertz_ * double(position + int64_t(i)) / sampleRate_, 1.0);
        samples[i] = amplitude_ == 0.0 || !(sampleRate_ > 0.0) ? 0.0f : float(amplitude_ * std::sin(twoPi * turns));
    }
}

}  // namespace host
