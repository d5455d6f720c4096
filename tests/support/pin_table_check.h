// Checks a display module's description file against the pin table its code
// declares: the same pins in the same order, each with the same index, name,
// data type and direction.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/description.h"
#include "mp/pin_table.h"

namespace testing_support {

inline host::PinDirection directionOf(mp::PinFlow flow) {
    return flow == mp::PinFlow::In ? host::PinDirection::In
           : flow == mp::PinFlow::Out ? host::PinDirection::Out
                                      : host::PinDirection::InOut;
}

// `table` in index order, with names as they stand.
inline void expectGuiPinsAre(const std::string& library, const std::string& pluginId,
                             const std::vector<mp::PinDeclaration>& table, const std::vector<std::string>& names) {
    const auto description =
        host::LibraryDescription::load(std::filesystem::path(SUITE_PLUGIN_DIR) / (library + ".json"));
    const host::PluginDescription* plugin = description.findPlugin(pluginId);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->gui.has_value());
    const auto& pins = plugin->gui->pins;
    ASSERT_EQ(pins.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(pins[i].index, table[i].index);
        EXPECT_EQ(pins[i].name, names[i]);
        EXPECT_EQ(int32_t(pins[i].type), int32_t(table[i].type));
        EXPECT_EQ(pins[i].direction, directionOf(table[i].flow));
    }
}

}  // namespace testing_support
