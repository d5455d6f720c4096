// The EQ editor's scene. Vertices come from the fixed-function vertex array
// and matrices; the colour of every element is worked out here, per vertex,
// and only interpolated across the element (the fragment program stays
// trivial, which keeps large fills cheap on a software rasteriser).
//
// Every element is named by DRAWTYPE and, for the band items, by NODE (0..9).
// The display settings turn the palette: HUE turns every colour round the
// wheel, SATURATION scales it, LIGHTNESS shifts it, MONOCHROME gives every
// band the same hue, BLEND bit 0 shades the band fills by their depth (bit 1,
// additive mixing, is the view's). FILLALPHA is the fills' opacity,
// FORCEALPHA the settings panel's dimming. The vertex's own y is in decibels
// for the band fills, so a fill fades towards the zero line; the background
// grows lighter towards the top of the view.
#version 110

uniform int NODE;
uniform int DRAWTYPE;
uniform float HUE;
uniform float SATURATION;
uniform float LIGHTNESS;
uniform float FORCEALPHA;
uniform float FILLALPHA;
uniform int MONOCHROME;
uniform int BLEND;

varying vec4 colour;

vec3 hsv(float h, float s, float v) {
    vec3 k = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    return v * mix(vec3(1.0), k, s);
}

float saturation() { return clamp(SATURATION, 0.0, 1.0); }

// A display colour: hue h turned by HUE, saturation s scaled by SATURATION,
// value v shifted by LIGHTNESS.
vec3 themed(vec3 h) { return hsv(fract(h.x + HUE), h.y * saturation(), clamp(h.z + LIGHTNESS * 0.6, 0.0, 1.0)); }

// Ten band hues round the wheel, none so light that a light text cannot sit
// on it (amber rather than yellow, azure rather than cyan), alternating in
// value so that neighbours stay apart; one hue, stepped in value and
// saturation, in MONOCHROME.
vec3 bandHsv(int node) {
    float k = float(node);
    if (MONOCHROME == 1) return vec3(0.02 + 0.012 * k, 0.9 - 0.045 * k, 0.55 + 0.045 * k);
    float h = 0.97;
    if (node == 1) h = 0.06;
    else if (node == 2) h = 0.115;
    else if (node == 3) h = 0.27;
    else if (node == 4) h = 0.40;
    else if (node == 5) h = 0.50;
    else if (node == 6) h = 0.575;
    else if (node == 7) h = 0.66;
    else if (node == 8) h = 0.76;
    else if (node == 9) h = 0.86;
    return vec3(h, 0.80, mod(k, 2.0) == 0.0 ? 0.95 : 0.86);
}

// Colours of a chosen relative luminance (WCAG: linear light weighted
// 0.2126, 0.7152, 0.0722): the hue kept, brightened towards white where
// the hue alone cannot reach it. Every text sits on a colour chosen so that
// it reads at 4.5:1 or more. "Shade" (code 12: the plot's ground, the border
// under the scales, the callout's box, the text of an option that is on, the
// readout, the panel's text) and "ink" (code 2: the total curve, the scales,
// the names on the buttons) are pure black and white: a dark plot with white
// ink for LIGHTNESS up to 0, a light plot with black ink above it. Where both
// must read on one colour (an option that is on or a held button; in a dark
// plot also a band's strip, under white ink, with the band's text on the
// black box) it lies at 0.179: 4.58:1 either way.
const float bothWays = 0.179;
const float underWhite = 0.12;  // white reads at 6.2:1
const float underBlack = 0.3;   // black reads at 7:1

vec3 toLinear(vec3 c) { return pow(max(c, 0.0), vec3(2.2)); }
vec3 toDisplay(vec3 c) { return pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)); }
float luminanceOf(vec3 linear) { return dot(linear, vec3(0.2126, 0.7152, 0.0722)); }

vec3 withLuminance(vec3 c, float target) {
    vec3 l = toLinear(c);
    l *= target / max(luminanceOf(l), 0.0001);
    float top = max(l.r, max(l.g, l.b));
    if (top > 1.0) l /= top;
    float reached = luminanceOf(l);
    if (reached < target) l = mix(l, vec3(1.0), (target - reached) / (1.0 - reached));
    return toDisplay(l);
}

// The colour of an element at a vertex. The branches only choose; every
// colour is made once, below them.
vec4 elementColour(float up, float level) {
    int t = DRAWTYPE;
    bool band = NODE >= 0 && NODE <= 9;
    bool darkPlot = LIGHTNESS <= 0.0;
    vec3 ink = darkPlot ? vec3(1.0) : vec3(0.0);
    vec3 shade = darkPlot ? vec3(0.0) : vec3(1.0);
    float bandLuminance = darkPlot ? bothWays : underWhite;
    // The readout's boxes under the shade.
    float boxLuminance = darkPlot ? underBlack : underWhite;
    // The two channels of a pair: left or mid (A), right or side (B).
    bool midSide = t == 5 || t == 6 || t == 15 || t == 16 || t == 24 || t == 25 || t == 26 || t == 1005 ||
                   t == 1006 || t == 3005 || t == 3006;
    vec3 A = themed(midSide ? vec3(0.40, 0.65, 1.0) : vec3(0.54, 0.70, 1.0));
    vec3 B = themed(midSide ? vec3(0.80, 0.50, 1.0) : vec3(0.06, 0.70, 1.0));
    // Curves A and B stand out from the plot: bright on a dark one, deep on a light one.
    float pairLuminance = darkPlot ? 0.32 : 0.12;
    vec3 bandColour = band ? withLuminance(themed(bandHsv(NODE)), bandLuminance) : ink;
    // The plot's hue (in MONOCHROME that of its bands): the ground's light,
    // the buttons and the panel are tinted with it.
    float groundHue = fract(MONOCHROME == 1 ? HUE + 0.02 : 0.60 + HUE);
    float tint = 0.35 * saturation();
    // Off buttons: a dark tile on a dark plot, a light one on a light plot;
    // DARK darker still.
    vec3 tile = darkPlot ? hsv(groundHue, tint, 0.2 + LIGHTNESS * 0.3) : hsv(groundHue, tint * 0.5, 0.86);
    // A colour of the element's own, for the elements that have one.
    vec3 own = vec3(0.12, 0.80, 0.95);                               // "on" buttons
    if (t == 11) own = MONOCHROME == 1 ? vec3(0.1, 0.25, 0.8) : vec3(0.72, 0.3, 0.8);
    else if (t == 31) own = vec3(0.15, 0.85, 1.0);
    else if (t == 2002) own = vec3(0.80, 0.55, 0.95);
    else if (t == 1001 || t == 1009) own = vec3(0.58, 0.45, 0.85);
    else if (t == 1002 || t == 1010) own = vec3(0.33, 0.5, 0.9);
    else if (t == 1007) own = vec3(0.55, 0.55, 0.9);
    else if (t == 1008) own = vec3(0.08, 0.7, 1.0);
    vec3 ownColour = themed(own);
    bool even = mod(float(t), 2.0) == 0.0;

    vec4 c = vec4(1.0, 0.0, 1.0, 1.0);
    if (t == 0) {
        // Band fill (deeper where the band cuts or boosts more when BLEND
        // bit 0 is set) and a node's halo; never so deep that a curve under
        // it is lost.
        float depth = clamp(abs(level) / 12.0, 0.0, 1.0);
        float a = 0.04 + clamp(FILLALPHA, 0.0, 1.0) * 0.22;
        if (BLEND == 1 || BLEND == 3) a *= 0.3 + 0.7 * depth;
        if (BLEND >= 2) a *= 0.7;
        c = vec4(bandColour, a);
    } else if (t == 1) {
        c = vec4(bandColour, 1.0);
    } else if (t == 2 || t == 3002) {
        c = vec4(ink, 1.0);
    } else if ((t >= 3 && t <= 6) || (t >= 3003 && t <= 3006)) {
        c = t >= 3003 ? vec4(withLuminance(even ? B : A, boxLuminance), 1.0)
                      : vec4(withLuminance(even ? B : A, pairLuminance), 0.95);
    } else if (t == 10) {
        c = vec4(mix(bandColour, vec3(1.0), 0.25), 1.0);
    } else if (t == 11) {
        c = vec4(ownColour, 0.38);
    } else if (t >= 13 && t <= 16) {
        c = vec4(mix(withLuminance(even ? B : A, pairLuminance), ink, 0.35), 0.3);
    } else if (t == 12) {
        c = vec4(shade, 1.0);
    } else if (t == 20 || t == 23 || t == 26) {
        c = vec4(mix(bandColour, vec3(1.0), 0.55), 1.0);
    } else if (t == 21 || t == 22 || t == 24 || t == 25) {
        c = vec4(withLuminance(t == 21 || t == 24 ? A : B, 0.32), 1.0);
    } else if (t == 30) {
        c = vec4(ink, darkPlot ? 0.09 : 0.12);
    } else if (t == 31) {
        c = vec4(ownColour, 0.9);
    } else if (t == 50) {
        // The plot's light, from the top of the view: a deep blue-grey glow
        // on a dark plot (fainter in DARK), a soft tint on a light one.
        vec3 glow = darkPlot ? hsv(groundHue, 0.55 * saturation(), max(0.65 + LIGHTNESS * 2.0, 0.0))
                             : hsv(groundHue, 0.6 * saturation(), 0.8 - LIGHTNESS * 0.3);
        c = vec4(glow, (darkPlot ? 0.18 : 0.10) + (darkPlot ? 0.28 : 0.30) * up);
    } else if (t >= 1001 && t <= 1010) {
        // Analyser traces: the first of a pair in a cool tone, the second
        // (drawn additively) in a warm one; per channel in the stereo modes.
        vec3 trace = (t >= 1003 && t <= 1006) ? mix(even ? B : A, ink, 0.4) * 0.8 : ownColour * 0.9;
        if (!darkPlot) trace = withLuminance(trace, 0.2);
        c = vec4(trace, t == 1009 ? 0.25 : 0.45);
    } else if (t == 2000) {
        c = vec4(tile, 1.0);
    } else if (t == 2001 || t == 2002) {
        c = vec4(withLuminance(ownColour, bothWays), 1.0);
    } else if (t == 3000 || t == 3001) {
        float a = clamp(LIGHTNESS, 0.0, 1.0);
        c = t == 3000 ? vec4(vec3(1.0), a * 0.6) : vec4(1.0, 0.1, 0.08, a * 0.8);
    } else if (t == 4002) {
        // The panel is the plot turned over, so that the shade reads on it:
        // light over a dark plot, dark over a light one. The plate behind the
        // brand's second word (black) is light in every theme.
        vec3 panel = darkPlot ? hsv(groundHue, tint * 0.4, 0.88) : hsv(groundHue, tint, 0.17);
        c = vec4(NODE == 98 ? vec3(0.93) : panel, 1.0);
    } else if (t == 4003) {
        c = vec4(0.0, 0.0, 0.0, clamp(FORCEALPHA, 0.0, 1.0));
    }
    return c;
}

void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    colour = elementColour(gl_Position.y / gl_Position.w * 0.5 + 0.5, gl_Vertex.y);
}
