// The UI library's one exported symbol, lv2ui_descriptor, and the C
// functions behind its descriptor. The same binary sits in every bundle: its
// descriptor answers the URI of the plug-in whose bundle holds this file (from
// the bundled patch), and an instance reads the bundle the host names.
// Nothing thrown inside crosses into the host: a failure is logged and the
// host gets no instance.
#include <dlfcn.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "host/patch_file.h"
#include "lv2bridge/bundle_layout.h"
#include "host/error.h"
#include "ui_plugin.h"

namespace lv2bridge {
namespace {

// Reports a failure through the host's log when it offers one, else on stderr.
void report(LV2_Log_Logger* logger, const std::string& what) {
    if (logger != nullptr && logger->log != nullptr)
        lv2_log_error(logger, "suite lv2 ui: %s\n", what.c_str());
    else
        std::fprintf(stderr, "suite lv2 ui: %s\n", what.c_str());
}

// The folder this library was loaded from.
std::filesystem::path ownBundle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ownBundle), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname).parent_path();
}

// "<plug-in URI>#ui" of the bundle this library lies in; empty when it cannot be read.
std::string uiUri() {
    try {
        const std::filesystem::path bundle = ownBundle();
        const host::PatchFile patch = host::PatchFile::load(bundle / layout::patch);
        if (!patch.plugin) throw host::HostError((bundle / layout::patch).string() + " has no \"plugin\" section");
        return patch.plugin->uri + layout::uiSuffix;
    } catch (const std::exception& e) {
        report(nullptr, std::string("no UI to offer: ") + e.what());
        return {};
    }
}

UiHost hostOf(const LV2_Feature* const* features, LV2_Log_Logger& logger) {
    UiHost host;
    const LV2_Options_Option* options = nullptr;
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        const char* uri = (*f)->URI;
        if (std::strcmp(uri, LV2_URID__map) == 0) host.map = static_cast<const LV2_URID_Map*>((*f)->data);
        else if (std::strcmp(uri, LV2_UI__parent) == 0) host.parent = reinterpret_cast<uintptr_t>((*f)->data);
        else if (std::strcmp(uri, LV2_UI__resize) == 0) host.resize = static_cast<const LV2UI_Resize*>((*f)->data);
        else if (std::strcmp(uri, LV2_OPTIONS__options) == 0) options = static_cast<const LV2_Options_Option*>((*f)->data);
        else if (std::strcmp(uri, LV2_LOG__log) == 0) logger.log = static_cast<LV2_Log_Log*>((*f)->data);
    }
    if (host.map != nullptr) {
        lv2_log_logger_set_map(&logger, const_cast<LV2_URID_Map*>(host.map));
        const LV2_URID sampleRate = host.map->map(host.map->handle, LV2_PARAMETERS__sampleRate);
        const LV2_URID atomFloat = host.map->map(host.map->handle, LV2_ATOM__Float);
        for (const LV2_Options_Option* o = options; o != nullptr && o->key != 0; ++o)
            if (o->key == sampleRate && o->type == atomFloat && o->size == sizeof(float) && o->value != nullptr)
                host.sampleRate = *static_cast<const float*>(o->value);
    }
    return host;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char* bundlePath, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    LV2_Log_Logger logger{};
    UiHost host = hostOf(features, logger);
    if (host.map == nullptr) {
        report(&logger, "the host offers no URID map (" LV2_URID__map "), which this UI requires");
        return nullptr;
    }
    if (write == nullptr || widget == nullptr || bundlePath == nullptr) {
        report(&logger, "the host gave no write function, widget or bundle path");
        return nullptr;
    }
    host.write = write, host.controller = controller;
    try {
        auto* ui = new UiPlugin(bundlePath, host);
        *widget = reinterpret_cast<LV2UI_Widget>(uintptr_t(ui->window()));
        return ui;
    } catch (const std::exception& e) {
        report(&logger, std::string("cannot open the UI of ") + bundlePath + ": " + e.what());
        return nullptr;
    }
}

// A host may call with no instance (jalv.gtk3 sends a last port event after
// the UI is gone): nothing to do, never a crash.
void cleanup(LV2UI_Handle handle) {
    try {
        delete static_cast<UiPlugin*>(handle);
    } catch (const std::exception& e) {
        report(nullptr, std::string("while closing: ") + e.what());
    }
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (handle == nullptr) return;
    try {
        static_cast<UiPlugin*>(handle)->portEvent(port, size, format, buffer);
    } catch (const std::exception& e) {
        report(nullptr, std::string("port ") + std::to_string(port) + ": " + e.what());
    }
}

int idle(LV2UI_Handle handle) {
    if (handle == nullptr) return 1;
    try {
        return static_cast<UiPlugin*>(handle)->idle();
    } catch (const std::exception& e) {
        report(nullptr, e.what());
        return 1;  // a UI that cannot go on is closed
    }
}

int resize(LV2UI_Feature_Handle handle, int width, int height) {
    if (handle == nullptr) return 1;
    try {
        return static_cast<UiPlugin*>(handle)->resize(width, height);
    } catch (const std::exception& e) {
        report(nullptr, e.what());
        return 1;
    }
}

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface{&idle};
    static const LV2UI_Resize resizeInterface{nullptr, &resize};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    if (std::strcmp(uri, LV2_UI__resize) == 0) return &resizeInterface;
    return nullptr;
}

}  // namespace
}  // namespace lv2bridge

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    // The URI lives as long as the library: read once, on the first call.
    static const std::string uri = lv2bridge::uiUri();
    static const LV2UI_Descriptor descriptor{uri.c_str(), &lv2bridge::instantiate, &lv2bridge::cleanup,
                                             &lv2bridge::portEvent, &lv2bridge::extensionData};
    return index == 0 && !uri.empty() ? &descriptor : nullptr;
}
