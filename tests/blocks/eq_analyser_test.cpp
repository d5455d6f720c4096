// The example patch end to end: a real recording through the equaliser, the
// editor and the analyser, as README's first command runs it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editor_curve.h"
#include "host/patch_run.h"
#include "host/png.h"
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

namespace {

// README's own example patch, run as written (its text from README.md):
// the recording keeps its headroom, and the frame it captures shows the
// spectrum behind the curves, as the text beside it says.
TEST(ReadmeExample, RunsWithoutClippingAndShowsTheSpectrum) {
    std::ifstream readme(std::string(SUITE_SOURCE_DIR) + "/README.md");
    const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    const size_t start = text.find("```js\n"), end = text.find("\n```", start + 6);
    ASSERT_NE(start, std::string::npos);
    const std::string patch = text.substr(start + 6, end - start - 6);
    const auto frameOf = [&](const std::string& json, const char* folder) {
        host::RunOptions options = testing_support::patchRunOptions(folder);
        options.captureFrames = true;
        host::PatchRun run(host::PatchFile::parse(json, "README.md"), options);
        const host::RunSummary summary = run.run();
        return std::pair{summary, host::loadPng(options.outDir / "editor.png").value_or(platform::Frame{})};
    };
    const auto [summary, frame] = frameOf(patch, "readme-example");
    ASSERT_EQ(summary.sounds.size(), 1u);
    EXPECT_EQ(summary.sounds[0].levels.overFullScale, 0);
    EXPECT_LT(summary.sounds[0].levels.peak, 1.0f);
    // Without its analyser the same frame has no spectrum: the lower half of the plot differs.
    std::string quiet = patch;
    quiet.replace(quiet.find("\"value\": 3"), 10, "\"value\": 0");
    const auto [ignored, without] = frameOf(quiet, "readme-example-quiet");
    ASSERT_EQ(frame.rgba.size(), without.rgba.size());
    size_t differing = 0;
    for (size_t y = size_t(frame.height) * 3 / 4; y < size_t(frame.height); ++y)
        for (size_t x = 0; x < size_t(frame.width); ++x)
            differing += frame.rgba[(y * size_t(frame.width) + x) * 4] != without.rgba[(y * size_t(frame.width) + x) * 4];
    EXPECT_GT(differing, size_t(frame.width) * size_t(frame.height) / 100) << "no spectrum in the README's frame";
}

}  // namespace
