// Arbitrary bytes as the LV2 bridge's incoming messages, read as both sides
// read them: the first byte chooses the DSP side's "control" sequence or the
// UI's "notify" port event; the rest is the host's buffer, its length the
// size the host tells. Every size inside is the fuzzer's: a read beyond the
// buffer, or a crash, is a fault.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lv2bridge/messages.h"

namespace {

// Each URI its own number, as a host maps them.
LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    auto& uris = *static_cast<std::vector<std::string>*>(handle);
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri) return LV2_URID(i + 1);
    uris.emplace_back(uri);
    return LV2_URID(uris.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<std::string> uris;
    static LV2_URID_Map map{&uris, &mapUri};
    static const lv2bridge::Urids urids(map);
    if (size < 1 + sizeof(LV2_Atom)) return 0;
    // The host's buffer: exactly the bytes given, on the heap (aligned as
    // atoms are), so that the sanitizer sees any read past its end.
    const size_t bytes = size - 1;
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]);
    std::memcpy(buffer.get(), data + 1, bytes);
    // Every byte of a message read, so that a view past the buffer is touched.
    uint32_t sum = 0;
    const auto take = [&](const lv2bridge::PinValueMessage& m) {
        for (const char c : m.block) sum += uint8_t(c);
        for (const uint8_t b : m.value) sum += b;
        sum += uint32_t(m.pin);
    };
    if (data[0] & 1)
        lv2bridge::readControlSequence(urids, *reinterpret_cast<const LV2_Atom_Sequence*>(buffer.get()), bytes,
                                       [&] { ++sum; }, take);
    else
        lv2bridge::readNotification(urids, *reinterpret_cast<const LV2_Atom*>(buffer.get()), bytes, take);
    return sum == 0xffffffffu ? 1 : 0;
}
