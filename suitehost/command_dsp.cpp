// suitehost dsp: run a plug-in's DSP half and print what it sends.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "commands.h"
#include "host/audio_source.h"
#include "host/dsp_instance.h"
#include "host/library.h"
#include "host/patch.h"
#include "host/pin_range.h"
#include "host/spectrum_blob.h"
#include "suitehost_v2.h"

namespace suitehost {

// Help text for the dsp command. The Command at the end of the file pairs it with runDsp under the
// name "dsp".
const char* const dspHelp =
    "usage: suitehost dsp LIBRARY ID [options]\n"
    "\n"
    "Creates the DSP half of plug-in ID, activates it, sends it the start event at\n"
    "sample 0 and runs blocks, printing every value it sends as a table of\n"
    "absolute sample, pin and value. A version-2 module's processing object is run\n"
    "through its record the same way (ID is then its module id, or left out), and\n"
    "the pin status changes it reports are printed.\n"
    "\n"
    "options:\n"
    "  --rate HZ              sample rate (default 44100, or the --input file's)\n"
    "  --blocks N             number of blocks to run (default 4)\n"
    "  --block-size N         samples per block (default 64)\n"
    "  --set PIN=VALUE@SAMPLE deliver VALUE to input PIN (name or index) at the\n"
    "                         absolute SAMPLE (\"@SAMPLE\" may be left out: 0); repeatable\n"
    "  --input SOURCE         feed the audio inputs: sine:HZ[:AMPLITUDE], silence, or a\n"
    "                         sound file (WAV, FLAC...; its channels feed the inputs in\n"
    "                         turn; at another rate than --rate it is converted)\n"
    "  --peaks N              spectrum blobs: print their channel and N strongest\n"
    "                         peaks (default 5; distinct local maxima), each with its\n"
    "                         frequency and level\n"
    "\n"
    "Spectrum blobs come once per analysis hop (25 ms), rounded to whole blocks:\n"
    "a blob leaves at the end of the block in which the hop completes. A level\n"
    "above 0 dB wraps around in its byte and reads as a low level, so a full-scale\n"
    "tone may not show as the strongest peak: give it a smaller amplitude\n"
    "(sine:1000:0.25). Example, 0.4 s of a tone into fftfeed:\n"
    "  suitehost dsp fftfeed.so fftfeed --rate 48000 --input sine:1000:0.25 --blocks 300\n";

namespace {

// The `count` strongest local maxima of a blob (bins louder than both
// neighbours, the first of a flat top), loudest first.
std::string describePeaks(const host::SpectrumBlob& blob, float sampleRate, int32_t count) {
    // A smaller byte is a louder bin, so every comparison here is inverted: "rises" means the byte
    // drops. As printed below, byte b reads as -b/4 dB, so byte 20 is -5.00 dB.
    const auto& levels = blob.levels;  // a lower byte is a louder bin
    std::vector<size_t> peaks;
    for (size_t k = 0; k < levels.size(); ++k) {
        const bool risesFromLeft = k == 0 || levels[k] < levels[k - 1];
        // end walks over a run of equal bytes, so a flat top is judged once, by the neighbours on
        // its two sides. For levels {30, 10, 10, 40}: at k = 1 the byte drops from 30, end moves
        // to 2, and 40 follows, so bin 1 is a peak.
        size_t end = k;
        while (end + 1 < levels.size() && levels[end + 1] == levels[k]) ++end;
        const bool fallsToRight = end + 1 == levels.size() || levels[end + 1] > levels[k];
        // Only the first index of a flat top is recorded, even when the run is longer.
        if (risesFromLeft && fallsToRight) peaks.push_back(k);
        // The loop's ++k then steps past the whole run, so no index inside a flat top is examined
        // twice.
        k = end;
    }
    // Ascending byte order puts the loudest peak first. The sort is stable, so equal levels keep
    // their bin order, lower frequency first.
    std::stable_sort(peaks.begin(), peaks.end(), [&](size_t a, size_t b) { return levels[a] < levels[b]; });
    // A negative count keeps no peaks. A count above the number found keeps them all.
    peaks.resize(std::min(peaks.size(), size_t(std::max(count, 0))));
    std::string text = "channel " + std::to_string(blob.channel) + ":";
    for (size_t i = 0; i < peaks.size(); ++i) {
        char item[64];
        // Index 0 of levels is taken as bin 2, and each bin is sampleRate/4096 wide. At 48000 Hz,
        // index 83 is bin 85, which gives 85 * 48000 / 4096 = 996.1 Hz.
        const auto bin = int32_t(peaks[i] + 2);
        std::snprintf(item, sizeof item, "%s %.1f Hz %.2f dB", i == 0 ? "" : ",", bin * double(sampleRate) / 4096.0,
                      -levels[peaks[i]] / 4.0);
        text += item;
    }
    return text;
}

}  // namespace

// Parses the options and branches to runV2Dsp for version-2 libraries. Otherwise it prepares an
// audio source, creates the DSP half in a one-instance patch, schedules the start, defaults and
// --set values, and runs the blocks. It then prints every sent value at its absolute sample.
int runDsp(const CommandLine& line) {
    host::DspOptions options;
    long long blocks = 4;
    int32_t blockSize = 64;
    std::vector<PinSetting> settings;
    std::string input;
    bool rateGiven = false;
    int32_t peaks = 5;
    // From one to two positional arguments: LIBRARY, then the ID that non-version-2 libraries
    // need. --rate also records rateGiven, so a sound file's own rate will not replace an explicit
    // rate.
    const auto positional = line.parse(
        1, 2, "LIBRARY and ID",
        {
            {"--rate", true, [&](const std::string& v) { options.sampleRate = sampleRate("--rate", v), rateGiven = true; }},
            {"--input", true, [&](const std::string& v) { input = v; }},
            {"--peaks", true, [&](const std::string& v) { peaks = int32_t(wholeNumber("--peaks", v, 0, 2046)); }},
            {"--blocks", true, [&](const std::string& v) { blocks = wholeNumber("--blocks", v, 0, 100000000); }},
            {"--block-size", true,
             [&](const std::string& v) { blockSize = int32_t(wholeNumber("--block-size", v, 1, 1 << 20)); }},
            {"--set", true, [&](const std::string& v) { settings.push_back(pinSetting(v, true)); }},
        });
    // Set after parsing so that it carries the final --block-size.
    options.maxBlockSize = blockSize;
    const auto library = host::Library::open(positional[0]);
    // The version-2 check comes before the ID check because a version-2 module may be run with ID
    // left out.
    if (library->description().generation == 2) {
        if (!settings.empty() || !input.empty()) throw UsageError("a version-2 module takes no --set or --input here");
        runV2Dsp(library, options.sampleRate, blocks, blockSize);
        return exitOk;
    }
    // Every other library needs the ID, since it names which plug-in to create.
    if (positional.size() < 2) throw UsageError("needs LIBRARY and ID");

    std::optional<host::AudioSource> source;
    if (!input.empty()) {
        source = host::AudioSource::open(input, options.sampleRate);
        // A positive fileRate means the source is a sound file. Without --rate the run adopts that
        // rate, so no conversion follows. With --rate 48000 and a 44100 Hz file, the source is
        // converted instead and a notice is printed.
        if (source->fileRate() > 0 && !rateGiven) options.sampleRate = source->fileRate();
        if (source->fileRate() > 0 && source->fileRate() != options.sampleRate) {
            std::fprintf(stderr, "suitehost: %s is at %g Hz: converted to --rate %g Hz\n", input.c_str(),
                         double(source->fileRate()), double(options.sampleRate));
            source->convertTo(options.sampleRate);
        }
    }

    // Created only after the rate is final, because options carries the sample rate into the
    // instance.
    auto dsp = host::DspInstance::create(library, positional[1], options);
    host::Patch patch;
    patch.addDsp(*dsp);
    // The start event and the description's default values are both scheduled at sample 0, before
    // any --set value.
    patch.scheduleStart(*dsp, 0);
    // One past the last sample of the run. With 4 blocks of 64 this is 256, and the last sample is
    // 255.
    const long long end = blocks * blockSize;
    for (auto& [index, bytes] : host::defaultValues(dsp->pins())) patch.schedule(*dsp, 0, index, bytes);
    for (const auto& s : settings) {
        const host::PinDescription* pin = dsp->pins().findPin(s.pin);
        if (pin == nullptr) throw UsageError("\"" + positional[1] + "\" has no DSP pin \"" + s.pin + "\"");
        if (pin->direction == host::PinDirection::Out) throw UsageError("pin \"" + s.pin + "\" is not an input");
        // A late setting is still scheduled; the warning only says it falls outside the run.
        if (s.sample >= end)
            std::fprintf(
                stderr,
                "suitehost: warning: --set %s=%s@%lld comes after the run's last sample (%lld): never delivered\n",
                s.pin.c_str(), s.value.c_str(), s.sample, end - 1);
        patch.schedule(*dsp, s.sample, pin->index, pinValue(*pin, s.value));
    }
    // In each block the n-th audio input pin, in pin-list order, is filled from source channel n.
    // The read starts at the absolute sample b * blockSize and covers one block.
    for (long long b = 0; b < blocks; ++b) {
        if (source) {
            int32_t channel = 0;
            for (const auto& pin : dsp->pins().pins)
                if (pin.type == host::PinType::Audio && pin.direction == host::PinDirection::In)
                    source->read(channel++, b * blockSize, dsp->audioBuffer(pin.index).first(size_t(blockSize)));
        }
        patch.runBlock(blockSize);
    }

    std::printf("%-10s %-16s %s\n", "sample", "pin", "value");
    // Sent times are relative to their block. With 64-sample blocks, block 2 at time 10 prints as
    // sample 138.
    for (const auto& sent : dsp->sentValues()) {
        const host::PinDescription* pin = dsp->pins().findPin(sent.pinIndex);
        // A pin index missing from the description is shown by number and its bytes are formatted
        // as a blob.
        const std::string pinName = pin ? pin->name : std::to_string(sent.pinIndex) + " (undescribed)";
        std::string value =
            pin ? host::formatValue(pin->type, sent.bytes) : host::formatValue(host::PinType::Blob, sent.bytes);
        // Blob values that decode as a spectrum are replaced by their peak summary. Other blobs
        // keep the generic formatting.
        if (pin && pin->type == host::PinType::Blob)
            if (const auto spectrum = host::decodeSpectrumBlob(sent.bytes))
                value = describePeaks(*spectrum, options.sampleRate, peaks);
        std::printf("%-10lld %-16s %s\n", static_cast<long long>(sent.block * blockSize + sent.time), pinName.c_str(),
                    value.c_str());
    }
    return exitOk;
}

// Registers the command with its one-line summary, its help text and runDsp.
const Command dspCommand{"dsp",
                         "dsp LIBRARY ID ...     run a plug-in's DSP half and print the values it sends",
                         dspHelp, runDsp};

}  // namespace suitehost
