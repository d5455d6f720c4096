/*
 * Stereo equaliser block. A stereo-mode pin plus seven pins per band set each band, and eqBiquad
 * turns a band's type, rate, frequency, bandwidth and gain into coefficients. onValue stores each
 * value and recomputes the filter when a coefficient input changes, keeping the old filter if the
 * new one is unstable. process copies inputs to outputs and may convert to mid/side. It builds one
 * two-lane stage for each order step of each running band, runs them in cascade, then writes their
 * state back to the bands.
 */
#include "host/blocks/equaliser.h"

#include <algorithm>
#include <cmath>

#include "portmath/portmath.h"
#include <cstring>
#include <string>

namespace host {

namespace {

// The constants the editor computes its angles with, rounded to single precision.
constexpr double pi = 3.1415927410125732;
constexpr double ln2 = 0.6931471824645996;

constexpr const char* bandPinNames[Equaliser::pinsPerBand] = {"Frequency", "Bandwidth", "Gain",  "Type",
                                                              "Routing",   "Order",     "Active"};
constexpr PinType bandPinTypes[Equaliser::pinsPerBand] = {PinType::Float, PinType::Float, PinType::Float, PinType::Int,
                                                          PinType::Int,   PinType::Int,   PinType::Int};

KindDescription equaliserPins() {
    KindDescription kind;
    kind.pins = {audioIn(Equaliser::leftIn, "Left In"), audioIn(Equaliser::rightIn, "Right In"),
                 audioOut(Equaliser::leftOut, "Left Out"), audioOut(Equaliser::rightOut, "Right Out"),
                 valueIn(Equaliser::stereoModePin, "stereoMode", PinType::Int)};
    // Band b's pin p has index firstBandPin + b * pinsPerBand + p and a name such as
    // "band1Frequency" for b = 0, p = 0.
    for (int32_t band = 0; band < Equaliser::bands; ++band)
        for (int32_t pin = 0; pin < Equaliser::pinsPerBand; ++pin)
            kind.pins.push_back(valueIn(Equaliser::firstBandPin + band * Equaliser::pinsPerBand + pin,
                                        "band" + std::to_string(band + 1) + bandPinNames[pin], bandPinTypes[pin]));
    return kind;
}

// Besides finite coefficients, |a2| < 1 and |a1| < 1 + a2 place both poles of the second-order
// denominator inside the unit circle.
bool stable(const Biquad& f) {
    const double all[] = {f.b0, f.b1, f.b2, f.a1, f.a2};
    return std::all_of(std::begin(all), std::end(all), [](double c) { return std::isfinite(c); }) &&
           std::abs(f.a2) < 1.0 && std::abs(f.a1) < 1.0 + f.a2;
}

// Both channels of the pair side by side in one register pair.
using Pair = double __attribute__((vector_size(16)));

// One biquad stage over the pair: a channel the stage leaves alone has the
// coefficients of a plain wire (b0 = 1, the rest 0) in its lane.
struct Stage {
    Pair b0, b1, b2, a1, a2;
    Pair s0, s1;  // transposed direct form II state
};

// Runs the stages in cascade sample by sample, so that the stages' chains of
// dependent operations overlap.
void runStages(Stage* stages, int32_t count, float* left, float* right, int32_t samples) {
    // Lane 0 carries the left (or mid) sample and lane 1 the right (or side) sample, so one vector
    // operation serves both channels.
    for (int32_t i = 0; i < samples; ++i) {
        Pair v{left[i], right[i]};
        for (int32_t k = 0; k < count; ++k) {
            Stage& st = stages[k];
            // Transposed direct form II: y = b0·x + s0, then s0 = b1·x − a1·y + s1 and s1 = b2·x −
            // a2·y.
            const Pair y = st.b0 * v + st.s0;
            st.s0 = st.b1 * v - st.a1 * y + st.s1;
            st.s1 = st.b2 * v - st.a2 * y;
            v = y;
        }
        left[i] = float(v[0]);
        right[i] = float(v[1]);
    }
}

}  // namespace

std::optional<Biquad> eqBiquad(int32_t type, float sampleRate, float frequency, float bandwidth, float gain) {
    // A type outside the enum yields no filter, and recompute then keeps the band's old one.
    if (type < 0 || type > int32_t(EqFilter::HighShelf)) return std::nullopt;
    const auto filter = EqFilter(type);
    const bool gainType = filter == EqFilter::Peak || filter == EqFilter::LowShelf || filter == EqFilter::HighShelf;
    // Peak and shelf filters take A = 10^(gain/40), the others 10^(gain/20); a gain of 6 dB gives
    // A ≈ 1.413 for a peak.
    const double A = portmath::exp10(double(gain) * (gainType ? 0.025 : 0.05));
    const double w0 = 2.0 * pi * double(frequency) / double(sampleRate);
    const double sn = portmath::sin(w0), cs = portmath::cos(w0);
    // Bandwidth in octaves becomes alpha. A frequency of 0 makes sn 0, so this becomes 0/0 and
    // alpha NaN, which stable() then rejects.
    const double alpha = sn * portmath::sinh(ln2 / 2.0 * double(bandwidth) * w0 / sn);
    const double s = 2.0 * portmath::sqrt(A) * alpha;
    // Every type but the shelves keeps a1 = −2·cos w0 and a0, a2 = 1 ± alpha; the shelves override
    // all three.
    double b0 = 0, b1 = 0, b2 = 0, a0 = 0, a1 = -2.0 * cs, a2 = 0;
    a0 = 1.0 + alpha;
    a2 = 1.0 - alpha;
    switch (filter) {
        case EqFilter::LowPass: b0 = (1.0 - cs) / 2.0, b1 = 1.0 - cs, b2 = b0; break;
        case EqFilter::HighPass: b0 = (1.0 + cs) / 2.0, b1 = -(1.0 + cs), b2 = b0; break;
        case EqFilter::BandPass: b0 = alpha, b1 = 0.0, b2 = -alpha; break;
        case EqFilter::Notch: b0 = 1.0, b1 = -2.0 * cs, b2 = 1.0; break;
        case EqFilter::Peak:
            b0 = 1.0 + alpha * A, b1 = -2.0 * cs, b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A, a2 = 1.0 - alpha / A;
            break;
        case EqFilter::LowShelf:
            b0 = A * ((A + 1) - (A - 1) * cs + s), b1 = 2 * A * ((A - 1) - (A + 1) * cs),
            b2 = A * ((A + 1) - (A - 1) * cs - s);
            a0 = (A + 1) + (A - 1) * cs + s, a1 = -2 * ((A - 1) + (A + 1) * cs), a2 = (A + 1) + (A - 1) * cs - s;
            break;
        case EqFilter::HighShelf:
            b0 = A * ((A + 1) + (A - 1) * cs + s), b1 = -2 * A * ((A - 1) + (A + 1) * cs),
            b2 = A * ((A + 1) + (A - 1) * cs - s);
            a0 = (A + 1) - (A - 1) * cs + s, a1 = 2 * ((A - 1) - (A + 1) * cs), a2 = (A + 1) - (A - 1) * cs - s;
            break;
    }
    // Dividing by a0 normalises the leading denominator coefficient to 1, so it is not stored.
    return Biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

Equaliser::Equaliser(float sampleRate, int32_t maxBlockSize)
    : BuiltinBlock(equaliserPins(), sampleRate, maxBlockSize) {}

void Equaliser::onValue(int32_t pinIndex, std::span<const uint8_t> bytes) {
    if (bytes.size() != 4) return;  // every pin of the block carries four bytes
    int32_t asInt;
    float asFloat;
    std::memcpy(&asInt, bytes.data(), 4);
    std::memcpy(&asFloat, bytes.data(), 4);
    if (pinIndex == stereoModePin) {
        stereoMode_ = asInt;
        return;
    }
    // With pinsPerBand 7, offset 9 is band 1, pin 2 (Gain).
    const int32_t offset = pinIndex - firstBandPin;
    if (offset < 0 || offset >= bands * pinsPerBand) return;
    Band& band = bands_[size_t(offset / pinsPerBand)];
    switch (BandPin(offset % pinsPerBand)) {
        case Frequency: band.frequency = asFloat; break;
        case Bandwidth: band.bandwidth = asFloat; break;
        case Gain: band.gain = asFloat; break;
        case Type: band.type = asInt; break;
        // These pins only change which stages run, not the coefficients, so they skip recompute.
        case Routing: band.routing = asInt; return;
        case Order: band.order = asInt; return;
        case Active: band.active = asInt; return;
    }
    recompute(band);
}

void Equaliser::recompute(Band& band) {
    const auto filter = eqBiquad(band.type, sampleRate(), band.frequency, band.bandwidth, band.gain);
    if (filter && stable(*filter)) band.filter = *filter;
}

// Returns a lane mask: 1 is left or mid, 2 is right or side, 3 is both, 0 is none. In stereo mode
// 0, any active band of order 1 or more covers both lanes whatever its routing; otherwise routing
// must be 1 to 3.
int32_t Equaliser::channelsOf(const Band& band) const {
    if (band.active != 1 || band.order < 1) return 0;
    if (stereoMode_ == 0) return 3;
    return band.routing >= 1 && band.routing <= 3 ? band.routing : 0;
}

void Equaliser::process(int32_t offset, int32_t count) {
    float* left = buffer(leftOut) + offset;
    float* right = buffer(rightOut) + offset;
    // Outputs start as copies of the inputs and are filtered in place, so with no band running
    // they pass through unchanged.
    std::memcpy(left, buffer(leftIn) + offset, size_t(count) * sizeof(float));
    std::memcpy(right, buffer(rightIn) + offset, size_t(count) * sizeof(float));
    const bool anyBand =
        std::any_of(bands_.begin(), bands_.end(), [this](const Band& b) { return channelsOf(b) != 0; });
    if (!anyBand) return;
    const bool midSide = stereoMode_ == 2;
    // Mid = (l + r) / 2 and side = (l − r) / 2; the inverse at the end (m + s, m − s) restores the
    // channels. For example, l = 1 and r = 0.5 give 0.75 and 0.25, which convert back to 1 and
    // 0.5.
    if (midSide)
        for (int32_t i = 0; i < count; ++i) {
            const float l = left[i], r = right[i];
            left[i] = 0.5f * (l + r);
            right[i] = 0.5f * (l - r);
        }
    // Room for every band at maxOrder stages; capping each band's order at maxOrder keeps used
    // within it.
    std::array<Stage, size_t(bands * maxOrder)> stages;
    int32_t used = 0;
    for (const Band& band : bands_) {
        const int32_t channels = channelsOf(band);
        if (channels == 0) continue;
        const Biquad& f = band.filter;
        // A lane the band does not route to gets wire coefficients, so its samples pass through
        // that stage unchanged.
        const auto lane = [channels](double value, double wire) {
            return Pair{channels & 1 ? value : wire, channels & 2 ? value : wire};
        };
        for (int32_t stage = 0; stage < std::min(band.order, maxOrder); ++stage) {
            // band.state[stage][channel] holds one stage's two state values for one channel; they
            // are moved into lanes here and back after the run.
            const auto& state = band.state[size_t(stage)];
            stages[size_t(used++)] = Stage{lane(f.b0, 1.0),
                                           lane(f.b1, 0.0),
                                           lane(f.b2, 0.0),
                                           lane(f.a1, 0.0),
                                           lane(f.a2, 0.0),
                                           Pair{state[0][0], state[1][0]},
                                           Pair{state[0][1], state[1][1]}};
        }
    }
    runStages(stages.data(), used, left, right, count);
    // The second pass visits bands and stages in the same order as the first, with the same
    // channelsOf results, so used finds each band's stages again.
    used = 0;
    for (Band& band : bands_) {
        if (channelsOf(band) == 0) continue;
        for (int32_t stage = 0; stage < std::min(band.order, maxOrder); ++stage) {
            const Stage& done = stages[size_t(used++)];
            auto& state = band.state[size_t(stage)];
            state = {{{done.s0[0], done.s1[0]}, {done.s0[1], done.s1[1]}}};
            // A filter that met a NaN or an overflow starts again from silence,
            // and one that has decayed into denormal numbers stops there.
            for (auto& channel : state)
                if (!std::isfinite(channel[0]) || !std::isfinite(channel[1]) ||
                    (std::abs(channel[0]) < 1e-30 && std::abs(channel[1]) < 1e-30))
                    channel = {0.0, 0.0};
        }
    }
    if (midSide)
        for (int32_t i = 0; i < count; ++i) {
            const float m = left[i], s = right[i];
            left[i] = m + s;
            right[i] = m - s;
        }
}

}  // namespace host
