#include "inline_display.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "formats/band_design.h"

namespace lv2bridge {

namespace {

namespace design = band_design;

constexpr double lowest = 20.0, highest = 20000.0;  // Hz, the axis's ends

// The x of `frequency` across `width` pixels, logarithmic.
double xOf(double frequency, double width) { return std::log(frequency / lowest) / std::log(highest / lowest) * width; }
double frequencyAt(double x, double width) { return lowest * std::pow(highest / lowest, x / width); }

}  // namespace

struct ResponseDisplay::Surface {
    cairo_surface_t* surface = nullptr;
    int width = 0, height = 0;
    ~Surface() {
        if (surface != nullptr) cairo_surface_destroy(surface);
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
    if (surface_->surface == nullptr || surface_->width != w || surface_->height != h) {
        surface_ = std::make_unique<Surface>();
        surface_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        surface_->width = w, surface_->height = h;
        if (cairo_surface_status(surface_->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    }
    cairo_t* cr = cairo_create(surface_->surface);
    const double middle = h / 2.0, perDb = (h / 2.0 - 1.0) / rangeDb;
    // The plot: dark, a line at each decade and at +-12 dB, 0 dB brighter.
    cairo_set_source_rgb(cr, 0.09, 0.10, 0.12);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.10);
    for (const double decade : {100.0, 1000.0, 10000.0}) {
        const double x = std::floor(xOf(decade, w)) + 0.5;
        cairo_move_to(cr, x, 0.0), cairo_line_to(cr, x, h);
    }
    for (const double db : {-12.0, 12.0}) {
        const double y = std::floor(middle - db * perDb) + 0.5;
        cairo_move_to(cr, 0.0, y), cairo_line_to(cr, w, y);
    }
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.25);
    cairo_move_to(cr, 0.0, std::floor(middle) + 0.5), cairo_line_to(cr, w, std::floor(middle) + 0.5);
    cairo_stroke(cr);
    // The response: a line over a soft fill down (or up) to 0 dB.
    cairo_move_to(cr, 0.0, middle);
    for (int x = 0; x <= w; ++x) {
        const double db = std::clamp(responseDb(frequencyAt(x, w)), -rangeDb - 2.0, rangeDb + 2.0);
        cairo_line_to(cr, x, middle - db * perDb);
    }
    cairo_line_to(cr, w, middle);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.95, 0.62, 0.20, 0.22);
    cairo_fill(cr);
    for (int x = 0; x <= w; ++x) {
        const double db = std::clamp(responseDb(frequencyAt(x, w)), -rangeDb - 2.0, rangeDb + 2.0);
        if (x == 0)
            cairo_move_to(cr, x, middle - db * perDb);
        else
            cairo_line_to(cr, x, middle - db * perDb);
    }
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgb(cr, 0.98, 0.70, 0.28);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_->surface);
    handed_ = {cairo_image_surface_get_data(surface_->surface), w, h, cairo_image_surface_get_stride(surface_->surface)};
    return &handed_;
}

}  // namespace lv2bridge
