// The editor's 159 GUI pins by index, as the host's description lists them.
#pragma once

#include <array>
#include <cstdint>

#include "mp/pin_table.h"

namespace eq::pins {

inline constexpr int32_t sampleRate = 0;
inline constexpr int32_t stereoMode = 1;
// Band k (0..9) owns pins bandFirst + 12k .. bandFirst + 12k + 11.
inline constexpr int32_t bandFirst = 2;
inline constexpr int32_t pinsPerBand = 12;
inline constexpr int32_t dbRange = 122;
inline constexpr int32_t zoom = 123;
inline constexpr int32_t pan = 124;
inline constexpr int32_t unusedFirst = 125;  // 125..129: no meaning of their own
inline constexpr int32_t unusedLast = 129;
inline constexpr int32_t hue = 130;
inline constexpr int32_t saturation = 131;
inline constexpr int32_t lightness = 132;
inline constexpr int32_t nodeInfo = 133;
inline constexpr int32_t showPhase = 134;
inline constexpr int32_t selFrequency = 135;
inline constexpr int32_t selBandwidth = 136;
inline constexpr int32_t selGain = 137;
inline constexpr int32_t selTypeCode = 138;
inline constexpr int32_t selRouting = 139;
inline constexpr int32_t selActive = 140;
inline constexpr int32_t selBand = 141;
inline constexpr int32_t viewOpen = 142;
inline constexpr int32_t viewWidthOut = 143;
inline constexpr int32_t spectrum = 144;
inline constexpr int32_t editLink = 145;
inline constexpr int32_t analyser = 146;
inline constexpr int32_t titleFade = 147;
inline constexpr int32_t unused148 = 148;
inline constexpr int32_t sampling = 149;
inline constexpr int32_t readout = 150;
inline constexpr int32_t noGain = 151;
inline constexpr int32_t fixedBandwidth = 152;
inline constexpr int32_t trueStereo = 153;
inline constexpr int32_t gainLimit = 154;
inline constexpr int32_t fillAlpha = 155;
inline constexpr int32_t multi = 156;
inline constexpr int32_t blend = 157;
inline constexpr int32_t analyserHold = 158;
inline constexpr int32_t count = 159;

// Offsets inside a band's group.
enum BandPin : int32_t {
    frequency = 0,
    bandwidth = 1,
    gain = 2,
    type = 3,
    spareFirst = 4,  // 4..8: five pins without a meaning of their own
    spareLast = 8,
    routing = 9,
    order = 10,
    active = 11,
};

constexpr int32_t band(int32_t k, BandPin pin) { return bandFirst + pinsPerBand * k + pin; }

// The selected-band type code (pin selTypeCode): LOW PASS and HIGH PASS by
// order, then the other types.
enum TypeCode : int32_t {
    lowPass1 = 0,
    lowPass3 = 2,
    highPass1 = 3,
    highPass3 = 5,
    bandPassCode = 6,
    notchCode = 7,
    peakCode = 8,
    lowShelfCode = 9,
    highShelfCode = 10,
};

// The pin table as the description file lists it. Band k's pins are named
// "band<k + 1>" followed by the name of their place in the group, all in and
// out.
using mp::PinDeclaration;
using enum mp::MpDataType;
using enum mp::PinFlow;

inline constexpr std::array<PinDeclaration, pinsPerBand> bandPinTable{{
    {frequency, "Frequency", MP_TYPE_FLOAT, InOut}, {bandwidth, "Bandwidth", MP_TYPE_FLOAT, InOut},
    {gain, "Gain", MP_TYPE_FLOAT, InOut},           {type, "Type", MP_TYPE_INT, InOut},
    {spareFirst, "Spare1", MP_TYPE_FLOAT, InOut},   {spareFirst + 1, "Spare2", MP_TYPE_FLOAT, InOut},
    {spareFirst + 2, "Spare3", MP_TYPE_FLOAT, InOut}, {spareFirst + 3, "Spare4", MP_TYPE_FLOAT, InOut},
    {spareLast, "Spare5", MP_TYPE_FLOAT, InOut},    {routing, "Routing", MP_TYPE_INT, InOut},
    {order, "Order", MP_TYPE_INT, InOut},           {active, "Active", MP_TYPE_INT, InOut},
}};

// Every pin outside the band groups.
inline constexpr std::array<PinDeclaration, 39> globalPinTable{{
    {sampleRate, "sampleRate", MP_TYPE_FLOAT, In},
    {stereoMode, "stereoMode", MP_TYPE_INT, InOut},
    {dbRange, "dbRange", MP_TYPE_FLOAT, InOut},
    {zoom, "zoom", MP_TYPE_FLOAT, InOut},
    {pan, "pan", MP_TYPE_FLOAT, InOut},
    {unusedFirst, "unused125", MP_TYPE_FLOAT, In},
    {unusedFirst + 1, "unused126", MP_TYPE_FLOAT, In},
    {unusedFirst + 2, "unused127", MP_TYPE_FLOAT, In},
    {unusedFirst + 3, "unused128", MP_TYPE_FLOAT, In},
    {unusedLast, "unused129", MP_TYPE_FLOAT, In},
    {hue, "hue", MP_TYPE_FLOAT, InOut},
    {saturation, "saturation", MP_TYPE_FLOAT, InOut},
    {lightness, "lightness", MP_TYPE_FLOAT, InOut},
    {nodeInfo, "nodeInfo", MP_TYPE_INT, InOut},
    {showPhase, "showPhase", MP_TYPE_INT, InOut},
    {selFrequency, "selFrequency", MP_TYPE_FLOAT, InOut},
    {selBandwidth, "selBandwidth", MP_TYPE_FLOAT, InOut},
    {selGain, "selGain", MP_TYPE_FLOAT, InOut},
    {selTypeCode, "selTypeCode", MP_TYPE_INT, InOut},
    {selRouting, "selRouting", MP_TYPE_INT, InOut},
    {selActive, "selActive", MP_TYPE_INT, InOut},
    {selBand, "selBand", MP_TYPE_INT, InOut},
    {viewOpen, "viewOpen", MP_TYPE_INT, Out},
    {viewWidthOut, "viewWidthOut", MP_TYPE_INT, Out},
    {spectrum, "spectrum", MP_TYPE_BLOB, In},
    {editLink, "editLink", MP_TYPE_BOOL, In},
    {analyser, "analyser", MP_TYPE_INT, InOut},
    {titleFade, "titleFade", MP_TYPE_FLOAT, In},
    {unused148, "unused148", MP_TYPE_FLOAT, In},
    {sampling, "sampling", MP_TYPE_INT, InOut},
    {readout, "readout", MP_TYPE_INT, InOut},
    {noGain, "noGain", MP_TYPE_BOOL, Out},
    {fixedBandwidth, "fixedBandwidth", MP_TYPE_BOOL, Out},
    {trueStereo, "trueStereo", MP_TYPE_BOOL, Out},
    {gainLimit, "gainLimit", MP_TYPE_FLOAT, InOut},
    {fillAlpha, "fillAlpha", MP_TYPE_FLOAT, InOut},
    {multi, "multi", MP_TYPE_INT, InOut},
    {blend, "blend", MP_TYPE_INT, InOut},
    {analyserHold, "analyserHold", MP_TYPE_INT, InOut},
}};
static_assert(globalPinTable.size() + pinsPerBand * 10 == count);

// The option a click moves an option pin to: the one after `value` in
// first..last, wrapping to `first`. A value outside the range (a host may send
// any number, INT_MAX among them) goes to `first`, with no arithmetic on it.
constexpr int32_t nextOption(int32_t value, int32_t first, int32_t last) {
    return value >= first && value < last ? value + 1 : first;
}
static_assert(nextOption(2, 0, 3) == 3 && nextOption(3, 0, 3) == 0 && nextOption(INT32_MAX, 0, 3) == 0 &&
              nextOption(INT32_MIN, 1, 3) == 1);

}  // namespace eq::pins
