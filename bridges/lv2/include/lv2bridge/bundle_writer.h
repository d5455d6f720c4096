// Writes an LV2 bundle from a patch file with a "plugin" section: the layout
// of lv2bridge/bundle_layout.h, relocatable (every path inside is relative to
// the bundle), written whole under a temporary name and renamed when complete.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lv2bridge {

struct BundleOptions {
    std::filesystem::path out;        // the bundle's folder: a new one, or one this writer wrote before
    std::filesystem::path pluginDir;  // where libraries named in the patch are found
    std::filesystem::path bridgeDir;  // where suite_lv2.so, suite_lv2_ui.so and the platform library are
    bool force = false;               // replace a bundle this writer wrote before (never anything else)
};

struct BundleSummary {
    std::string uri, name;
    size_t audioInputs = 0, audioOutputs = 0, controls = 0;
    bool uiBuilt = false;            // the UI binary was there
    bool ui = false;                 // ... and the patch has a view: the UI is declared
    std::vector<std::string> files;  // relative to the bundle, in the order written
};

// Throws host::PatchError for a patch that cannot be a plug-in (the message
// names the file and line), host::HostError for what cannot be read or
// written, and for an `out` that is a file, a folder it did not write, or a
// bundle it wrote without `force`: nothing but the bundle's own folder is
// ever removed or replaced.
BundleSummary writeBundle(const std::filesystem::path& patchFile, const BundleOptions& options);

}  // namespace lv2bridge
