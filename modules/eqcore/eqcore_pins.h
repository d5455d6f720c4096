// eqcore's pins by index, as its description file lists them. The value
// inputs carry the names of the EQ editor's writable pins (`stereoMode`,
// `sampling`, `band1Frequency` .. `band10Active`), so that the editor's pins
// connect to them one for one.
#pragma once

#include <array>
#include <cstdint>

#include "mp/pin_table.h"

namespace eqcore::pins {

inline constexpr int32_t leftIn = 0, rightIn = 1, leftOut = 2, rightOut = 3;
inline constexpr int32_t stereoMode = 4;
// Band k (0..9) owns pins bandFirst + 7k .. bandFirst + 7k + 6.
inline constexpr int32_t bandFirst = 5;
inline constexpr int32_t pinsPerBand = 7;
inline constexpr int32_t bandCount = 10;
inline constexpr int32_t sampling = bandFirst + pinsPerBand * bandCount;  // 75
// Out: the delay the processing adds, in samples at the host's rate (sent at
// the start and whenever it changes), for a host to compensate.
inline constexpr int32_t latency = sampling + 1;
// In: the gain after the bands, dB (-24..+24, default 0), gliding.
inline constexpr int32_t outputGain = latency + 1;
// In: on, the output is the input delayed by the reported latency.
inline constexpr int32_t bypass = outputGain + 1;
inline constexpr int32_t count = bypass + 1;

// Offsets inside a band's group.
enum BandPin : int32_t { frequency, bandwidth, gain, type, routing, order, active };

constexpr int32_t band(int32_t k, BandPin pin) { return bandFirst + pinsPerBand * k + pin; }

using mp::PinDeclaration;
using enum mp::MpDataType;
using enum mp::PinFlow;

// Band k's pins are named "band<k + 1>" followed by these.
inline constexpr std::array<PinDeclaration, pinsPerBand> bandPinTable{{
    {frequency, "Frequency", MP_TYPE_FLOAT, In},
    {bandwidth, "Bandwidth", MP_TYPE_FLOAT, In},
    {gain, "Gain", MP_TYPE_FLOAT, In},
    {type, "Type", MP_TYPE_INT, In},
    {routing, "Routing", MP_TYPE_INT, In},
    {order, "Order", MP_TYPE_INT, In},
    {active, "Active", MP_TYPE_INT, In},
}};

// The pins before the band groups, and the four after them.
inline constexpr std::array<PinDeclaration, 5> firstPinTable{{
    {leftIn, "Left In", MP_TYPE_AUDIO, In},
    {rightIn, "Right In", MP_TYPE_AUDIO, In},
    {leftOut, "Left Out", MP_TYPE_AUDIO, Out},
    {rightOut, "Right Out", MP_TYPE_AUDIO, Out},
    {stereoMode, "stereoMode", MP_TYPE_INT, In},
}};
inline constexpr PinDeclaration samplingPin{sampling, "sampling", MP_TYPE_INT, In};
inline constexpr PinDeclaration latencyPin{latency, "latency", MP_TYPE_FLOAT, Out};
inline constexpr PinDeclaration outputGainPin{outputGain, "outputGain", MP_TYPE_FLOAT, In};
inline constexpr PinDeclaration bypassPin{bypass, "bypass", MP_TYPE_BOOL, In};

}  // namespace eqcore::pins
