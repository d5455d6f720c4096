// A small LV2 host over lilv for the bridge's tests: loads a bundle from
// build/lv2/, instantiates its plug-in with urid:map (or without features,
// as lv2apply does), connects every port to a buffer of its own, sends
// PinValue and patch:Get messages on "control" and reads "notify".
//
// run() touches only buffers made beforehand, so allocations counted around
// it are the plug-in's.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lv2bridge/uris.h"

namespace lv2test {

// The URI map: every URI its own number, for the life of the test program.
class UridMap {
public:
    UridMap();
    LV2_URID_Map* map() { return &map_; }
    LV2_URID_Unmap* unmap() { return &unmap_; }
    LV2_URID id(const char* uri) { return map_.map(map_.handle, uri); }

private:
    std::vector<std::string> uris_;
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
};

// One lilv world holding the bundles under build/lv2/ and nothing else.
class Lv2World {
public:
    Lv2World();
    ~Lv2World();
    LilvWorld* get() const { return world_; }
    const LilvPlugin* plugin(const std::string& uri) const;

private:
    LilvWorld* world_;
};

struct Notified {
    std::string block;
    int32_t pin;
    std::vector<uint8_t> value;
    int64_t frame;
};

class Instance {
public:
    static constexpr uint32_t atomBytes = 65536;

    // Null when lilv cannot instantiate it. `features`: false gives none.
    static std::unique_ptr<Instance> make(const Lv2World& world, const std::string& uri, double rate,
                                          uint32_t maxBlock, bool features = true);
    ~Instance();

    void set(const std::string& symbol, float value);
    float control(const std::string& symbol) const;
    // A control's minimum and maximum, as the plug-in's Turtle gives them.
    std::pair<float, float> range(const std::string& symbol) const;
    std::span<float> in(size_t k) { return audioIn_[k]; }
    std::span<const float> out(size_t k) const { return audioOut_[k]; }
    size_t controls() const { return controls_.size(); }
    // The symbols of the input controls, in the plug-in's order.
    const std::vector<std::string>& controlInputs() const { return controlInputs_; }

    // Queued for the next run.
    void sendPinValue(std::string_view block, int32_t pin, std::span<const uint8_t> value);
    void sendRaw(uint32_t size, uint32_t type, const void* body);
    void sendGet();
    // The "control" port's buffer as bytes, for a sequence written by hand
    // (it is made a fresh empty sequence again after each run).
    std::span<uint8_t> controlBuffer() { return {reinterpret_cast<uint8_t*>(controlAtoms_.data()), atomBytes}; }
    // A port's index by its symbol.
    uint32_t portIndex(const std::string& symbol) const;

    void run(uint32_t frames);
    // The PinValues of the last run's notify sequence.
    std::vector<Notified> notified() const;

    LilvInstance* lilv() const { return instance_; }
    const LilvPlugin* plugin() const { return plugin_; }
    UridMap& urids() { return *urids_; }
    const lv2bridge::Urids& bridgeUrids() const { return *bridgeUrids_; }

private:
    Instance() = default;
    void resetControlSequence();

    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    std::shared_ptr<UridMap> urids_;
    std::unique_ptr<lv2bridge::Urids> bridgeUrids_;
    LV2_Feature mapFeature_{}, unmapFeature_{}, optionsFeature_{};
    int32_t sequenceSize_ = 0;
    std::vector<LV2_Options_Option> options_;
    std::vector<std::vector<float>> audioIn_, audioOut_;
    std::map<std::string, float*> controlBySymbol_;
    std::map<std::string, std::pair<float, float>> ranges_;
    std::vector<std::string> controlInputs_;
    std::vector<std::unique_ptr<float>> controls_;
    std::vector<uint64_t> controlAtoms_, notify_;  // 8-byte aligned
    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame sequence_{};
};

}  // namespace lv2test
