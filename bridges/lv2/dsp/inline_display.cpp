#include "inline_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "formats/band_design.h"

namespace lv2bridge {

namespace {

namespace design = band_design;

constexpr double lowest = 20.0, highest = 20000.0;  // Hz, the axis's ends

// The x of `frequency` across `width` pixels, logarithmic.
double xOf(double frequency, double width) { return std::log(frequency / lowest) / std::log(highest / lowest) * width; }
double frequencyAt(double x, double width) { return lowest * std::pow(highest / lowest, x / width); }

}  // namespace

// The picture: premultiplied ARGB words, as Cairo's ARGB32 (what hosts
// expect), drawn here column by column: the response is a function of x, so
// each column's share of the curve and of the fill below it is a span of
// rows whose coverage is exact, which is all the anti-aliasing a curve
// needs. (Cairo would draw the same, but it brings X11 and its libraries
// into the DSP side's binary, loaded and unloaded with every instance.)
struct ResponseDisplay::Surface {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;

    void fill(uint32_t argb) { std::fill(pixels.begin(), pixels.end(), argb); }
    // Lays `colour` (straight RGB, 0..1) at `alpha` over the pixel (x, y).
    void blend(int x, int y, double r, double g, double b, double alpha) {
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0.0) return;
        alpha = std::min(alpha, 1.0);
        uint32_t& p = pixels[size_t(y) * size_t(width) + size_t(x)];
        const auto channel = [&](int shift, double c) {
            const double below = double((p >> shift) & 255u) / 255.0;
            return uint32_t(std::lround((c * alpha + below * (1.0 - alpha)) * 255.0)) << shift;
        };
        p = 0xff000000u | channel(16, r) | channel(8, g) | channel(0, b);
    }
    // The share of row y (pixels y..y+1) that lies within top..bottom.
    static double coverage(int y, double top, double bottom) {
        return std::max(0.0, std::min(double(y + 1), bottom) - std::max(double(y), top));
    }
};

ResponseDisplay::ResponseDisplay(const host::KindDescription& pins, float sampleRate)
    : sampleRate_(sampleRate), surface_(std::make_unique<Surface>()) {
    std::vector<float> defaults;
    const auto watch = [&](const std::string& name) {
        const host::PinDescription* pin = pins.findPin(name);
        if (pin == nullptr || pin->direction == host::PinDirection::Out) return -1;
        pinOf_.push_back(pin->index);
        integer_.push_back(pin->type != host::PinType::Float);
        defaults.push_back(float(pin->defaultValue.value_or(0.0)));
        return int(pinOf_.size() - 1);
    };
    static constexpr const char* fields[FieldCount] = {"Frequency", "Bandwidth", "Gain", "Type", "Routing", "Order", "Active"};
    for (int k = 0; k < bandCount; ++k)
        for (int f = 0; f < FieldCount; ++f) bandSlots_[size_t(k)][size_t(f)] = watch("band" + std::to_string(k + 1) + fields[f]);
    stereoModeSlot_ = watch("stereoMode");
    samplingSlot_ = watch("sampling");
    outputGainSlot_ = watch("outputGain");
    values_ = std::make_unique<std::atomic<float>[]>(pinOf_.size());
    for (size_t i = 0; i < pinOf_.size(); ++i) values_[i].store(defaults[i], std::memory_order_relaxed);
}

ResponseDisplay::~ResponseDisplay() = default;

void ResponseDisplay::note(int32_t pin, std::span<const uint8_t> bytes) {
    for (size_t slot = 0; slot < pinOf_.size(); ++slot) {
        if (pinOf_[slot] != pin) continue;
        float value;
        if (bytes.size() == 4 && integer_[slot] != 0) {
            int32_t whole;
            std::memcpy(&whole, bytes.data(), 4);
            value = float(whole);
        } else if (bytes.size() == 4) {
            std::memcpy(&value, bytes.data(), 4);
        } else if (bytes.size() == 1) {
            value = bytes[0] != 0 ? 1.0f : 0.0f;
        } else {
            return;
        }
        if (values_[slot].exchange(value, std::memory_order_relaxed) != value) changed_.store(true, std::memory_order_release);
    }
}

float ResponseDisplay::value(int slot, float fallback) const {
    if (slot < 0) return fallback;
    const float v = values_[size_t(slot)].load(std::memory_order_relaxed);
    return std::isfinite(v) ? v : fallback;
}

double ResponseDisplay::responseDb(double frequency) const {
    const bool quadruple = value(samplingSlot_, 0.0f) == 1.0f;
    const double rate = double(sampleRate_) * (quadruple ? 4.0 : 1.0);
    const bool bothChannels = value(stereoModeSlot_, 0.0f) == 0.0f;  // TRUE STEREO: every band on the channel
    const double w = 2.0 * design::pi * frequency / rate;
    double db = std::clamp(double(value(outputGainSlot_, 0.0f)), -24.0, 24.0);
    for (const auto& slots : bandSlots_) {
        if (value(slots[Active], 0.0f) != 1.0f) continue;
        const auto routing = int32_t(value(slots[Routing], 3.0f));
        if (!bothChannels && routing != 1 && routing != 3) continue;
        const auto type = design::FilterType(std::clamp(int32_t(value(slots[Type], 4.0f)), 0, design::filterTypeCount - 1));
        const auto& limits = design::typeLimits[size_t(type)];
        const double f = std::clamp(double(value(slots[Frequency], 1000.0f)), design::frequencyMin, design::frequencyMax);
        const double bw = std::clamp(double(value(slots[Bandwidth], 1.0f)), limits.bandwidthMin, limits.bandwidthMax);
        const double gain = std::clamp(double(value(slots[Gain], 0.0f)), design::gainMin, design::gainMax);
        const int32_t order = std::clamp(int32_t(value(slots[Order], 1.0f)), design::orderMin, design::orderMax);
        const design::Biquad stage = design::normalised(design::rawBiquad(type, design::termsFor(type, rate, f, bw, gain)));
        const double m2 = design::magnitudeSquared(stage, w);
        db += order * 10.0 * std::log10(std::max(m2, 1e-30));
    }
    return db;
}

inline_display::ImageSurface* ResponseDisplay::render(uint32_t width, uint32_t maxHeight) {
    if (width < 8 || maxHeight < 8 || width > 4096 || maxHeight > 4096) return nullptr;
    const int w = int(width), h = int(std::min<uint32_t>(maxHeight, std::max<uint32_t>(width / 3, 16)));
    Surface& s = *surface_;
    s.width = w, s.height = h;
    s.pixels.assign(size_t(w) * size_t(h), 0);
    const double middle = h / 2.0, perDb = (h / 2.0 - 1.0) / rangeDb;
    // The plot: dark, a line at each decade and at +-12 dB, 0 dB brighter.
    s.fill(0xff171a1fu);
    for (const double decade : {100.0, 1000.0, 10000.0})
        for (int y = 0; y < h; ++y) s.blend(int(xOf(decade, w)), y, 1.0, 1.0, 1.0, 0.10);
    for (const double db : {-12.0, 12.0})
        for (int x = 0; x < w; ++x) s.blend(x, int(middle - db * perDb), 1.0, 1.0, 1.0, 0.10);
    for (int x = 0; x < w; ++x) s.blend(x, int(middle), 1.0, 1.0, 1.0, 0.25);
    // The response at each column's edges: a line over a soft fill to 0 dB.
    std::vector<double> rows(size_t(w) + 1);
    for (int x = 0; x <= w; ++x)
        rows[size_t(x)] = middle - std::clamp(responseDb(frequencyAt(x, w)), -rangeDb - 2.0, rangeDb + 2.0) * perDb;
    constexpr double halfLine = 0.75;
    for (int x = 0; x < w; ++x) {
        const double a = rows[size_t(x)], b = rows[size_t(x) + 1];
        const double centre = (a + b) / 2.0;
        for (int y = 0; y < h; ++y)
            s.blend(x, y, 0.95, 0.62, 0.20, 0.22 * Surface::coverage(y, std::min(centre, middle), std::max(centre, middle)));
        const double top = std::min(a, b) - halfLine, bottom = std::max(a, b) + halfLine;
        for (int y = int(std::floor(top)); y <= int(std::ceil(bottom)); ++y)
            s.blend(x, y, 0.98, 0.70, 0.28, Surface::coverage(y, top, bottom));
    }
    handed_ = {reinterpret_cast<unsigned char*>(s.pixels.data()), w, h, w * 4};
    return &handed_;
}

}  // namespace lv2bridge
