#include "oversampler.h"

#include <cmath>

namespace eqcore {
namespace {

constexpr double pi = 3.141592653589793;
constexpr double kaiserBeta = 10.0;  // about 100 dB of stopband

// The modified Bessel function of order 0, by its power series.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50 && term > 1e-17 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// sum over k = 0..K of taps[k] (at(k) + at'(k)), in four partial sums so
// that the additions do not wait on each other (the same order on every
// build).
template <int32_t K, class Pairs>
StereoSample symmetricSum(const std::array<double, K + 1>& taps, Pairs pairOf) {
    StereoSample s0{}, s1{}, s2{}, s3{};
    int32_t k = 0;
    for (; k + 3 <= K; k += 4) {
        s0 += taps[size_t(k)] * pairOf(k);
        s1 += taps[size_t(k + 1)] * pairOf(k + 1);
        s2 += taps[size_t(k + 2)] * pairOf(k + 2);
        s3 += taps[size_t(k + 3)] * pairOf(k + 3);
    }
    for (; k <= K; ++k) s0 += taps[size_t(k)] * pairOf(k);
    return (s0 + s1) + (s2 + s3);
}

}  // namespace

template <int32_t K>
HalfBand<K>::HalfBand() {
    // h(d) = sin(pi d / 2) / (pi d) times a Kaiser window over the 4K + 3
    // taps, then scaled so that the taps sum to 1 (0 dB at DC). Square roots
    // and the four operations only: the same taps on every build.
    const double half = 2.0 * K + 2.0;
    double sum = 0.0;
    for (int32_t k = 0; k <= K; ++k) {
        const double d = 2.0 * k + 1.0;
        const double r = d / half;
        const double window = besselI0(kaiserBeta * std::sqrt(1.0 - r * r)) / besselI0(kaiserBeta);
        const double sine = k % 2 == 0 ? 1.0 : -1.0;  // sin(pi d / 2) for odd d, exactly
        taps_[size_t(k)] = sine / (pi * d) * window;
        sum += 2.0 * taps_[size_t(k)];
    }
    for (double& tap : taps_) tap *= 0.5 / sum;
}

template <int32_t K>
void HalfBand<K>::reset() {
    upHistory_.fill(StereoSample{});
    downHistory_.fill(StereoSample{});
    upAt_ = downAt_ = 0;
}

template <int32_t K>
void HalfBand<K>::up(const StereoSample* in, int32_t count, StereoSample* out) {
    for (int32_t m = 0; m < count; ++m) {
        upHistory_[size_t(upAt_)] = upHistory_[size_t(upAt_ + upLength)] = in[m];
        if (++upAt_ == upLength) upAt_ = 0;
        const StereoSample* x = upHistory_.data() + upAt_;  // x[upLength - 1] newest
        // The sample between x[K] and x[K + 1] (counted from the oldest),
        // then x[K + 1] itself: twice the taps (the zeros between inputs).
        const StereoSample between = symmetricSum<K>(taps_, [x](int32_t k) { return x[K - k] + x[K + 1 + k]; });
        out[2 * m] = 2.0 * between;
        out[2 * m + 1] = x[K + 1];
    }
}

template <int32_t K>
void HalfBand<K>::down(const StereoSample* in, int32_t count, StereoSample* out) {
    constexpr int32_t centre = 2 * K + 1;
    for (int32_t m = 0; m < count; ++m) {
        for (int32_t j = 0; j < 2; ++j) {
            downHistory_[size_t(downAt_)] = downHistory_[size_t(downAt_ + downLength)] = in[2 * m + j];
            if (++downAt_ == downLength) downAt_ = 0;
        }
        const StereoSample* u = downHistory_.data() + downAt_;  // u[downLength - 1] newest
        out[m] = 0.5 * u[centre] + symmetricSum<K>(taps_, [u](int32_t k) {
                     return u[centre - 1 - 2 * k] + u[centre + 1 + 2 * k];
                 });
    }
}

template class HalfBand<34>;
template class HalfBand<5>;

void Oversampler4x::reset() {
    firstUp_.reset();
    firstDown_.reset();
    secondUp_.reset();
    secondDown_.reset();
    held_ = StereoSample{};
}

void Oversampler4x::up(const float* left, const float* right, int32_t count, float* first, float* second) {
    for (int32_t i = 0; i < count; ++i) base_[size_t(i)] = StereoSample{left[i], right[i]};
    firstUp_.up(base_.data(), count, middle_.data());
    secondUp_.up(middle_.data(), 2 * count, top_.data());
    for (int32_t i = 0; i < 4 * count; ++i) {
        const StereoSample s = i == 0 ? held_ : top_[size_t(i - 1)];
        first[i] = float(s[0]);
        second[i] = float(s[1]);
    }
    if (count > 0) held_ = top_[size_t(4 * count - 1)];
}

void Oversampler4x::down(const float* first, const float* second, int32_t count, float* left, float* right) {
    for (int32_t i = 0; i < 4 * count; ++i) top_[size_t(i)] = StereoSample{first[i], second[i]};
    secondDown_.down(top_.data(), 2 * count, middle_.data());
    firstDown_.down(middle_.data(), count, base_.data());
    for (int32_t i = 0; i < count; ++i) {
        left[i] = float(base_[size_t(i)][0]);
        right[i] = float(base_[size_t(i)][1]);
    }
}

}  // namespace eqcore
