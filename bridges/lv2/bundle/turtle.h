// The bundle's Turtle, written from the port table: what a host reads to
// list, connect and show the plug-in without running any of its code.
#pragma once

#include <string>

#include "lv2bridge/port_table.h"

namespace lv2bridge {

// manifest.ttl: the plug-in and its binary; the UI and its binary when
// `withUi`; the presets.
std::string manifestTurtle(const PortTable& ports, bool withUi);
// plugin.ttl: the plug-in's name, class, licence, maintainer, version,
// features and ports (ranges, defaults, units, enumerations from the
// descriptions; audio in port groups), and the UI's needs.
std::string pluginTurtle(const PortTable& ports, bool withUi);
// presets.ttl: each preset's control values and kept settings (listed in
// the manifest, as hosts find presets).
std::string presetsTurtle(const PortTable& ports);

// The room the notify port asks for: a few spectrum blobs and every kept value.
inline constexpr int notifyMinimumSize = 65536;

}  // namespace lv2bridge
