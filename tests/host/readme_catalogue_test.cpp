// README's module catalogue against the description files: a row for every
// module, with its plug-in id, and every pin it names (in backticks) one the
// description lists. "bandk..." stands for the ten bands' pins.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "host/description.h"
#include "plugins.h"

namespace {

TEST(ReadmeCatalogue, AgreesWithTheDescriptions) {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(in) << "README.md";
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::string> rows;  // module -> its catalogue row
    std::istringstream lines(text.str());
    const std::regex row(R"(^\| `([a-z0-9]+)`)");
    for (std::string line; std::getline(lines, line);)
        if (std::smatch m; std::regex_search(line, m, row)) rows.emplace(m[1], line);

    for (const char* name : {"cvpitch", "levelmap", "fftfeed", "needlepair", "eqscape", "hostclock", "freqcvpanel",
                             "freqcv"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(rows.contains(name)) << "no catalogue row for " << name;
        const std::string& line = rows[name];
        const auto description =
            host::LibraryDescription::load(testing_support::deliverable(name).replace_extension(".json"));
        const auto& plugin = description.plugins.at(0);
        if (description.generation == 3 && plugin.id != name) {  // the ID a v3 command takes
            EXPECT_NE(line.find("`" + plugin.id + "`"), std::string::npos) << plugin.id;
        }
        // The pins column: every name in backticks after the generation column.
        const std::string pins = line.substr(line.find('|', line.find('|', line.find('|', 1) + 1) + 1));
        const std::regex quoted("`([^`]+)`");
        for (auto it = std::sregex_iterator(pins.begin(), pins.end(), quoted); it != std::sregex_iterator(); ++it) {
            std::string pin = (*it)[1];
            if (pin == "fftfeed") continue;  // a module named in a pin's text
            if (pin.starts_with("bandk")) pin = "band1" + pin.substr(5);
            const bool described = (plugin.dsp && plugin.dsp->findPin(pin)) || (plugin.gui && plugin.gui->findPin(pin));
            EXPECT_TRUE(described) << "README names pin \"" << pin << "\", which the description does not list";
        }
    }
}

}  // namespace
