// Where things are inside a bundle that `suitehost lv2` writes, relative to
// the bundle's folder. Both binaries are the same for every bundle: each
// reads the bundled patch when it is instantiated.
//
//   manifest.ttl            the plug-in and its UI, for a host's discovery
//   plugin.ttl              ports, their ranges, defaults, units and choices
//   presets.ttl             the patch's presets, when it has any
//   suite_lv2.so            the DSP side (this folder's dsp/)
//   suite_lv2_ui.so         the X11 UI (this folder's ui/), when it was built
//   libsuite_platform.so    the platform stand-in both sides and the modules use
//   patch.json              the patch, as written (its "plugin" section says what faces outside)
//   .suitehost-bundle       the mark of a bundle suitehost lv2 wrote (and may replace with --force)
//   modules/NAME.so, NAME.json, shaders
//                           every library the patch uses, found by its name
//                           (a library given as a path: by its file's stem)
#pragma once

#include <filesystem>

#include "host/patch_blocks.h"

namespace lv2bridge::layout {

inline constexpr char manifest[] = "manifest.ttl";
inline constexpr char pluginTurtle[] = "plugin.ttl";
inline constexpr char presetsTurtle[] = "presets.ttl";
inline constexpr char dspBinary[] = "suite_lv2.so";
inline constexpr char uiBinary[] = "suite_lv2_ui.so";
inline constexpr char platformLibrary[] = "libsuite_platform.so";
inline constexpr char patch[] = "patch.json";
inline constexpr char mark[] = ".suitehost-bundle";
inline constexpr char modules[] = "modules";
inline constexpr char moduleSuffix[] = ".so";
// The UI's URI: the plug-in's with this appended.
inline constexpr char uiSuffix[] = "#ui";

// Where the bundled patch's blocks find their libraries: each by its stem in
// the modules folder. A plug-in runs version-3 modules only.
inline host::LibraryPlace moduleLibraries(const std::filesystem::path& moduleDir) {
    return host::LibraryPlace{host::LibraryLookup::StemInFolder, moduleDir, moduleSuffix, host::Version2Modules::Refused};
}

}  // namespace lv2bridge::layout
