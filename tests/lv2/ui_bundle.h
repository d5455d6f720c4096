// Bundles for the UI's tests, laid out as `suitehost lv2` lays them out
// (bundle_layout.h) but made here from the built libraries, so that a test
// can give the UI any patch: the UI binary copied in (it finds its bundle
// from its own file), the modules linked from the build.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "lv2bridge/bundle_layout.h"

namespace lv2test {

inline std::filesystem::path makeBundle(const std::string& name, const std::string& patchText,
                                        std::initializer_list<const char*> modules = {"eqscape", "eqcore", "fftfeed"}) {
    namespace fs = std::filesystem;
    namespace layout = lv2bridge::layout;
    const fs::path bundle = fs::path(SUITE_ARTIFACT_DIR) / "lv2-ui" / (name + ".lv2");
    fs::remove_all(bundle);
    fs::create_directories(bundle / layout::modules);
    fs::copy_file(fs::path(SUITE_LV2BRIDGE_DIR) / layout::uiBinary, bundle / layout::uiBinary);
    std::ofstream(bundle / layout::patch) << patchText;
    for (const auto& entry : fs::directory_iterator(SUITE_PLUGIN_DIR)) {
        const std::string file = entry.path().filename().string();
        bool wanted = entry.path().extension() == ".vert" || entry.path().extension() == ".frag";
        for (const char* module : modules)
            wanted = wanted || file == std::string(module) + SUITE_PLUGIN_SUFFIX || file == std::string(module) + ".json";
        if (wanted) fs::create_symlink(entry.path(), bundle / layout::modules / file);
    }
    return bundle;
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace lv2test
