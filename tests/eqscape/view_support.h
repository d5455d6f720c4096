// The editor's view in tests: an editor made through the host, its view open
// at 900 x 400, states set through its pins, frames read back and kept as a
// gallery under the test artifacts (every frame, not only failing ones).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "eqscape.h"
#include "host/gui_instance.h"
#include "host/png.h"
#include "host/view.h"
#include "platform/control.h"
#include "plugins.h"

namespace eqview {

namespace pins = eq::pins;
using Pixel = platform::Frame::Pixel;

constexpr int width = 900, height = 400;

struct BandValues {
    int32_t type = eq::Peak;
    float frequency = 1000.0f, bandwidth = 1.0f, gain = 0.0f;
    int32_t active = 1, routing = eq::BothChannels, order = 1;
};

// The six display settings of a colour theme.
struct Theme {
    const char* name;
    float hue, saturation, lightness, fillAlpha;
    int32_t multi, blend;
};
inline constexpr Theme themes[9] = {
    {"bright", 0.0f, 1.0f, 0.0f, 0.2f, 0, 1},     {"dark", 0.0f, 1.0f, -0.275f, 0.1f, 0, 0},
    {"light", 0.0f, 1.0f, 0.275f, 0.2f, 0, 0},    {"vibrant", 0.2f, 1.0f, 0.0f, 0.5f, 0, 1},
    {"grey", 0.2f, 0.15f, 0.0f, 0.3f, 0, 0},      {"pastel", 0.25f, 0.7f, 0.3f, 0.6f, 0, 1},
    {"hot", 0.0f, 1.0f, 0.0f, 0.5f, 1, 1},        {"cold", 0.5f, 1.0f, 0.2f, 0.5f, 1, 1},
    {"flat", 0.5f, 0.6f, 0.1f, 1.0f, 0, 0},
};

// The x of a frequency on the plot at zoom 1, in view pixels.
inline double columnOf(double hertz) { return (std::log2(hertz / 10000.0) + 9.0) * 0.1 * width; }

inline int brightness(Pixel p) { return std::max({int(p.r), int(p.g), int(p.b)}); }
inline int chroma(Pixel p) { return brightness(p) - std::min({int(p.r), int(p.g), int(p.b)}); }
inline int distance(Pixel a, Pixel b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A node's centre dot: alike within 3 pixels of (x, y), brighter than the
// plot, and unlike the ring around it.
inline ::testing::AssertionResult dotAt(const platform::Frame& f, double x, double y) {
    const int cx = int(std::floor(x)), cy = std::max(0, int(std::floor(y)));
    const Pixel c = f.at(cx, cy);
    if (brightness(c) < 150) return ::testing::AssertionFailure() << "no bright dot at (" << cx << ", " << cy << ")";
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            if (dx * dx + dy * dy > 9 || cy + dy < 0 || cy + dy >= height) continue;
            if (distance(f.at(cx + dx, cy + dy), c) > 12)
                return ::testing::AssertionFailure() << "the dot at (" << cx << ", " << cy << ") is not whole at ("
                                                     << cx + dx << ", " << cy + dy << ")";
        }
    int ringLike = 0;
    for (const auto& [dx, dy] : {std::pair{6, 0}, {-6, 0}, {0, 6}, {0, -6}})
        if (cy + dy >= 0 && distance(f.at(cx + dx, cy + dy), c) > 20) ++ringLike;
    if (ringLike < 2) return ::testing::AssertionFailure() << "no ring around (" << cx << ", " << cy << ")";
    return ::testing::AssertionSuccess();
}

// A faint line through row y (or column x) stands out from the rows (or
// columns) `gap` away on both sides.
inline bool rowLine(const platform::Frame& f, int x, double y, int gap) {
    const int r = int(std::floor(y));
    int line = 0;
    for (int d = -1; d <= 1; ++d) line = std::max(line, brightness(f.at(x, r + d)));
    return line >= brightness(f.at(x, r - gap)) + 3 && line >= brightness(f.at(x, r + gap)) + 3;
}
inline bool columnLine(const platform::Frame& f, double x, int y, int gap) {
    const int c = int(std::floor(x));
    int line = 0;
    for (int d = -1; d <= 1; ++d) line = std::max(line, brightness(f.at(c + d, y)));
    return line >= brightness(f.at(c - gap, y)) + 3 && line >= brightness(f.at(c + gap, y)) + 3;
}

class EditorView : public ::testing::Test {
protected:
    void SetUp() override {
        platform::clearMessageBoxes();
        gui = host::GuiInstance::create(testing_support::openDeliverable("eqscape"), "MY_eqscape");
        set(pins::sampleRate, 48000.0f);
        set(pins::dbRange, 12.0f);
        set(pins::zoom, 1.0f);
        setTheme(themes[0]);
        // Ten flat bands: every curve lies on the centre line.
        for (int k = 0; k < eq::bandCount; ++k) setBand(k, BandValues{eq::Peak, 1000.0f, 1.0f, 0.0f, 0});
    }
    void TearDown() override {
        view.reset();
        EXPECT_TRUE(platform::messageBoxes().empty()) << "a message box was shown";
    }

    void set(int32_t pin, float value) { gui->deliver(pin, value); }
    void set(int32_t pin, int32_t value) { gui->deliver(pin, value); }
    void setBand(int k, const BandValues& v) {
        set(pins::band(k, pins::type), v.type);
        set(pins::band(k, pins::order), v.order);
        set(pins::band(k, pins::routing), v.routing);
        set(pins::band(k, pins::active), v.active);
        set(pins::band(k, pins::frequency), v.frequency);
        set(pins::band(k, pins::bandwidth), v.bandwidth);
        set(pins::band(k, pins::gain), v.gain);
    }
    void setTheme(const Theme& t) {
        set(pins::hue, t.hue);
        set(pins::saturation, t.saturation);
        set(pins::lightness, t.lightness);
        set(pins::fillAlpha, t.fillAlpha);
        set(pins::multi, t.multi);
        set(pins::blend, t.blend);
    }

    // Paints the view (opened at the first call) and keeps the frame as
    // eqscape/<name>.png.
    platform::Frame frame(const std::string& name) {
        if (!view) view = std::make_unique<host::View>(*gui, width, height);
        view->paint();
        const auto made = view->frame();
        if (!made) {
            ADD_FAILURE() << "the view drew no frame";
            return {};
        }
        host::savePng(*made, std::filesystem::path(SUITE_ARTIFACT_DIR) / "eqscape" / (name + ".png"));
        return *made;
    }

    std::unique_ptr<host::GuiInstance> gui;
    std::unique_ptr<host::View> view;
};

}  // namespace eqview
