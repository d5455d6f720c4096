// Test signals the equaliser's tests share.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace testing_support {

// White noise, uniform in -0.5..0.5, the same for the same seed.
inline std::vector<float> noise(size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> samples(length);
    for (float& s : samples) s = uniform(generator);
    return samples;
}

}  // namespace testing_support
