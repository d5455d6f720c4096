// The display settings panel: drawn last in the frame while it is open. It
// dims the plot, grows from the centre line, and once fully open shows the
// about header, the credit lines and the settings (four sliders, the MULTI
// and BLEND switches, the nine themes and a strip of colour swatches). The
// colours are the scene program's; the panel only names its elements.
#include <cstdio>

#include "eqscape.h"
#include "panel_layout.h"

namespace {

// The six display settings of a theme, in the order they are written.
struct Theme {
    const char* name;
    float hue, saturation, lightness, fillAlpha;
    int32_t multi, blend;
};
// Theme n (1..9) at index n - 1: column (n - 1) / 3, row (n - 1) % 3.
constexpr Theme themes[9] = {
    {"BRIGHT", 0.0f, 1.0f, 0.0f, 0.2f, 0, 1},     {"DARK", 0.0f, 1.0f, -0.275f, 0.1f, 0, 0},
    {"LIGHT", 0.0f, 1.0f, 0.275f, 0.2f, 0, 0},    {"VIBRANT", 0.2f, 1.0f, 0.0f, 0.5f, 0, 1},
    {"GREY", 0.2f, 0.15f, 0.0f, 0.3f, 0, 0},      {"PASTEL", 0.25f, 0.7f, 0.3f, 0.6f, 0, 1},
    {"HOT", 0.0f, 1.0f, 0.0f, 0.5f, 1, 1},        {"COLD", 0.5f, 1.0f, 0.2f, 0.5f, 1, 1},
    {"FLAT", 0.5f, 0.6f, 0.1f, 1.0f, 0, 0},
};

// The credit lines: y below the lower origin, "NODE", text.
struct Credit {
    float y;
    int32_t node;
    const char* text;
};
constexpr Credit credits[5] = {
    // The first two lines fall on the theme buttons and the MULTI and BLEND
    // boxes, the third on the settings frame, where no text can be read:
    // they stay empty.
    {17, 0, "\n"},
    {33, 1, ""},
    {41, 2, ""},
    {49, 4, "A TEN BAND PARAMETRIC EQUALISER EDITOR"},
    {58, 6, "EDITOR VERSION 0.86\nPART OF THE MODULE SUITE\nDRAG A NODE TO MOVE ITS BAND, SHIFT-DRAG FOR ITS WIDTH"},
};

}  // namespace

void eqscape::applyTheme(int32_t preset) {
    const Theme& t = themes[preset - 1];
    hue_.setValue(t.hue);
    saturation_.setValue(t.saturation);
    lightness_.setValue(t.lightness);
    fillAlpha_.setValue(t.fillAlpha);
    multi_.setValue(t.multi);
    blend_.setValue(t.blend);
    panel_.lastPreset = preset;
}

void eqscape::drawSettingsPanel() {
    using namespace eq::scene;
    const float W = viewWidth(), H = viewHeight(), m = W / 2;
    if (panel_.openness >= 1.0f) panel_.openness = 1.0f;
    const float open = panel_.openness;
    uniformF(uniforms_.forceAlpha, open * 0.6f);
    setDrawType(PanelDimming);
    sketch_.box(0, 0, W, H);
    setDrawType(PanelBox);
    const float top = H / 2 - (H / 2 - 30) * open;
    sketch_.box(m - 160, top, m + 160, top + (H - 60) * open);
    if (open < 1.0f) return;

    smallFont_.alignCentre();
    const bool contents = panel_.page > 2;
    if (contents) drawPanelHeader();  // leaves the origin 40 pixels down
    translate(0.0f, H - 160);
    setNode(0);
    if (contents) {
        for (const Credit& c : credits) {
            setNode(c.node);
            sketch_.text(smallFont_, m, c.y, c.text);
        }
        translate(0.0f, -(H - 225));
        drawPanelSettings();
        translate(0.0f, H - 225);
    }
    translate(0.0f, -(H - 160) - (contents ? 40.0f : 0.0f));
    if (panel_.page < 20) panel_.page += panel_.direction;
}

void eqscape::drawPanelHeader() {
    using namespace eq::scene;
    const float m = viewWidth() / 2;
    translate(0.0f, eq::panel::headerTop);
    setDrawType(PanelBox);
    const eq::panel::Box close = eq::panel::closeBox;
    sketch_.box(m + close.x0, close.y0, m + close.x1, close.y1);
    colourText(panelFont_, m - 2, 35, brandFirstWord, 1.0f, 1.0f, 1.0f, 0.3f);
    setNode(brandPlate);
    sketch_.box(m, -3, m + 50, 17);
    colourText(panelItalicFont_, m + 2, 35, brandSecondWord, 0.0f, 0.0f, 0.0f, 0.5f);
    setDrawType(Shade);
    setNode(2);
    sketch_.text(smallFont_, m, 20, "MERIDIAN - TEN BAND STEREO EQ");
    sketch_.text(smallFont_, m + 150, -2, "X");
}

void eqscape::drawPanelSettings() {
    using namespace eq::scene;
    translate(viewWidth() / 2, 0.0f);  // x from the centre
    const auto outline = [this](float x0, float y0, float x1, float y1) {
        sketch_.shape(GL_LINE_STRIP, {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0});
    };
    using namespace eq::panel;
    const auto box = [this](const Box& b) { sketch_.box(b.x0, b.y0, b.x1, b.y1); };
    smallFont_.alignLeft();
    setDrawType(TotalMagnitude);
    for (int32_t s = 0; s < 4; ++s) box(sliderBox(s));
    box(multiFrame);
    box(blendFrame);

    setDrawType(Shade);
    constexpr const char* labels[4] = {"HUE", "SATURATION", "LIGHTNESS", "FILL ALPHA"};
    for (int32_t s = 0; s < 4; ++s) sketch_.text(smallFont_, sliderLeft, sliderRows[s] - 8, labels[s]);
    sketch_.text(smallFont_, -121, 172, "MULTI");
    sketch_.text(smallFont_, -68, 172, "BLEND");
    sketch_.text(smallFont_, -124, -22, "DISPLAY SETTINGS");
    outline(-126, -14, 126, 216);
    for (const Box& b : {multiFrame, multiBox, blendFrame, blendBox}) outline(b.x0, b.y0, b.x1, b.y1);

    const auto slider = [&](int32_t s) {
        switch (s) {
        case 0: sketch_.box(-121 + hue_.value() * 242, 0, -119 + hue_.value() * 242, 30); break;
        case 1: sketch_.box(-121, 45, -121 + saturation_.value() * 242, 75); break;
        case 2: sketch_.box(0, 90, lightness_.value() * 302.5f, 120); break;
        case 3: sketch_.box(-121, 135, -121 + fillAlpha_.value() * 242, 165); break;
        default: break;
        }
    };
    const auto themeButton = [&](int32_t n) { box(themeBox(n)); };
    setDrawType(ButtonOff);
    for (int32_t s = 0; s < 4; ++s) slider(s);
    if (multi_.value() != 1) box(multiBox);
    const int32_t blend = blend_.value();
    if (blend == 1 || blend == 3) sketch_.box(-63, 185, -53, 205);
    if (blend == 2 || blend == 3) sketch_.box(-53, 185, -43, 205);
    for (int32_t n = 1; n <= 9; ++n) themeButton(n);

    setDrawType(ButtonOn);
    slider(panel_.heldSlider);
    if (panel_.lastPreset >= 1 && panel_.lastPreset <= 9) themeButton(panel_.lastPreset);
    if (panel_.lastPreset == 10) box(multiBox);
    if (panel_.lastPreset == 11) box(blendBox);

    setDrawType(TotalMagnitude);
    for (int32_t s = 0; s < 4; ++s) outline(sliderLeft, sliderRows[s], sliderRight, sliderRows[s] + sliderHeight);

    smallFont_.alignCentre();
    for (int32_t n = 1; n <= 9; ++n)
        sketch_.text(smallFont_, themeBox(n).x0 + 16, themeBox(n).y0 + 2, themes[n - 1].name);

    setDrawType(Shade);
    translate(13.0f, 0.0f);
    sketch_.box(0, -25, 107, -5);
    for (int32_t k = 0; k < 10; ++k) {
        setNode(k);
        setDrawType(BandFill);
        sketch_.box(1 + 7.0f * k, -24, 3 + 7.0f * k, -6);
        setDrawType(BandOutline);
        sketch_.box(4 + 7.0f * k, -24, 6 + 7.0f * k, -6);
    }
    for (int32_t i = 0; i < 5; ++i) {
        setDrawType(TotalMagnitude + i);
        sketch_.box(71 + 7.0f * i, -24, 73 + 7.0f * i, -6);
    }
    translate(-13.0f - viewWidth() / 2, 0.0f);
}
