#include "band_chain.h"

#include <algorithm>
#include <cmath>

#include "cascade.h"
#include "portmath/portmath.h"

namespace eqcore {
namespace {

// Keeps a lane of a state pair only while it is finite and not decayed into
// the range of denormal numbers.
void settle(Pair& s0, Pair& s1) {
    for (int lane = 0; lane < 2; ++lane)
        if (!std::isfinite(s0[lane]) || !std::isfinite(s1[lane]) ||
            (std::abs(s0[lane]) < 1e-30 && std::abs(s1[lane]) < 1e-30))
            s0[lane] = s1[lane] = 0.0;
}

}  // namespace

void BandChain::reset(double runRate, StereoMode mode) {
    runRate_ = runRate;
    mode_ = mode;
    // Any rate, even one no host would give, makes lengths within range.
    const auto samples = [runRate](double seconds) {
        return std::isfinite(runRate) && runRate > 0.0 ? int32_t(std::min(seconds * runRate, 1e6)) : 0;
    };
    fadeLength_ = std::max(1, samples(fadeSeconds));
    warmLength_ = samples(warmSeconds);
    bands_ = {};
}

// The band's filter for a setting, from silent state: a wire while it is off
// or while its design could not run.
BandChain::Filter BandChain::filterFor(const BandSetting& setting) const {
    Filter filter;
    if (!setting.active) return filter;
    const auto terms = band_design::termsFor(setting.type, runRate_, setting.frequency, setting.bandwidth,
                                             setting.gain);
    const band_design::Biquad f = band_design::normalised(band_design::rawBiquad(setting.type, terms));
    if (!band_design::isStable(f)) return filter;
    const int32_t channels = mode_ == StereoMode::TrueStereo ? 3 : int32_t(setting.routing);
    const auto lane = [channels](double value, double wire) {
        return Pair{channels & 1 ? value : wire, channels & 2 ? value : wire};
    };
    filter.b0 = lane(f.b0, 1.0);
    filter.b1 = lane(f.b1, 0.0);
    filter.b2 = lane(f.b2, 0.0);
    filter.a1 = lane(f.a1, 0.0);
    filter.a2 = lane(f.a2, 0.0);
    filter.order = setting.order;
    return filter;
}

void BandChain::setBand(int32_t k, const BandSetting& setting, bool settleAtOnce) {
    if (k < 0 || k >= bandCount) return;
    Band& band = bands_[size_t(k)];
    band.target = setting;
    if (settleAtOnce) {
        band.running = filterFor(setting);
        band.fading = band.pending = false;
        return;
    }
    band.pending = true;
}

bool BandChain::idle() const {
    return std::none_of(bands_.begin(), bands_.end(),
                        [](const Band& b) { return b.running.order > 0 || b.fading || b.pending; });
}

bool BandChain::moving() const {
    return std::any_of(bands_.begin(), bands_.end(), [](const Band& b) { return b.fading || b.pending; });
}

void BandChain::run(float* first, float* second, int32_t count) {
    if (moving())
        runFading(first, second, count);
    else
        runSteady(first, second, count);
    flushStates();
}

// Every running band as it stands: all stages in one cascade.
void BandChain::runSteady(float* first, float* second, int32_t count) {
    std::array<Stage, size_t(bandCount * maxOrder)> stages;
    int32_t used = 0;
    for (const Band& band : bands_) {
        const Filter& f = band.running;
        for (int32_t s = 0; s < f.order; ++s)
            stages[size_t(used++)] = Stage{f.b0, f.b1, f.b2, f.a1, f.a2, f.s0[size_t(s)], f.s1[size_t(s)]};
    }
    if (used == 0) return;
    runCascade(stages.data(), used, first, second, count);
    used = 0;
    for (Band& band : bands_) {
        Filter& f = band.running;
        for (int32_t s = 0; s < f.order; ++s) {
            const Stage& done = stages[size_t(used++)];
            f.s0[size_t(s)] = done.s0;
            f.s1[size_t(s)] = done.s1;
        }
    }
}

// Some band fading: band by band, the fading ones running both filters.
void BandChain::runFading(float* first, float* second, int32_t count) {
    for (Band& band : bands_)
        if (band.pending && !band.fading) {
            band.next = filterFor(band.target);
            band.pending = false;
            band.fading = true;
            band.faded = 0;
        }
    const double step = band_design::pi / double(fadeLength_);
    for (int32_t i = 0; i < count; ++i) {
        Pair v{first[i], second[i]};
        for (Band& band : bands_) {
            if (!band.fading) {
                v = band.running.run(v);
                continue;
            }
            const Pair from = band.running.run(v), to = band.next.run(v);
            const int32_t at = ++band.faded - warmLength_;
            if (at > 0) {
                const double share = 0.5 - 0.5 * portmath::cos(step * double(at));
                v = from + share * (to - from);
            } else {
                v = from;
            }
            if (at >= fadeLength_) {
                band.running = band.next;
                band.fading = false;
            }
        }
        first[i] = float(v[0]);
        second[i] = float(v[1]);
    }
}

void BandChain::flushStates() {
    for (Band& band : bands_)
        for (Filter* f : {&band.running, &band.next})
            for (int32_t s = 0; s < maxOrder; ++s) settle(f->s0[size_t(s)], f->s1[size_t(s)]);
}

}  // namespace eqcore
