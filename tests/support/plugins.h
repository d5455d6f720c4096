// Where the tests find the built plug-in libraries (set by the build, never
// taken from the current directory).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/library.h"
#include "host/patch_run.h"

namespace testing_support {

inline std::filesystem::path deliverable(const std::string& name) {
    return std::filesystem::path(SUITE_PLUGIN_DIR) / (name + SUITE_PLUGIN_SUFFIX);
}

inline std::filesystem::path testPlugin(const std::string& name) {
    return std::filesystem::path(SUITE_TEST_PLUGIN_DIR) / (name + SUITE_PLUGIN_SUFFIX);
}

// Each call opens the library (the system counts the openings); it stays
// loaded while any Library or object made from it exists.
inline std::shared_ptr<host::Library> openDeliverable(const std::string& name) {
    return host::Library::open(deliverable(name));
}

inline std::shared_ptr<host::Library> openTestPlugin(const std::string& name) {
    return host::Library::open(testPlugin(name));
}

// Options for running a patch in a test: the built plug-ins, no frames kept,
// results written under the test artifacts' `folder`.
inline host::RunOptions patchRunOptions(const std::string& folder) {
    host::RunOptions o;
    o.pluginDir = SUITE_PLUGIN_DIR;
    o.librarySuffix = SUITE_PLUGIN_SUFFIX;
    o.captureFrames = false;
    o.outDir = std::filesystem::path(SUITE_ARTIFACT_DIR) / folder;
    return o;
}

}  // namespace testing_support
