#include "band_chain.h"

#include <algorithm>
#include <cmath>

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

bool sameSetting(const BandSetting& a, const BandSetting& b) {
    return a.frequency == b.frequency && a.bandwidth == b.bandwidth && a.gain == b.gain && a.type == b.type &&
           a.routing == b.routing && a.order == b.order && a.active == b.active;
}

// The per-sample factor that takes `from` to `to` in `steps` equal ratios.
Pair ratioPerStep(Pair from, Pair to, int32_t steps) {
    Pair r;
    for (int lane = 0; lane < 2; ++lane) r[lane] = portmath::exp2(portmath::log2(to[lane] / from[lane]) / double(steps));
    return r;
}

// The bells keep the stored resonance of a tone at their centre as their
// damping changes (see band_chain.h).
bool rescalesWithDamping(band_design::FilterType type) {
    return type == band_design::Peak || type == band_design::Notch || type == band_design::BandPass;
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
    glideLength_ = std::max(1, samples(glideSeconds));
    warmMin_ = samples(warmMinSeconds);
    warmMax_ = std::max(warmMin_, samples(warmMaxSeconds));
    kernel_ = chooseCascade();
    bands_ = {};
    stages_ = {};
    used_ = 0;
}

// The band's design for a setting: a wire while it is off or while its
// design could not run.
BandChain::Design BandChain::designFor(const BandSetting& setting) const {
    Design d;
    if (!setting.active) return d;
    const auto terms = band_design::termsFor(setting.type, runRate_, setting.frequency, setting.bandwidth,
                                             setting.gain);
    const band_design::Biquad f = band_design::normalised(band_design::rawBiquad(setting.type, terms));
    if (!band_design::isStable(f)) return d;
    const StageDesign s = stageDesign(f);
    const int32_t channels = mode_ == StereoMode::TrueStereo ? 3 : int32_t(setting.routing);
    const auto lane = [channels](double value, double wire) {
        return Pair{channels & 1 ? value : wire, channels & 2 ? value : wire};
    };
    d.b0 = lane(f.b0, 1.0);
    d.b1 = lane(f.b1, 0.0);
    d.b2 = lane(f.b2, 0.0);
    d.a1 = lane(f.a1, 0.0);
    d.a2 = lane(f.a2, 0.0);
    // Gliding, a lane the band leaves alone runs the same poles and mixes
    // only its input.
    d.g = Pair{s.g, s.g};
    d.k = Pair{s.k, s.k};
    d.m0 = lane(s.m0, 1.0);
    d.m1 = lane(s.m1, 0.0);
    d.m2 = lane(s.m2, 0.0);
    d.order = setting.order;
    return d;
}

bool BandChain::glides(const BandSetting& from, const BandSetting& to) const {
    if (!from.active || !to.active || from.type != to.type || from.order != to.order || from.routing != to.routing)
        return false;
    if (from.frequency == to.frequency) return true;
    const double ratio = double(to.frequency) / double(from.frequency);
    const double most = portmath::exp2(glideOctaves);
    const double longest = glideTimeConstant * runRate_;
    return ratio <= most && ratio >= 1.0 / most && timeConstant(designFor(from)) <= longest &&
           timeConstant(designFor(to)) <= longest;
}

void BandChain::setBand(int32_t k, const BandSetting& setting, bool settleAtOnce) {
    if (k < 0 || k >= bandCount) return;
    Band& band = bands_[size_t(k)];
    band.target = setting;
    if (settleAtOnce) {
        band.heard = setting;
        band.pending = false;
        band.glide = Glide{};
        band.fade.on = false;
        band.now = designFor(setting);
        std::array<Stage, maxOrder> fresh{};
        for (Stage& st : fresh) setSteady(st, band.now);
        pack(&band, fresh.data());
        return;
    }
    if (band.fade.on) {
        band.pending = true;
        return;
    }
    band.pending = false;
    if (sameSetting(band.heard, setting)) return;
    const BandSetting from = band.heard;
    band.heard = setting;
    if (!from.active && !setting.active) return;
    const Design to = designFor(setting);
    if (glides(from, setting) && to.order == band.now.order && to.order > 0)
        startGlide(band, to, rescalesWithDamping(setting.type));
    else
        startFade(band);
}

void BandChain::setSteady(Stage& stage, const Design& d) {
    stage.b0 = d.b0, stage.b1 = d.b1, stage.b2 = d.b2, stage.a1 = d.a1, stage.a2 = d.a2;
}

void BandChain::startGlide(Band& band, const Design& to, bool rescale) {
    Glide& glide = band.glide;
    if (glide.left == 0) {
        // The steady stages take their gliding form, their states carried over.
        for (int32_t s = 0; s < band.now.order; ++s) {
            GlidingStage& st = band.gliding[size_t(s)];
            toGliding(stages_[size_t(band.first + s)], st, band.now.g, band.now.k);
            setPoles(st, band.now.g, band.now.k);
            st.m0 = band.now.m0, st.m1 = band.now.m1, st.m2 = band.now.m2;
        }
    }
    const int32_t steps = glideLength_;
    glide.left = steps;
    glide.gRatio = ratioPerStep(band.now.g, to.g, steps);
    glide.kRatio = ratioPerStep(band.now.k, to.k, steps);
    glide.m0Step = (to.m0 - band.now.m0) / double(steps);
    glide.m1Step = (to.m1 - band.now.m1) / double(steps);
    glide.m2Step = (to.m2 - band.now.m2) / double(steps);
    glide.rescale = rescale;
    glide.to = to;
}

// The time constant of a design's slowest pole, in samples (0 for a wire).
double BandChain::timeConstant(const Design& d) const {
    if (d.order == 0) return 0.0;
    const double g = d.g[0], k = d.k[0];
    const double den = 1.0 + g * k + g * g;
    const double a1 = 2.0 * (g * g - 1.0) / den, a2 = (1.0 - g * k + g * g) / den;
    const double disc = a1 * a1 - 4.0 * a2;
    const double radius = disc < 0.0 ? std::sqrt(a2) : 0.5 * (std::abs(a1) + std::sqrt(disc));
    if (!(radius > 0.0)) return 0.0;
    if (!(radius < 1.0)) return 1e9;
    return -1.0 / portmath::log(radius);
}

// The decay of a design's start by 90 dB, in samples (band_chain.h).
int32_t BandChain::warmLength(const Design& d) const {
    const double samples = (10.4 + 3.0 * double(std::max(d.order - 1, 0))) * timeConstant(d);
    return int32_t(std::clamp(samples, double(warmMin_), double(warmMax_)));
}

void BandChain::startFade(Band& band) {
    Fade& fade = band.fade;
    fade.to = designFor(band.heard);
    fade.stages = {};
    for (Stage& st : fade.stages) setSteady(st, fade.to);
    fade.at = 0;
    fade.warm = warmLength(fade.to);
    fade.on = true;
}

// Lays the running stages out again in band order; `replaced` (if any)
// takes the stages `replacement` holds, as many as its design's order.
void BandChain::pack(Band* replaced, const Stage* replacement) {
    std::array<Stage, size_t(bandCount * maxOrder)> next{};
    int32_t at = 0;
    for (Band& band : bands_) {
        const Stage* from = &band == replaced ? replacement : stages_.data() + band.first;
        std::copy_n(from, band.now.order, next.begin() + at);
        band.first = at;
        at += band.now.order;
    }
    stages_ = next;
    used_ = at;
}

bool BandChain::idle() const {
    return used_ == 0 && !moving();
}

bool BandChain::moving() const {
    return std::any_of(bands_.begin(), bands_.end(),
                       [](const Band& b) { return b.glide.left > 0 || b.fade.on || b.pending; });
}

// One sample through the band's running stages, their glide moved on a step.
Pair BandChain::stepBand(Band& band, Pair v) {
    Stage* steady = stages_.data() + band.first;
    Glide& glide = band.glide;
    if (glide.left == 0) {
        for (int32_t s = 0; s < band.now.order; ++s) v = steadyStep(steady[s], v);
        return v;
    }
    Design& now = band.now;
    const Pair kBefore = now.k;
    const bool landing = --glide.left == 0;
    if (landing) {
        now = glide.to;
    } else {
        now.g *= glide.gRatio;
        now.k *= glide.kRatio;
        now.m0 += glide.m0Step;
        now.m1 += glide.m1Step;
        now.m2 += glide.m2Step;
    }
    const Pair scale = kBefore / now.k;
    for (int32_t s = 0; s < now.order; ++s) {
        GlidingStage& st = band.gliding[size_t(s)];
        setPoles(st, now.g, now.k);
        st.m0 = now.m0, st.m1 = now.m1, st.m2 = now.m2;
        if (glide.rescale) st.ic1 *= scale, st.ic2 *= scale;
        v = glidingStep(st, v);
        if (landing) {
            // Steady again: the editor's biquad, the states carried over.
            setSteady(steady[s], now);
            toSteady(st, steady[s], now.g, now.k);
        }
    }
    return v;
}

void BandChain::runBandGliding(Band& band, float* first, float* second, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const Pair v = stepBand(band, Pair{first[i], second[i]});
        first[i] = toSample(v[0]);
        second[i] = toSample(v[1]);
    }
}

void BandChain::runBandFading(Band& band, float* first, float* second, int32_t count) {
    Fade& fade = band.fade;
    const double step = band_design::pi / double(fadeLength_);
    for (int32_t i = 0; i < count; ++i) {
        const Pair in{first[i], second[i]};
        const Pair from = stepBand(band, in);
        Pair to = in;
        for (int32_t s = 0; s < fade.to.order; ++s) to = steadyStep(fade.stages[size_t(s)], to);
        const int32_t at = ++fade.at - fade.warm;
        Pair v = from;
        if (at > 0) {
            const double share = 0.5 - 0.5 * portmath::cos(step * double(at));
            v = from + share * (to - from);
        }
        first[i] = toSample(v[0]);
        second[i] = toSample(v[1]);
        if (at >= fadeLength_) {
            // The new filter runs alone from the next sample on.
            fade.on = false;
            band.glide = Glide{};
            band.now = fade.to;
            pack(&band, fade.stages.data());
            runBandGliding(band, first + i + 1, second + i + 1, count - i - 1);
            return;
        }
    }
}

void BandChain::run(float* first, float* second, int32_t count) {
    for (int32_t k = 0; k < bandCount; ++k) {
        Band& band = bands_[size_t(k)];
        if (band.pending && !band.fade.on) setBand(k, band.target, false);
    }
    if (!moving()) {
        if (used_ > 0) kernel_(stages_.data(), used_, first, second, count);
    } else {
        // Band by band over the block: the steady ones between the moving
        // ones in runs of the packed stages.
        for (int32_t k = 0; k < bandCount;) {
            Band& band = bands_[size_t(k)];
            if (band.fade.on) {
                runBandFading(band, first, second, count);
                ++k;
            } else if (band.glide.left > 0) {
                // Neighbouring gliding bands sample by sample together, so
                // that their chains of dependent operations overlap.
                int32_t end = k + 1;
                while (end < bandCount && !bands_[size_t(end)].fade.on && bands_[size_t(end)].glide.left > 0) ++end;
                for (int32_t i = 0; i < count; ++i) {
                    Pair v{first[i], second[i]};
                    for (int32_t j = k; j < end; ++j) v = stepBand(bands_[size_t(j)], v);
                    first[i] = toSample(v[0]);
                    second[i] = toSample(v[1]);
                }
                k = end;
            } else {
                int32_t end = k + 1;
                while (end < bandCount && !bands_[size_t(end)].fade.on && bands_[size_t(end)].glide.left == 0) ++end;
                const Band& last = bands_[size_t(end - 1)];
                const int32_t stages = last.first + last.now.order - band.first;
                if (stages > 0) kernel_(stages_.data() + band.first, stages, first, second, count);
                k = end;
            }
        }
    }
    flushStates();
}

void BandChain::flushStates() {
    for (int32_t s = 0; s < used_; ++s) settle(stages_[size_t(s)].w1, stages_[size_t(s)].w2);
    for (Band& band : bands_) {
        if (band.fade.on)
            for (Stage& st : band.fade.stages) settle(st.w1, st.w2);
        if (band.glide.left > 0)
            for (GlidingStage& st : band.gliding) settle(st.ic1, st.ic2);
    }
}

}  // namespace eqcore
