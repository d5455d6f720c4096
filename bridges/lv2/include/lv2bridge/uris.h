// The URIs the bridge's two sides and its Turtle share, and their URIDs,
// mapped once when an instance (DSP or UI) is made.
//
// Messages between the UI and the DSP side are atom:Objects:
//   suite:PinValue { suite:block atom:String, suite:pin atom:Int, suite:value atom:Chunk }
//     UI -> DSP: a GUI pin's write that is not a control (kept for state, and
//                passed to the DSP inputs the patch wires the pin to);
//     DSP -> UI: a value a DSP output sends to a GUI pin (the spectrum blob,
//                a level), and every kept value when the UI asks for them.
//   patch:Get (no properties), UI -> DSP: "send me every kept value".
// The value's bytes are the pin's, as the host carries them (a float's four
// bytes, an int's four, a bool's one, a blob's own).
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <string>
#include <string_view>

namespace lv2bridge {

namespace uris {
#define LV2BRIDGE_NS "https://quenby.example.org/suite/lv2#"
inline constexpr char ns[] = LV2BRIDGE_NS;
inline constexpr char pinValue[] = LV2BRIDGE_NS "PinValue";
inline constexpr char block[] = LV2BRIDGE_NS "block";
inline constexpr char pin[] = LV2BRIDGE_NS "pin";
inline constexpr char value[] = LV2BRIDGE_NS "value";
// Plug-in URIs of the example bundles live under this.
inline constexpr char pluginBase[] = "https://quenby.example.org/suite/lv2/";
#undef LV2BRIDGE_NS
}  // namespace uris

// The state property that keeps GUI pin `pin` of block `block`:
// "https://quenby.example.org/suite/lv2#state.editor.dbRange" (characters
// other than letters, digits and "-._~" percent-encoded).
inline std::string stateKey(std::string_view block, std::string_view pin) {
    std::string key = std::string(uris::ns) + "state.";
    const auto append = [&key](std::string_view text) {
        static constexpr char hex[] = "0123456789ABCDEF";
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                               c == '-' || c == '_' || c == '~';
            if (plain) {
                key += c;
            } else {
                key += '%';
                key += hex[u >> 4];
                key += hex[u & 15];
            }
        }
    };
    append(block);
    key += '.';
    append(pin);
    return key;
}

// Every URID either side uses, mapped once (instantiation, not the audio thread).
struct Urids {
    LV2_URID atomObject, atomBlank, atomString, atomInt, atomFloat, atomBool, atomChunk, atomSequence,
        atomEventTransfer, patchGet, pinValue, block, pin, value;

    explicit Urids(const LV2_URID_Map& map)
        : atomObject(id(map, LV2_ATOM__Object)),
          atomBlank(id(map, LV2_ATOM__Blank)),
          atomString(id(map, LV2_ATOM__String)),
          atomInt(id(map, LV2_ATOM__Int)),
          atomFloat(id(map, LV2_ATOM__Float)),
          atomBool(id(map, LV2_ATOM__Bool)),
          atomChunk(id(map, LV2_ATOM__Chunk)),
          atomSequence(id(map, LV2_ATOM__Sequence)),
          atomEventTransfer(id(map, LV2_ATOM__eventTransfer)),
          patchGet(id(map, LV2_PATCH__Get)),
          pinValue(id(map, uris::pinValue)),
          block(id(map, uris::block)),
          pin(id(map, uris::pin)),
          value(id(map, uris::value)) {}

private:
    static LV2_URID id(const LV2_URID_Map& map, const char* uri) { return map.map(map.handle, uri); }
};

}  // namespace lv2bridge
