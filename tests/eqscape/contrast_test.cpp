// Every text of the editor readable in every theme: frames of a busy state
// (four callouts, two totals, the readout, the analyser on), with the
// settings panel closed and open (a theme button held), and in each text's
// area the contrast between its ink and the ground directly behind it, as
// WCAG defines it (relative luminance, (L1 + 0.05) / (L2 + 0.05)), at least
// 4.5:1. The ground is the area's most frequent colour, the ink the colour
// (of at least 4 pixels) that stands out from it most: a curve or trace
// under a label does not hide a text that fails.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "view_support.h"

namespace eqview {
namespace {

constexpr double required = 4.5;

double luminance(Pixel p) {
    const auto linear = [](int c) {
        const double s = c / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}
double contrast(Pixel a, Pixel b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An area holding one text, corners inclusive, in view pixels.
struct TextArea {
    std::string name;
    int x0, y0, x1, y1;
};

struct Measured {
    double ratio = 1.0;
    Pixel ink{}, ground{};
};

int key(Pixel p) { return (p.r << 16) | (p.g << 8) | p.b; }

Measured measure(const platform::Frame& f, const TextArea& a) {
    std::map<int, int> counts;
    std::map<int, Pixel> colours;
    for (int y = std::max(a.y0, 0); y <= std::min(a.y1, height - 1); ++y)
        for (int x = std::max(a.x0, 0); x <= std::min(a.x1, width - 1); ++x) {
            const Pixel p = f.at(x, y);
            ++counts[key(p)];
            colours[key(p)] = p;
        }
    Measured m;
    int most = 0;
    for (const auto& [k, n] : counts)
        if (n > most) most = n, m.ground = colours[k];
    m.ratio = 1.0;
    for (const auto& [k, n] : counts)
        if (n >= 4 && contrast(colours[k], m.ground) > m.ratio) m.ratio = contrast(colours[k], m.ground), m.ink = colours[k];
    return m;
}

// The areas of the texts around and over the plot at 900 x 400 (m = 450).
std::vector<TextArea> closedAreas(int dbRange) {
    std::vector<TextArea> areas;
    const int m = width / 2, T = height;
    const char* options[5] = {"option analyser", "option phase", "option stereo", "option node info", "option sampling"};
    const int optionX[5] = {m - 160, m - 95, m - 30, m + 35, m + 100};
    for (int i = 0; i < 5; ++i) areas.push_back({options[i], optionX[i] + 1, 14, optionX[i] + 59, 21});
    areas.push_back({"button RGB", width - 40, 14, width - 25, 21});
    areas.push_back({"button hold", width - 62, 14, width - 47, 21});
    for (int k = 0; k < 10; ++k) {
        areas.push_back({"zoom button " + std::to_string(k), 25 + 22 * k, T - 22, 40 + 22 * k, T - 15});
        areas.push_back({"range button " + std::to_string(k), width - 40 - 22 * k, T - 22, width - 25 - 22 * k, T - 15});
    }
    areas.push_back({"readout centre", m - 29, T - 22, m + 29, T - 15});
    areas.push_back({"readout left", m - 159, T - 22, m - 36, T - 15});
    areas.push_back({"readout right", m + 36, T - 22, m + 159, T - 15});
    areas.push_back({"version", 22, 14, 90, 20});
    const int step = dbRange <= 12 ? 1 : 3;
    for (int v = 0; v < dbRange; v += step)
        for (const int sign : {-1, 1}) {
            const int y = int(height / 2 - sign * v * (height / 2.0) / dbRange - 3);
            if (y < 1 || y > height - 8) continue;
            const std::string name = "dB " + std::to_string(sign * v);
            areas.push_back({name + " left", 0, y - 1, 16, y + 6});
            areas.push_back({name + " right", width - 22, y - 1, width - 4, y + 6});
        }
    for (const double f : {20.0, 30.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
        const int x = std::clamp(int(columnOf(f)), 9, width - 10);
        areas.push_back({"frequency " + std::to_string(int(f)) + " top", x - 9, 1, x + 9, 7});
        areas.push_back({"frequency " + std::to_string(int(f)) + " bottom", x - 9, height - 9, x + 9, height - 3});
    }
    return areas;
}

// A callout's texts: the box under the parameters and label, the strip under
// the routing word; node centre (x, row).
void addCallout(std::vector<TextArea>& areas, const std::string& name, int x, int row, bool above) {
    if (above) {
        areas.push_back({name + " callout box", x - 20, row - 56, x - 20 + 40, row - 24});
        areas.push_back({name + " callout strip", x - 20, row - 68, x + 20, row - 61});
    } else {
        areas.push_back({name + " callout box", x - 20, row + 24, x + 20, row + 56});
        areas.push_back({name + " callout strip", x - 20, row + 61, x + 20, row + 68});
    }
}

std::vector<TextArea> panelAreas() {
    const int m = width / 2, top = 105;
    std::vector<TextArea> areas = {
        {"panel title", m - 80, 59, m + 80, 66},
        {"panel close X", m + 147, 37, m + 154, 44},
        {"panel DISPLAY SETTINGS", m - 125, top - 23, m - 40, top - 16},
        {"panel HUE", m - 122, top - 9, m - 60, top - 3},
        {"panel SATURATION", m - 122, top + 36, m - 60, top + 42},
        {"panel LIGHTNESS", m - 122, top + 81, m - 60, top + 87},
        {"panel FILL ALPHA", m - 122, top + 126, m - 60, top + 132},
        {"panel MULTI", m - 122, top + 171, m - 93, top + 177},
        {"panel BLEND", m - 69, top + 171, m - 40, top + 177},
        {"panel credit 4", m - 100, 328, m + 100, 334},
        {"panel credit 5", m - 100, 337, m + 100, 358},
    };
    const char* names[9] = {"BRIGHT", "DARK", "LIGHT", "VIBRANT", "GREY", "PASTEL", "HOT", "COLD", "FLAT"};
    for (int n = 0; n < 9; ++n) {
        const int x = m - 16 + 52 * (n / 3), y = top + 179 + 11 * (n % 3);
        areas.push_back({std::string("panel theme ") + names[n], x + 1, y + 1, x + 32, y + 8});
    }
    return areas;
}

class Contrast : public EditorView {
protected:
    void SetUp() override {
        EditorView::SetUp();
        set(pins::nodeInfo, int32_t(1));
        set(pins::showPhase, int32_t(1));
        set(pins::readout, int32_t(1));
        set(pins::stereoMode, int32_t(1));
        set(pins::analyser, int32_t(3));
        placeBands(0);
        // A spectrum from about -6 dB in the bass falling to -40 dB in the treble.
        host::Bytes blob(2060, 0);
        const int32_t header[3] = {329544, 0, 512};
        std::memcpy(blob.data(), header, sizeof header);
        for (int k = 0; k < 2046; ++k) blob[size_t(12 + k)] = uint8_t(std::min(24 + k / 4 + (k * 37 % 11), 200));
        gui->deliver(pins::spectrum, blob);
        blob[4] = 1;
        for (int k = 0; k < 2046; ++k) blob[size_t(12 + k)] = uint8_t(std::min(30 + k / 3 + (k * 53 % 13), 220));
        gui->deliver(pins::spectrum, blob);
    }
    // Bands first .. first + 3 (round the ten) in four places, with the
    // routing words LEFT, RIGHT, STEREO and MUTED; the others muted at 25 Hz.
    void placeBands(int first) {
        first_ = first;
        for (int k = 0; k < eq::bandCount; ++k) setBand(k, BandValues{eq::Peak, 25.0f, 1.0f, 0.0f, 0});
        setBand(first % 10, {eq::Peak, 200, 1, 6, 1, eq::FirstChannel});
        setBand((first + 1) % 10, {eq::Peak, 2000, 1, -6, 1, eq::SecondChannel});
        setBand((first + 2) % 10, {eq::LowPass, 8000, 1, 0, 1, eq::BothChannels, 2});
        setBand((first + 3) % 10, {eq::Notch, 600, 1, 0, 0});
    }
    std::vector<TextArea> calloutAreas() const {
        std::vector<TextArea> areas;
        const auto name = [this](int i) { return "band " + std::to_string((first_ + i) % 10 + 1); };
        addCallout(areas, name(0), int(columnOf(200)), 100, true);
        addCallout(areas, name(1), int(columnOf(2000)), 300, false);
        addCallout(areas, name(2), int(columnOf(8000)), 100, true);
        addCallout(areas, name(3), int(columnOf(600)), 100, false);
        return areas;
    }
    int first_ = 0;
    // The texts below 4.5:1, one line each.
    static std::string failures(const platform::Frame& f, const std::vector<TextArea>& areas, double& lowest) {
        std::string out;
        for (const TextArea& a : areas) {
            const Measured m = measure(f, a);
            lowest = std::min(lowest, m.ratio);
            if (m.ratio >= required) continue;
            char line[200];
            std::snprintf(line, sizeof line, "  %s: %.2f:1 (ink %d,%d,%d on %d,%d,%d)\n", a.name.c_str(), m.ratio,
                          m.ink.r, m.ink.g, m.ink.b, m.ground.r, m.ground.g, m.ground.b);
            out += line;
        }
        return out;
    }
};

TEST_F(Contrast, EveryTextReadsAtLeast4point5To1InEveryThemePanelOpenAndClosed) {
    double lowestClosed = 100.0, lowestOpen = 100.0;
    for (int n = 0; n < 9; ++n) {
        const Theme& t = themes[n];
        SCOPED_TRACE(t.name);
        if (view) view->close(), view.reset();
        setTheme(t);
        frame("contrast_open_view");
        view->mouse(host::MouseAction::Move, 560, 180);  // the readout follows the pointer
        std::vector<TextArea> areas = closedAreas(12);
        for (const TextArea& a : calloutAreas()) areas.push_back(a);
        const platform::Frame closed = frame(std::string("contrast_") + t.name);
        const std::string closedFailures = failures(closed, areas, lowestClosed);
        EXPECT_TRUE(closedFailures.empty()) << "panel closed:\n" << closedFailures;

        view->mouse(host::MouseAction::Move, width - 32, 17);
        view->mouse(host::MouseAction::Down, width - 32, 17);
        view->mouse(host::MouseAction::Up, width - 32, 17);
        for (int i = 0; i < 30; ++i) view->advance(40);
        const int x = width / 2 - 15 + 52 * (n / 3), y = 105 + 180 + 11 * (n % 3);
        view->mouse(host::MouseAction::Move, x, y);
        view->mouse(host::MouseAction::Down, x, y);  // the theme's own button held
        setTheme(t);
        const platform::Frame open = frame(std::string("contrast_panel_") + t.name);
        view->mouse(host::MouseAction::Up, x, y);
        view->mouse(host::MouseAction::Move, width / 2 + 150, 40);  // its close box
        view->mouse(host::MouseAction::Down, width / 2 + 150, 40);
        view->mouse(host::MouseAction::Up, width / 2 + 150, 40);
        for (int i = 0; i < 30; ++i) view->advance(40);
        const std::string openFailures = failures(open, panelAreas(), lowestOpen);
        EXPECT_TRUE(openFailures.empty()) << "panel open:\n" << openFailures;
    }
    std::printf("lowest contrast: %.2f:1 with the panel closed, %.2f:1 open\n", lowestClosed, lowestOpen);
}

TEST_F(Contrast, EveryBandsCalloutReadsInEveryTheme) {
    double lowest = 100.0;
    for (const int first : {4, 8}) {  // bands 5 to 8, then 9, 10, 1 and 2 (SetUp placed 1 to 4)
        placeBands(first);
        for (const Theme& t : themes) {
            SCOPED_TRACE(std::string(t.name) + " from band " + std::to_string(first + 1));
            setTheme(t);
            const platform::Frame f = frame("contrast_callouts_" + std::to_string(first + 1) + "_" + t.name);
            const std::string found = failures(f, calloutAreas(), lowest);
            EXPECT_TRUE(found.empty()) << found;
        }
    }
    std::printf("lowest contrast of the callouts: %.2f:1\n", lowest);
}

}  // namespace
}  // namespace eqview
