// The LV2 entry points of the bridge's DSP side (suite_lv2.so). The binary
// is the same in every bundle, and a descriptor's URI must be the plug-in's:
// lv2_lib_descriptor is told the bundle and reads its patch's URI; the older
// lv2_descriptor finds the bundle as the folder this library was loaded from.
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/logger.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include "dsp_plugin.h"
#include "lv2bridge/bundle_layout.h"

namespace lv2bridge {

namespace {

// The size of the host's atom sequence buffers, where its options tell it.
std::optional<size_t> sequenceSize(const LV2_URID_Map* map, const LV2_Options_Option* options) {
    if (map == nullptr) return std::nullopt;
    const LV2_URID key = map->map(map->handle, LV2_BUF_SIZE__sequenceSize);
    const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
    for (const LV2_Options_Option* o = options; o != nullptr && o->key != 0; ++o)
        if (o->key == key && o->type == atomInt && o->size == sizeof(int32_t) && o->value != nullptr) {
            const int32_t bytes = *static_cast<const int32_t*>(o->value);
            if (bytes > 0) return size_t(bytes);
        }
    return std::nullopt;
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundlePath, const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    LV2_Log_Log* log = nullptr;
    const LV2_Options_Option* options = nullptr;
    const inline_display::QueueDraw* queueDraw = nullptr;
    lv2_features_query(features, LV2_LOG__log, &log, false, LV2_URID__map, &map, false, LV2_OPTIONS__options, &options,
                       false, inline_display::queueDrawUri, &queueDraw, false, nullptr);
    LV2_Log_Logger logger;
    lv2_log_logger_init(&logger, nullptr, log);
    if (!(rate >= 1.0 && rate <= 1e6)) {
        lv2_log_error(&logger, "suite bridge: a sample rate of %g Hz is outside 1..1000000 Hz\n", rate);
        return nullptr;
    }
    try {
        return new DspPlugin(bundlePath, rate, map, sequenceSize(map, options), queueDraw);
    } catch (const std::exception& e) {
        lv2_log_error(&logger, "suite bridge: %s\n", e.what());
        return nullptr;
    }
}

void connectPort(LV2_Handle instance, uint32_t port, void* data) { static_cast<DspPlugin*>(instance)->connect(port, data); }
void activate(LV2_Handle instance) { static_cast<DspPlugin*>(instance)->activate(); }
void run(LV2_Handle instance, uint32_t sampleCount) { static_cast<DspPlugin*>(instance)->run(sampleCount); }
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle instance) { delete static_cast<DspPlugin*>(instance); }

LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const*) {
    return static_cast<DspPlugin*>(instance)->save(store, handle);
}
LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const*) {
    return static_cast<DspPlugin*>(instance)->restore(retrieve, handle);
}

inline_display::ImageSurface* renderInline(LV2_Handle instance, uint32_t width, uint32_t maxHeight) {
    return static_cast<DspPlugin*>(instance)->renderInline(width, maxHeight);
}

const void* extensionData(const char* uri) {
    static const LV2_State_Interface state{save, restore};
    static const inline_display::Interface display{renderInline};
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
    if (std::strcmp(uri, inline_display::interfaceUri) == 0) return &display;
    return nullptr;
}

// The descriptor of the plug-in of one bundle (its URI kept alongside).
struct BundleDescriptor {
    std::filesystem::path bundle;
    std::string uri;
    LV2_Descriptor descriptor{};
    LV2_Lib_Descriptor library{};

    explicit BundleDescriptor(const std::filesystem::path& folder);
};

// The descriptors hosts asked for, one per bundle, kept until this library is
// unloaded (a few hundred bytes each): a host may call the library
// descriptor's cleanup or never do (lilv does not), and lv2_descriptor hands
// out the same one, so cleanup has nothing to free.
std::mutex describedLock;
std::list<BundleDescriptor> described;

void release(LV2_Lib_Handle) {}

BundleDescriptor::BundleDescriptor(const std::filesystem::path& folder) : bundle(folder) {
    const host::PatchFile patch = host::PatchFile::load(bundle / layout::patch);
    if (!patch.plugin) throw host::PatchError(patch.where(1) + "no \"plugin\" section");
    uri = patch.plugin->uri;
    descriptor = {uri.c_str(), instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};
    library = {this, sizeof(LV2_Lib_Descriptor), release, [](LV2_Lib_Handle self, uint32_t index) -> const LV2_Descriptor* {
                   return index == 0 ? &static_cast<BundleDescriptor*>(self)->descriptor : nullptr;
               }};
}

// The bundle's descriptor, made once; none for a bundle without a readable patch.
BundleDescriptor* describe(const std::filesystem::path& bundle) {
    const std::lock_guard guard(describedLock);
    for (BundleDescriptor& d : described)
        if (d.bundle == bundle) return &d;
    try {
        return &described.emplace_back(bundle);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

}  // namespace lv2bridge

extern "C" LV2_SYMBOL_EXPORT const LV2_Lib_Descriptor* lv2_lib_descriptor(const char* bundlePath, const LV2_Feature* const*) {
    lv2bridge::BundleDescriptor* described = lv2bridge::describe(bundlePath);
    return described != nullptr ? &described->library : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    static lv2bridge::BundleDescriptor* const described = [] {
        Dl_info self{};
        const bool found = dladdr(reinterpret_cast<const void*>(&lv2_descriptor), &self) != 0 && self.dli_fname != nullptr;
        return found ? lv2bridge::describe(std::filesystem::absolute(self.dli_fname).parent_path()) : nullptr;
    }();
    return index == 0 && described != nullptr ? &described->descriptor : nullptr;
}
