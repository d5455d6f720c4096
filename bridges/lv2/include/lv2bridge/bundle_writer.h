// Writes an LV2 bundle from a patch file with a "plugin" section: the layout
// of lv2bridge/bundle_layout.h, relocatable (every path inside is relative to
// the bundle), written whole under a temporary name and renamed when complete.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lv2bridge {

struct BundleOptions {
    std::filesystem::path out;        // the bundle's folder (replaced if it exists)
    std::filesystem::path pluginDir;  // where libraries named in the patch are found
    std::filesystem::path bridgeDir;  // where suite_lv2.so, suite_lv2_ui.so and the platform library are
};

struct BundleSummary {
    std::string uri, name;
    size_t audioInputs = 0, audioOutputs = 0, controls = 0;
    bool ui = false;                 // the UI binary was there and is declared
    std::vector<std::string> files;  // relative to the bundle, in the order written
};

// Throws host::PatchError for a patch that cannot be a plug-in (the message
// names the file and line), host::HostError for what cannot be read or
// written. The DSP side is built once from the finished bundle as a check.
BundleSummary writeBundle(const std::filesystem::path& patchFile, const BundleOptions& options);

}  // namespace lv2bridge
