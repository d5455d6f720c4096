// The EQ editor's scene colours. Every element is named by DRAWTYPE and, for
// the band items, by NODE (0..9); the display settings turn the palette:
// HUE turns every colour round the wheel, SATURATION scales it, LIGHTNESS
// shifts it, MONOCHROME gives every band the same hue, BLEND bit 0 shades
// the band fills by their depth (bit 1, additive mixing, is the view's).
// FILLALPHA is the fills' opacity, FORCEALPHA the settings panel's dimming.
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

varying vec2 screen;
varying float level;
varying vec4 tint;

vec3 hsv(float h, float s, float v) {
    vec3 k = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    return v * mix(vec3(1.0), k, s);
}

float saturation() { return clamp(SATURATION, 0.0, 1.0); }

// A display colour: hue h turned by HUE, saturation s scaled by SATURATION,
// value v shifted by LIGHTNESS.
vec3 themed(float h, float s, float v) {
    return hsv(fract(h + HUE), s * saturation(), clamp(v + LIGHTNESS * 0.6, 0.0, 1.0));
}

// Ten band hues spread round the wheel, alternating in value so that
// neighbours stay apart also in a pale theme; one hue, stepped in value and
// saturation, in MONOCHROME.
vec3 bandColour(int node) {
    float k = float(node);
    if (MONOCHROME == 1) return themed(0.02 + 0.012 * k, 0.9 - 0.045 * k, 0.55 + 0.045 * k);
    float h = fract(0.97 + k * 0.1 + (mod(k, 2.0) == 0.0 ? 0.0 : 0.015));
    return themed(h, 0.78, mod(k, 2.0) == 0.0 ? 1.0 : 0.9);
}

// Colours of the two channels of a pair: left or mid (A), right or side (B).
vec3 channelA(bool midSide) { return midSide ? themed(0.40, 0.65, 1.0) : themed(0.54, 0.70, 1.0); }
vec3 channelB(bool midSide) { return midSide ? themed(0.80, 0.50, 1.0) : themed(0.06, 0.70, 1.0); }

// The plot's ground: deep blue-grey, brighter in light themes.
vec3 ground() { return hsv(fract(0.60 + HUE), 0.35 * saturation(), clamp(0.085 + LIGHTNESS * 0.35, 0.0, 1.0)); }
vec3 ink() { return ground() * 0.55; }
vec3 paper() { return vec3(clamp(0.93 - max(LIGHTNESS, 0.0) * 0.2, 0.0, 1.0)); }
vec3 accent() { return themed(0.12, 0.80, 0.95); }

void main() {
    int t = DRAWTYPE;
    vec4 c = vec4(1.0, 0.0, 1.0, 1.0);
    bool band = NODE >= 0 && NODE <= 9;
    if (t == 0) {
        // Band fill (deeper where the band cuts or boosts more when BLEND
        // bit 0 is set) and a node's halo.
        float depth = clamp(abs(level) / 12.0, 0.0, 1.0);
        float a = 0.06 + FILLALPHA * 0.6;
        if (BLEND == 1 || BLEND == 3) a *= 0.35 + 0.65 * depth;
        if (BLEND >= 2) a *= 0.7;
        c = vec4(band ? bandColour(NODE) : paper(), a);
    } else if (t == 1) {
        c = vec4(band ? bandColour(NODE) : paper(), 0.95);
    } else if (t == 2) {
        c = vec4(paper(), 0.92);
    } else if (t >= 3 && t <= 6) {
        c = vec4(mod(float(t), 2.0) == 1.0 ? channelA(t >= 5) : channelB(t >= 5), 0.95);
    } else if (t == 10) {
        c = vec4(mix(band ? bandColour(NODE) : paper(), vec3(1.0), 0.25), 1.0);
    } else if (t == 11) {
        c = vec4(themed(0.75, 0.35, 0.85), 0.55);
    } else if (t >= 13 && t <= 16) {
        c = vec4(mod(float(t), 2.0) == 1.0 ? channelA(t >= 15) : channelB(t >= 15), 0.5);
    } else if (t == 12) {
        c = vec4(NODE == 99 ? ground() * 0.8 : ink(), NODE == 99 ? 0.94 : 1.0);
    } else if (t == 20 || t == 23 || t == 26) {
        c = vec4(mix(band ? bandColour(NODE) : paper(), vec3(1.0), 0.55), 1.0);
    } else if (t == 21 || t == 24) {
        c = vec4(channelA(t == 24), 1.0);
    } else if (t == 22 || t == 25) {
        c = vec4(channelB(t == 25), 1.0);
    } else if (t == 30) {
        c = vec4(paper(), 0.09);
    } else if (t == 31) {
        c = vec4(themed(0.15, 0.85, 1.0), 0.9);
    } else if (t == 50) {
        // A soft light from the top and a darker floor.
        float up = screen.y * 0.5 + 0.5;
        float side = 1.0 - abs(screen.x);
        c = vec4(hsv(fract(0.58 + HUE), 0.45 * saturation(), 0.5), 0.05 + 0.10 * up * up + 0.03 * side);
    } else if (t >= 1001 && t <= 1010) {
        // Analyser traces: the first of a pair in a cool tone, the second
        // (drawn additively) in a warm one; per channel in the stereo modes.
        bool second = mod(float(t), 2.0) == 0.0;
        vec3 trace;
        if (t == 1003 || t == 1004) trace = second ? channelB(false) : channelA(false);
        else if (t == 1005 || t == 1006) trace = second ? channelB(true) : channelA(true);
        else if (t == 1007 || t == 1008) trace = second ? themed(0.08, 0.7, 1.0) : themed(0.55, 0.55, 0.9);
        else if (t >= 1009) trace = second ? themed(0.33, 0.5, 0.9) : themed(0.6, 0.3, 0.55);
        else trace = second ? themed(0.33, 0.5, 0.9) : themed(0.58, 0.45, 0.85);
        float a = (t >= 1009 && !second) ? 0.25 : 0.5;
        c = vec4(trace * 0.9, a);
    } else if (t == 2000) {
        c = vec4(ground() * 1.9 + 0.04, 0.85);
    } else if (t == 2001) {
        c = vec4(accent(), 0.95);
    } else if (t == 2002) {
        c = vec4(themed(0.80, 0.55, 0.95), 0.95);
    } else if (t == 3000) {
        c = vec4(vec3(1.0), clamp(LIGHTNESS, 0.0, 1.0) * 0.6);
    } else if (t == 3001) {
        c = vec4(1.0, 0.1, 0.08, clamp(LIGHTNESS, 0.0, 1.0) * 0.8);
    } else if (t == 3002) {
        c = vec4(paper(), 1.0);
    } else if (t == 3003 || t == 3005) {
        c = vec4(channelA(t == 3005), 0.95);
    } else if (t == 3004 || t == 3006) {
        c = vec4(channelB(t == 3006), 0.95);
    } else if (t == 4002) {
        c = vec4(ground() * 1.3, 0.96);
    } else if (t == 4003) {
        c = vec4(0.0, 0.0, 0.0, clamp(FORCEALPHA, 0.0, 1.0));
    }
    gl_FragColor = c;
}
