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

// The credit lines (rows in panel_layout.h): "NODE", text.
struct Credit {
    int32_t node;
    const char* text;
};
constexpr Credit credits[eq::panel::creditCount] = {
    // The first two lines fall on the theme buttons and the MULTI and BLEND
    // boxes, the third on the settings frame, where no text can be read:
    // they stay empty.
    {0, "\n"},
    {1, ""},
    {2, ""},
    {4, "A TEN BAND PARAMETRIC EQUALISER EDITOR"},
    {6, "EDITOR VERSION 0.86\nPART OF THE MODULE SUITE\nDRAG A NODE TO MOVE ITS BAND, SHIFT-DRAG FOR ITS WIDTH"},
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
    using namespace eq::panel;
    const float top = H / 2 - (H / 2 - edgeMargin) * open;
    sketch_.box(m - halfWidth, top, m + halfWidth, top + (H - 2 * edgeMargin) * open);
    if (open < 1.0f) return;

    smallFont_.alignCentre();
    const bool contents = panel_.page > 2;
    if (contents) drawPanelHeader();  // leaves the origin at the header's
    translate(0.0f, H - creditsAboveBottom);
    setNode(0);
    if (contents) {
        for (int32_t i = 0; i < creditCount; ++i) {
            setNode(credits[i].node);
            sketch_.text(smallFont_, m, creditRows[i], credits[i].text);
        }
        // From the credits' origin to the settings'.
        constexpr float creditsToSettings = settingsTop - headerTop + creditsAboveBottom;
        translate(0.0f, -(H - creditsToSettings));
        drawPanelSettings();
        translate(0.0f, H - creditsToSettings);
    }
    translate(0.0f, -(H - creditsAboveBottom) - (contents ? headerTop : 0.0f));
    if (panel_.page < 20) panel_.page += panel_.direction;
}

void eqscape::drawPanelHeader() {
    using namespace eq::scene;
    const float m = viewWidth() / 2;
    using namespace eq::panel;
    translate(0.0f, headerTop);
    setDrawType(PanelBox);
    sketch_.box(m + closeBox.x0, closeBox.y0, m + closeBox.x1, closeBox.y1);
    colourText(panelFont_, m - brandInset, brandBaseline, brandFirstWord, 1.0f, 1.0f, 1.0f, 0.3f);
    setNode(eq::scene::brandPlate);
    sketch_.box(m + eq::panel::brandPlate.x0, eq::panel::brandPlate.y0, m + eq::panel::brandPlate.x1,
                eq::panel::brandPlate.y1);
    colourText(panelItalicFont_, m + brandInset, brandBaseline, brandSecondWord, 0.0f, 0.0f, 0.0f, 0.5f);
    setDrawType(Shade);
    setNode(2);
    sketch_.text(smallFont_, m, captionY, "MERIDIAN - TEN BAND STEREO EQ");
    sketch_.text(smallFont_, m + closeCrossX, closeCrossY, "X");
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
    for (int32_t s = 0; s < 4; ++s) sketch_.text(smallFont_, sliderLeft, sliderRows[s] - sliderCaptionRaise, labels[s]);
    sketch_.text(smallFont_, multiCaptionX, switchCaptionY, "MULTI");
    sketch_.text(smallFont_, blendCaptionX, switchCaptionY, "BLEND");
    sketch_.text(smallFont_, titleX, titleY, "DISPLAY SETTINGS");
    outline(settingsFrame.x0, settingsFrame.y0, settingsFrame.x1, settingsFrame.y1);
    for (const Box& b : {multiFrame, multiBox, blendFrame, blendBox}) outline(b.x0, b.y0, b.x1, b.y1);

    const auto slider = [&](int32_t s) {
        if (s < 0 || s > 3) return;
        const Box b = sliderBox(s);
        switch (s) {
        case 0: sketch_.box(b.x0 + hue_.value() * sliderSpan, b.y0, (b.x0 + hueMarkWidth) + hue_.value() * sliderSpan, b.y1); break;
        case 1: sketch_.box(b.x0, b.y0, b.x0 + saturation_.value() * sliderSpan, b.y1); break;
        case 2: sketch_.box(0, b.y0, lightness_.value() * lightnessSpan, b.y1); break;
        default: sketch_.box(b.x0, b.y0, b.x0 + fillAlpha_.value() * sliderSpan, b.y1); break;
        }
    };
    const auto themeButton = [&](int32_t n) { box(themeBox(n)); };
    setDrawType(ButtonOff);
    for (int32_t s = 0; s < 4; ++s) slider(s);
    if (multi_.value() != 1) box(multiBox);
    const int32_t blend = blend_.value();
    if (blend == 1 || blend == 3) sketch_.box(blendBox.x0, blendBox.y0, blendBox.x0 + blendHalf, blendBox.y1);
    if (blend == 2 || blend == 3) sketch_.box(blendBox.x0 + blendHalf, blendBox.y0, blendBox.x1, blendBox.y1);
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
        sketch_.text(smallFont_, themeBox(n).x0 + themeLabelX, themeBox(n).y0 + themeLabelY, themes[n - 1].name);

    setDrawType(Shade);
    translate(swatchesX, 0.0f);
    sketch_.box(swatchPlate.x0, swatchPlate.y0, swatchPlate.x1, swatchPlate.y1);
    const auto swatch = [&](float x, int32_t i) {
        const float left = x + swatchPitch * float(i);
        sketch_.box(left, swatchTop, (x + swatchWidth) + swatchPitch * float(i), swatchBottom);
    };
    for (int32_t k = 0; k < 10; ++k) {
        setNode(k);
        setDrawType(BandFill);
        swatch(bandFillSwatchX, k);
        setDrawType(BandOutline);
        swatch(bandOutlineSwatchX, k);
    }
    for (int32_t i = 0; i < 5; ++i) {
        setDrawType(TotalMagnitude + i);
        swatch(totalSwatchX, i);
    }
    translate(-swatchesX - viewWidth() / 2, 0.0f);
}
