// The same audio on every build: eqcore (whose filter design is the
// editor's) loaded through the host, over exact input signals with every
// filter type in its ten bands, in each stereo mode, at SAMPLING 1x and 4x,
// digested sample by sample; half-way a band glides and another cross-fades.
#include <gtest/gtest.h>

#include <cstdint>

#include "equaliser_bands.h"
#include "exact_results.h"

namespace {

constexpr int32_t blockSize = 256;
namespace eqpins = testing_support::eqpins;

// Every type, edge frequencies, bandwidths and gains, all three orders and
// routings.
const testing_support::BandSetting bands[eqpins::bandCount] = {
    {0, 18000.0f, 0.1f, 0.0f, 1, 3},   {1, 20.0f, 3.0f, 0.0f, 2, 3},      {2, 700.0f, 0.1f, 0.0f, 1, 1},
    {3, 3000.0f, 5.0f, 0.0f, 3, 2},    {4, 150.0f, 0.5f, 30.0f, 1, 3},    {4, 9000.0f, 3.0f, -30.0f, 2, 1},
    {5, 80.0f, 1.5f, 12.0f, 1, 3},     {6, 12000.0f, 1.5f, -18.0f, 3, 2}, {4, 440.5f, 1.0f, -6.5f, 3, 3},
    {6, 20000.0f, 1.5f, 30.0f, 1, 1},
};

// The digest of every stereo mode's output at SAMPLING 1x (0) or 4x (1).
uint64_t digestAt(int32_t sampling) {
    reproducible::Digest digest;
    for (const int32_t stereoMode : {0, 1, 2}) {
        auto eq = testing_support::openEqcore(44100.0f, blockSize);
        host::EventList events;
        events.value(0, eqpins::stereoMode, stereoMode).value(0, eqpins::sampling, sampling);
        for (int32_t b = 0; b < eqpins::bandCount; ++b) testing_support::setBand(events, b, bands[b]);
        reproducible::ExactSignals signals;
        for (int block = 0; block < 40; ++block) {
            const auto left = eq->audioBuffer(eqpins::leftIn);
            const auto right = eq->audioBuffer(eqpins::rightIn);
            for (int32_t i = 0; i < blockSize; ++i, ++signals.position) {
                left[size_t(i)] = signals.noise();
                right[size_t(i)] = signals.saw() + 0.25f * signals.noise();
            }
            if (block == 20) {
                events.value(0, eqpins::band(5, eqpins::gain), -12.0f).value(0, eqpins::band(5, eqpins::frequency), 9500.0f);
                events.value(0, eqpins::band(0, eqpins::type), 6);
            }
            eq->processBlock(blockSize, events);
            events.clear();
            digest.addValues(std::span<const float>(eq->audioBuffer(eqpins::leftOut).data(), blockSize));
            digest.addValues(std::span<const float>(eq->audioBuffer(eqpins::rightOut).data(), blockSize));
        }
    }
    return digest.value;
}

TEST(SameResults, EqualiserPlaysTheSameSamples) {
    const uint64_t single = digestAt(0), quadruple = digestAt(1);
    EXPECT_EQ(single, 0x52ae3d6b215e014bu) << "digest 0x" << std::hex << single;
    EXPECT_EQ(quadruple, 0xa9a2c4bccc838b84u) << "digest 0x" << std::hex << quadruple;
}

}  // namespace
