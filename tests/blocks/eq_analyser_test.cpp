// The example patch end to end: a real recording through the equaliser, the
// editor and the analyser, as README's first command runs it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "editor_curve.h"
#include "host/patch_run.h"
#include "host/spectrum_blob.h"
#include "platform/control.h"
#include "plugins.h"
#include "transfer.h"

namespace {

struct Sound {
    int rate = 0, channels = 0;
    std::vector<float> left, right;
};

Sound readSound(const std::filesystem::path& file) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.string().c_str(), SFM_READ, &info);
    if (sound == nullptr) return {};
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(sound, interleaved.data(), info.frames);
    sf_close(sound);
    Sound result{info.samplerate, info.channels, {}, {}};
    for (sf_count_t f = 0; f < info.frames; ++f) {
        result.left.push_back(interleaved[size_t(f) * size_t(info.channels)]);
        result.right.push_back(interleaved[size_t(f) * size_t(info.channels) + size_t(info.channels > 1)]);
    }
    return result;
}

TEST(EqAnalyserExample, ProcessesTheRecordingAsTheEditorDrawsIt) {
    const std::filesystem::path out = std::filesystem::path(SUITE_ARTIFACT_DIR) / "eq-analyser";
    std::filesystem::remove_all(out);
    const auto patch = host::PatchFile::load(std::filesystem::path(SUITE_EXAMPLES_DIR) / "eq-analyser.json");
    host::RunOptions options;
    options.outDir = out;
    options.pluginDir = SUITE_PLUGIN_DIR;
    options.librarySuffix = SUITE_PLUGIN_SUFFIX;
    platform::clearMessageBoxes();
    host::PatchRun run(patch, options);
    EXPECT_TRUE(run.warnings().empty());
    run.run();
    EXPECT_TRUE(platform::messageBoxes().empty());
    // The editor's spectrum pin holds fftfeed's last blob, loud where music is.
    const auto blob = host::decodeSpectrumBlob(run.guiPinValue("editor", "spectrum"));
    ASSERT_TRUE(blob);
    const double binHertz = patch.sampleRate / 4096.0;
    int loud = 0;
    for (size_t k = 0; k < blob->levels.size(); ++k) {
        const double hertz = double(k + 2) * binHertz;
        if (hertz > 100.0 && hertz < 5000.0 && blob->levels[k] < 4 * 40) ++loud;  // above -40 dB
    }
    EXPECT_GT(loud, 50);

    const Sound input = readSound(patch.blocks.front().file);
    const Sound output = readSound(out / "eq-analyser.wav");
    ASSERT_GT(input.left.size(), 0u) << "the recording is missing: run tools/install-deps.sh";
    EXPECT_EQ(output.rate, input.rate);
    EXPECT_EQ(output.channels, 2);
    ASSERT_EQ(output.left.size(), input.left.size());

    // The presence peak (band 2: PEAK, 3000 Hz, +6 dB) and its neighbours
    // as the editor sums them, 4 dB lower (the equaliser's output gain),
    // against the recording's own spectrum.
    const std::vector<testing_support::BandSetting> bands = {
        {1, 60.0f, 1.9f, 0.0f, 2}, {4, 3000.0f, 1.0f, 6.0f}, {6, 9000.0f, 1.5f, -4.0f}};
    constexpr double outputGain = -4.0;
    const auto editor = testing_support::editorTotal(bands, float(input.rate), 0, 900);
    constexpr int fftSize = 1 << 14;
    for (const auto& [in, processed] : {std::pair{&input.left, &output.left}, std::pair{&input.right, &output.right}}) {
        const auto measured = testing_support::measuredTransfer(*in, *processed, fftSize);
        for (double hertz : {3000.0, 200.0, 12000.0}) {
            SCOPED_TRACE(hertz);
            size_t column = 0;
            while (editor.hertz[column + 1] <= hertz) ++column;
            EXPECT_NEAR(testing_support::levelAt(measured, editor.hertz[column], input.rate, fftSize),
                        editor.decibels[column] + outputGain, 0.5);
        }
    }
    // Headroom: no processed sample reaches beyond full scale; and the low
    // cut is one, boosting nowhere.
    for (const auto* channel : {&output.left, &output.right}) {
        float peak = 0.0f;
        for (float sample : *channel) peak = std::max(peak, std::abs(sample));
        EXPECT_LT(peak, 1.0f);
    }
    const auto lowCut = testing_support::editorTotal({bands[0]}, float(input.rate), 0, 900);
    EXPECT_LE(*std::max_element(lowCut.decibels.begin(), lowCut.decibels.end()), 0.0);
    EXPECT_TRUE(std::filesystem::file_size(out / "editor-input.png") > 0);
    EXPECT_TRUE(std::filesystem::file_size(out / "editor-in-v-out.png") > 0);
}

}  // namespace
