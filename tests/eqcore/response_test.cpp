// eqcore heard against the editor's drawing: noise through the plug-in (the
// built library, through the host), its measured transfer (averaged cross
// spectrum over input spectrum, FFTW) against eqscape's total magnitude
// curve wherever the curve lies above -40 dB, for every filter type and
// order, at SAMPLING 1x (within 0.1 dB, the whole plot) and 4x (within
// 0.3 dB up to 0.4 of the rate, against the 4x curve).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor_curve.h"
#include "equaliser_bands.h"
#include "test_signals.h"
#include "transfer.h"

namespace {

using testing_support::BandSetting;
constexpr float rate = 48000.0f;

using testing_support::noise;

struct Sampling {
    const char* name;
    int32_t pin;
    double oversampling, tolerance, highest;  // dB; Hz compared up to
};

TEST(EqcoreResponse, MatchesTheEditorsCurveForEveryTypeAndOrder) {
    constexpr int fftSize = 1 << 16;
    const std::vector<float> in = noise(size_t(fftSize) * 8, 7);
    const char* names[] = {"LOW PASS", "HIGH PASS", "BAND PASS", "NOTCH", "PEAK", "LOW SHELF", "HIGH SHELF"};
    const Sampling samplings[] = {{"1x", 0, 1.0, 0.1, 0.5 * rate}, {"4x", 1, 4.0, 0.3, 0.4 * rate}};
    for (const Sampling& sampling : samplings)
        for (int32_t type = 0; type <= 6; ++type)
            for (int32_t order = 1; order <= 3; ++order) {
                SCOPED_TRACE(std::string(names[type]) + " order " + std::to_string(order) + " at " + sampling.name);
                const float bandwidth = type >= 5 ? 1.5f : 1.0f;
                const std::vector<BandSetting> bands = {{type, 1000.0f, bandwidth, 9.0f, order},
                                                        {4, 6000.0f, 0.5f, -5.0f, 1}};
                const auto [out, unused] = testing_support::equalise(bands, 0, in, in, rate, sampling.pin);
                const auto measured = testing_support::measuredTransfer(in, out, fftSize);
                const auto editor = testing_support::editorTotal(bands, rate, 0, 900, sampling.oversampling);
                int compared = 0, wrong = 0;
                for (size_t j = 0; j < editor.hertz.size(); ++j) {
                    if (editor.decibels[j] < -40.0 || editor.hertz[j] > sampling.highest) continue;
                    const double heard = testing_support::levelAt(measured, editor.hertz[j], rate, fftSize);
                    ++compared;
                    if (std::abs(heard - editor.decibels[j]) > sampling.tolerance && ++wrong <= 5)
                        ADD_FAILURE() << editor.hertz[j] << " Hz: heard " << heard << " dB, drawn "
                                      << editor.decibels[j] << " dB";
                }
                EXPECT_EQ(wrong, 0);
                EXPECT_GT(compared, 250);
            }
}

// At 4x nothing folds: a tone through the oversampled bands comes out as that
// tone, every other frequency at least 90 dB below it (Blackman-Harris
// window, power per bin against the tone's bins).
TEST(EqcoreResponse, FourTimesSamplingAddsNoAliasing) {
    constexpr int size = 1 << 15;
    for (const double hertz : {997.0, 9001.0, 17003.0}) {
        SCOPED_TRACE(hertz);
        std::vector<float> tone(size_t(size) * 2);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(0.5 * std::sin(2.0 * 3.141592653589793 * hertz * double(i) / rate));
        const std::vector<BandSetting> bands = {{4, 12000.0f, 1.0f, 12.0f, 3}, {5, 200.0f, 1.5f, -6.0f, 2},
                                                {0, 19000.0f, 1.0f, 0.0f, 1}};
        const auto [out, unused] = testing_support::equalise(bands, 0, tone, tone, rate, 1);
        const std::vector<float> last(out.end() - size, out.end());
        const auto power = testing_support::windowedPower(last);
        const auto toneBin = size_t(hertz * size / rate + 0.5);
        double toneSum = 0.0, worst = 0.0;
        for (size_t k = 0; k < power.size(); ++k) {
            if (k + 6 >= toneBin && k <= toneBin + 6)
                toneSum += power[k];
            else
                worst = std::max(worst, power[k]);
        }
        EXPECT_LT(10.0 * std::log10(worst / toneSum), -90.0);
    }
}

}  // namespace
