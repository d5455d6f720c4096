// Level bytes: always exactly the single-precision formula, whatever the
// magnitude, and magnitudes exactly sqrt(re^2 + im^2).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "spectrum_levels.h"

namespace {

// Every LevelBytes test runs over all five offsets. Only the first four have known floor bytes,
// which are checked further down.
const float offsets[] = {4.0f, 3.0f, -2.0f, -3.5f, 0.0f};

// The formula itself, for magnitudes that are finite numbers.
uint8_t formula(float magnitude, float offset) {
    // With offset 4, magnitude 0 becomes 0.00631. Then 0.00631·10/4096 ≈ 1.54e-5, so the level is
    // ≈ −48.12, −4·(−44.12) = 176.5, and the byte truncates to 176. A NaN magnitude passes
    // std::max unchanged, which is why this formula is only for finite numbers.
    const float m = std::max(magnitude, 0.00631f);
    const float level = 10.0f * std::log10(m * (10.0f / 4096.0f));
    // 549.5 with offset 4 gives a level of ≈ 1.28, and −4·5.28 ≈ −21.1. The cast gives −21, which
    // the clamp turns into 0.
    const int32_t byte = int32_t(-4.0f * (level + offset));
    return uint8_t(std::clamp(byte, 0, 255));  // above 0 dB reads as 0 dB
}

// levelBytes over `magnitudes`, each checked against the formula.
void expectFormula(const std::vector<float>& magnitudes, float offset) {
    // No finite magnitude can reach 0xEE: the floor caps every byte at about 206. So an entry that
    // levelBytes skipped keeps 0xEE and fails the check.
    std::vector<uint8_t> bytes(magnitudes.size(), 0xEE);
    spectrum::levelBytes(magnitudes.data(), int32_t(magnitudes.size()), offset, bytes.data());
    int64_t wrong = 0;
    for (size_t i = 0; i < magnitudes.size(); ++i) {
        const uint8_t expected = formula(magnitudes[i], offset);
        // Both the bulk and the single-value entry points must agree with the formula.
        if (bytes[i] != expected || spectrum::levelByte(magnitudes[i], offset) != expected) {
            // Every mismatch is counted, but only the first five are reported, to keep the output
            // short.
            if (++wrong <= 5)
                ADD_FAILURE() << "magnitude " << magnitudes[i] << " (bits 0x" << std::hex
                              << std::bit_cast<uint32_t>(magnitudes[i]) << std::dec << "), offset " << offset
                              << ": byte " << int(bytes[i]) << ", formula " << int(expected);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(LevelBytes, MatchTheFormulaAcrossEveryBinade) {
    // Every 211th float from below the floor up to the largest float.
    std::vector<float> magnitudes;
    // Positive float bit patterns increase with value, so stepping the bits walks the values in
    // order. Here that is about 38 floats per binade, up to FLT_MAX.
    for (uint32_t bits = std::bit_cast<uint32_t>(0.001f); bits <= std::bit_cast<uint32_t>(FLT_MAX); bits += 211 * 1024)
        magnitudes.push_back(std::bit_cast<float>(bits));
    // This is a denser sweep over the magnitudes whose bytes fall between 0 and the floor.
    for (uint32_t bits = std::bit_cast<uint32_t>(0.006f); bits <= std::bit_cast<uint32_t>(2000.0f); bits += 211)
        magnitudes.push_back(std::bit_cast<float>(bits));
    for (const float offset : offsets) {
        SCOPED_TRACE(offset);
        expectFormula(magnitudes, offset);
    }
}

TEST(LevelBytes, MatchTheFormulaWhereTheTruncationTurns) {
    // Around each magnitude at which -4 (level + offset) crosses a whole number,
    // the 200 floats on either side.
    for (const float offset : offsets) {
        SCOPED_TRACE(offset);
        std::vector<float> magnitudes;
        for (int32_t y = -1440; y <= 200; ++y) {
            // Inverting byte = −4·(level + offset): with y 176 and offset 4, the level is −48. The
            // crossing is then 10^−4.8·409.6 ≈ 0.00649.
            const double level = -y / 4.0 - offset;
            const auto crossing = float(std::pow(10.0, level / 10) * 4096.0 / 10.0);
            // Crossings that are not a positive float no larger than FLT_MAX are skipped. This
            // happens at the low y end, where the level is highest.
            if (!(crossing > 0.0f) || crossing > FLT_MAX) continue;
            float m = crossing;
            // The crossing is computed in double and then rounded. Taking 200 floats below it and
            // 400 upward covers where the float formula actually turns.
            for (int i = 0; i < 200; ++i) m = std::nextafter(m, 0.0f);
            for (int i = 0; i < 400; ++i, m = std::nextafter(m, FLT_MAX)) magnitudes.push_back(m);
        }
        expectFormula(magnitudes, offset);
    }
}

TEST(LevelBytes, GiveEveryMagnitudeAByte) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float magnitude;
        float countsAs;
    };
    // Zero, negatives, −inf, NaN and subnormals all count as the floor. +inf counts as FLT_MAX,
    // and the float just above the floor keeps its own value.
    const Case cases[] = {
        {0.0f, 0.00631f},  {-1.0f, 0.00631f},          {-inf, 0.00631f}, {nan, 0.00631f},
        {1e-40f, 0.00631f}, {0.00631f, 0.00631f},      {inf, FLT_MAX},   {FLT_MAX, FLT_MAX},
        {549.5f, 549.5f},  {std::nextafter(0.00631f, 1.0f), std::nextafter(0.00631f, 1.0f)},
    };
    for (const float offset : offsets) {
        std::vector<float> magnitudes;
        for (const Case& c : cases) magnitudes.push_back(c.magnitude);
        std::vector<uint8_t> bytes(magnitudes.size());
        spectrum::levelBytes(magnitudes.data(), int32_t(magnitudes.size()), offset, bytes.data());
        for (size_t i = 0; i < magnitudes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "magnitude " << cases[i].magnitude << ", offset " << offset);
            EXPECT_EQ(bytes[i], formula(cases[i].countsAs, offset));
            EXPECT_EQ(spectrum::levelByte(cases[i].magnitude, offset), formula(cases[i].countsAs, offset));
        }
    }
}

TEST(LevelBytes, SilenceAndAFullScaleSineGiveTheKnownBytes) {
    struct Case {
        float offset;
        uint8_t floorByte;
    };
    for (const Case c : {Case{4.0f, 176}, Case{3.0f, 180}, Case{-2.0f, 200}, Case{-3.5f, 206}}) {
        EXPECT_EQ(spectrum::levelByte(0.0f, c.offset), c.floorByte) << c.offset;
    }
    // About +5.28 after the offset: above 0 dB is sent as 0 dB, not wrapped to 235.
    EXPECT_EQ(spectrum::levelByte(549.5f, 4.0f), 0);
}

// Counts run from 0 to 9. One extra sentinel byte past the vector's data shows any write beyond
// `count`.
TEST(LevelBytes, HandleAnyCountAndWriteNoFurther) {
    const std::vector<float> magnitudes = {0.0f, 1.0f, 10.0f, 100.0f, 1000.0f, 0.5f, 2.0f, 3.0f, 4.0f};
    for (int32_t count = 0; count <= int32_t(magnitudes.size()); ++count) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> bytes(magnitudes.size() + 1, 0xEE);
        spectrum::levelBytes(magnitudes.data(), count, 4.0f, bytes.data());
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(bytes[size_t(i)], formula(magnitudes[size_t(i)], 4.0f));
        for (size_t i = size_t(count); i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0xEE);
    }
}

TEST(BinMagnitudes, AreTheSingleRoundingsOfTheFormula) {
    std::vector<float> spectrum(4096);
    // This fills the array with varied signs and sizes, including zeros wherever i is a multiple
    // of 97.
    for (size_t i = 0; i < spectrum.size(); ++i) spectrum[i] = float(std::sin(double(i) * 0.37)) * float(i % 97);
    spectrum[0] = -3.0f;     // X[0]
    // Index 2048 holds the last bin's value. Because magnitudes[0] must be exactly 3, that value
    // must not be folded into it.
    spectrum[2048] = 99.0f;  // X[2048], not part of |X[0]|
    std::vector<float> magnitudes(2048);
    spectrum::binMagnitudes(spectrum.data(), magnitudes.data());
    EXPECT_EQ(magnitudes[0], 3.0f);
    for (size_t k = 1; k < 2048; ++k) {
        const float re = spectrum[k], im = spectrum[2048 + k];
        // The comparison is exact equality with this float expression, so binMagnitudes must round
        // the same way.
        ASSERT_EQ(magnitudes[k], std::sqrt(re * re + im * im)) << k;
    }
}

}  // namespace
