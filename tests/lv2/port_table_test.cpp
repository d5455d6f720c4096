// The patch's "plugin" section and the port table both sides of the bridge
// build from it: what faces outside, in which order, with which defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "host/description.h"
#include "host/patch_file.h"
#include "host/values.h"
#include "lv2bridge/pin_values.h"
#include "lv2bridge/port_table.h"

namespace {

// Returns an empty string when the file cannot be opened, so a later find on it fails.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string meridian = std::string(SUITE_SOURCE_DIR) + "/examples/meridian-eq.json";

lv2bridge::PortTable tableOf(const std::string& text) {
    // Parsing under the name "t.json" makes error messages start with "t.json:<line>", which the
    // refusal cases below match.
    return lv2bridge::PortTable::build(host::PatchFile::parse(text, "t.json"), SUITE_PLUGIN_DIR);
}

TEST(PortTable, MeridianEqHasTheContractsOrderAndTheEditorsPins) {
    const auto table = lv2bridge::PortTable::build(host::PatchFile::load(meridian), SUITE_PLUGIN_DIR);
    const auto& ports = table.ports();
    // The table holds 79 ports, and this sum fixes their grouping.
    ASSERT_EQ(ports.size(), 2u + 2u + 72u + 2u + 1u + 2u);  // audio, the editor's 72, output gain and bypass, latency, atoms
    EXPECT_EQ(table.uri(), "https://quenby.example.org/suite/lv2/meridian-eq");
    EXPECT_EQ(table.name(), "Meridian EQ");
    EXPECT_EQ(ports[0].kind, lv2bridge::PortKind::AudioIn);
    EXPECT_EQ(ports[0].pin.text(), "player.Left");
    EXPECT_EQ(ports[3].kind, lv2bridge::PortKind::AudioOut);
    EXPECT_EQ(ports[3].pin.text(), "eq.Right Out");
    EXPECT_EQ(ports[table.controlAtomsIndex()].symbol, "control");
    EXPECT_EQ(ports[table.notifyIndex()].symbol, "notify");
    ASSERT_NE(table.latency(), nullptr);
    // The latency output sits just before the "control" atom port, after all the controls.
    EXPECT_EQ(table.latency()->index, table.controlAtomsIndex() - 1);
    EXPECT_EQ(table.latency()->pin.text(), "eq.latency");
    // A port's index equals its position in ports(), which lilv's connection by index depends on.
    for (size_t i = 0; i < ports.size(); ++i) EXPECT_EQ(ports[i].index, i);

    const lv2bridge::Port* gain = table.find("band1Gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->pin.text(), "eq.band1Gain");
    ASSERT_EQ(gain->guiPins.size(), 1u);  // through "editor.* -> eq.*"
    EXPECT_EQ(gain->guiPins[0].text(), "editor.band1Gain");
    EXPECT_EQ(table.controlForGuiPin("editor", "band1Gain"), gain);
    // dbRange is an editor pin that no control is wired to, so the lookup gives null.
    EXPECT_EQ(table.controlForGuiPin("editor", "dbRange"), nullptr);
    // A fresh plug-in starts as the editor's default layout.
    EXPECT_EQ(table.find("band1Frequency")->defaultValue, 40.0f);
    EXPECT_EQ(table.find("band1Type")->defaultValue, 1.0f);   // HIGH PASS
    EXPECT_EQ(table.find("band10Type")->defaultValue, 6.0f);  // HIGH SHELF
    EXPECT_EQ(table.find("band5Active")->defaultValue, 1.0f);
    // The host's bypass switch: on (1) while the equaliser works, eqcore's bypass pin off.
    const lv2bridge::Port* enabled = table.find("enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(enabled->enabled);
    EXPECT_EQ(enabled->pin.text(), "eq.bypass");
    EXPECT_EQ(enabled->defaultValue, 1.0f);
    uint8_t bytes[lv2bridge::pinValueBytes];
    // The bypass pin is a bool, so controlBytes writes exactly one byte.
    ASSERT_EQ(lv2bridge::controlBytes(*enabled, 0.0f, bytes), 1u);
    // The host's switch is inverted onto the pin: 0 (off) writes 1 to eqcore's bypass, and 1
    // writes 0.
    EXPECT_EQ(bytes[0], 1);  // switched off: bypassed
    lv2bridge::controlBytes(*enabled, 1.0f, bytes);
    EXPECT_EQ(bytes[0], 0);
    // Five presets, each a whole setting: a value for every control, the kept dbRange among the settings.
    ASSERT_EQ(table.presets().size(), 5u);
    const lv2bridge::Preset& lowCut = table.presets()[1];
    EXPECT_EQ(lowCut.label, "Low Cut");
    const auto controls = table.controls();
    ASSERT_EQ(lowCut.controls.size(), controls.size());
    for (size_t k = 0; k < controls.size(); ++k) {
        const std::string& symbol = controls[k]->symbol;
        // Low Cut differs from the defaults only in band1Frequency (80) and band1Order (2); every
        // other control keeps its default value.
        const float expected = symbol == "band1Frequency" ? 80.0f : symbol == "band1Order" ? 2.0f : controls[k]->defaultValue;
        EXPECT_EQ(lowCut.controls[k], expected) << symbol;
    }
    ASSERT_EQ(lowCut.settings.size(), 1u);
    // A preset's settings refer to kept pins by index into keptPins(); here the only one is
    // dbRange, set to 18.
    EXPECT_EQ(table.keptPins()[lowCut.settings[0].kept].pin.name, "dbRange");
    EXPECT_EQ(lowCut.settings[0].value, 18.0);
}

// What the patch sets on a control's pin (or on a GUI pin wired to it) is the control's default.
TEST(PortTable, APatchsValueIsTheControlsDefault) {
    std::string text = readFile(meridian);
    const std::string eq = R"("eq": { "library": "eqcore", "plugin": "eqcore" })";
    // eqcore's own pin gets band2Gain 6, while the editor's set below gives band2Gain 2 and
    // band3Gain -4.
    text.replace(text.find(eq), eq.size(), R"("eq": { "library": "eqcore", "plugin": "eqcore", "set": { "band2Gain": 6 } })");
    const std::string editor = R"("set": { "sampleRate": 44100 })";
    text.replace(text.find(editor), editor.size(), R"("set": { "sampleRate": 44100, "band3Gain": -4, "band2Gain": 2 })");
    const auto table = tableOf(text);
    // Both sources set band2Gain; the eq pin's 6 wins over the editor's 2.
    EXPECT_EQ(table.find("band2Gain")->defaultValue, 6.0f);  // the pin's own value wins, as a run delivers it last
    EXPECT_EQ(table.find("band3Gain")->defaultValue, -4.0f);
    // A control that neither source sets keeps the description's default.
    EXPECT_EQ(table.find("band4Gain")->defaultValue, 0.0f);
}

TEST(PortTable, ControlBytesTakeAnyFloatToTheNearestValueOfThePin) {
    const auto table = lv2bridge::PortTable::build(host::PatchFile::load(meridian), SUITE_PLUGIN_DIR);
    const auto bytes = [&](const char* symbol, float value) {
        uint8_t out[4] = {};
        // controlBytes returns how many bytes it wrote, so the vector holds only those bytes: four
        // for a float or an int32.
        const size_t size = lv2bridge::controlBytes(*table.find(symbol), value, out);
        return std::vector<uint8_t>(out, out + size);
    };
    // Out-of-range values are clamped: 40 becomes band1Gain's maximum of 30.
    EXPECT_EQ(bytes("band1Gain", 40.0f), host::bytesOf(30.0f));
    // NaN gives 0.0 for band1Gain.
    EXPECT_EQ(bytes("band1Gain", std::nanf("")), host::bytesOf(0.0f));
    EXPECT_EQ(bytes("band1Frequency", -1e30f), host::bytesOf(20.0f));
    // An integer pin rounds to the nearest value: 2.6 becomes 3.
    EXPECT_EQ(bytes("band1Type", 2.6f), host::bytesOf(int32_t(3)));
    EXPECT_EQ(bytes("band1Type", 1e9f), host::bytesOf(int32_t(6)));
    // 0 lies below band1Routing's range, so it is clamped up to 1.
    EXPECT_EQ(bytes("band1Routing", 0.0f), host::bytesOf(int32_t(1)));
    EXPECT_EQ(bytes("stereoMode", NAN), host::bytesOf(int32_t(0)));
}

TEST(PluginSection, RefusesWhatCannotFaceOutsideNamingTheLine) {
    const std::string blocks = R"({
  "blocks": { "player": { "builtin": "player", "file": "silence" },
              "eq": { "library": "eqcore", "plugin": "eqcore" },
              "other": { "builtin": "player", "file": "silence" } },
  "connections": [ "player.Left -> eq.Left In" ],
  "plugin": { "uri": "urn:x", "name": "X",
)";
    struct Case {
        const char* ports;
        const char* message;
    };
    const Case cases[] = {
        {R"("controls": [ { "symbol": "1st", "pin": "eq.band1Gain" } ] } })", "t.json:7: a symbol is letters, digits and _"},
        {R"("controls": [ { "symbol": "g", "pin": "eq.band1Gain" }, { "symbol": "g", "pin": "eq.band2Gain" } ] } })",
         "the symbol \"g\" is taken (line 7)"},
        {R"("controls": [ { "symbol": "notify", "pin": "eq.band1Gain" } ] } })", "\"notify\" is taken by the bridge"},
        {R"("controls": [ { "symbol": "g", "pin": "eq.band1Gian" } ] } })", "t.json:7: \"eq.band1Gian\" is no DSP pin"},
        {R"("controls": [ { "symbol": "g", "pin": "eq.Left In" } ] } })", "a control is a DSP value input"},
        {R"("audioInputs": [ { "symbol": "in", "pin": "eq.Left Out" } ] } })", "\"eq\" is not a player"},
        {R"("audioOutputs": [ { "symbol": "out", "pin": "other.Left" } ] } })", "plays a file no plug-in carries"},
        {R"("audioOutputs": [ { "symbol": "out", "pin": "eq.band1Gain" } ] } })", "is not an audio output"},
        {R"("audioOutputs": [ { "symbol": "out", "pin": "nowhere.x" } ] } })", "no block \"nowhere\""},
        {R"("controls": [] } })", "at least one audio input, audio output or control"},
        {R"("controls": [ { "symbol": "g", "pin": "eq.band1Gain", "min": 0 } ] } })", "unknown key \"min\""},
        {R"("controls": [ { "symbol": "g", "pin": "eq.band1Gain" } ], "latency": { "symbol": "d", "pin": "eq.sampling" } } })",
         "t.json:7: the latency is a DSP float output"},
        {R"("controls": [ { "symbol": "g", "pin": "eq.band1Gain" } ], "latency": { "symbol": "g", "pin": "eq.latency" } } })",
         "the symbol \"g\" is taken"},
        {R"("class": "EqualiserPlugin", "controls": [ { "symbol": "g", "pin": "eq.band1Gain" } ] } })",
         "t.json:7: \"EqualiserPlugin\" is not one of LV2's plug-in classes"},
        {R"("version": "2", "controls": [ { "symbol": "g", "pin": "eq.band1Gain" } ] } })", "a version is MINOR.MICRO"},
        {R"("controls": [ { "symbol": "on", "pin": "eq.bypass", "designation": "bypass" } ] } })",
         "a control's designation is \"enabled\""},
        {R"("controls": [ { "symbol": "on", "pin": "eq.band1Active", "designation": "enabled" } ] } })",
         "t.json:7: the host's bypass switch (\"designation\": \"enabled\") names a bool pin"},
        {R"("controls": [ { "symbol": "a", "pin": "eq.bypass", "designation": "enabled" },
                            { "symbol": "b", "pin": "eq.bypass", "designation": "enabled" } ] } })",
         "only one control is the host's bypass switch"},
        {R"("controls": [ { "symbol": "g", "pin": "eq.band1Gain" } ], "outputs": [ { "symbol": "o", "pin": "eq.band2Gain" } ] } })",
         "an output is a DSP value output"},
        {R"("audioInputs": [ { "symbol": "i1", "pin": "player.Left" }, { "symbol": "i2", "pin": "other.Left" } ], "controls": [ { "symbol": "g", "pin": "eq.band1Gain" } ], "presets": [ { "label": "P", "controls": { "gain": 3 } } ] } })",
         "preset \"P\": no control \"gain\""},
        {R"("audioInputs": [ { "symbol": "i1", "pin": "player.Left" }, { "symbol": "i2", "pin": "other.Left" } ], "controls": [ { "symbol": "g", "pin": "eq.band1Gain" } ], "presets": [ { "label": "P", "controls": { "g": 40 } } ] } })",
         "takes -30..30 dB, not 40"},
        {R"("audioInputs": [ { "symbol": "i1", "pin": "player.Left" }, { "symbol": "i2", "pin": "other.Left" } ], "controls": [ { "symbol": "g", "pin": "eq.band1Gain" } ], "presets": [ { "label": "P", "settings": { "eq.band2Gain": 3 } } ] } })",
         "preset \"P\": \"eq.band2Gain\" is no value the plug-in keeps"},
        {R"("audioInputs": [ { "symbol": "i1", "pin": "player.Left" }, { "symbol": "i2", "pin": "other.Left" } ], "controls": [ { "symbol": "g", "pin": "eq.band1Gain" } ], "inlineDisplay": { "response": "player" } } })",
         "\"player\" has no band pins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ports);
        try {
            // Each case must be refused with a PatchError whose message contains the case's text;
            // being accepted is a failure.
            tableOf(blocks + c.ports);
            ADD_FAILURE() << "accepted";
        } catch (const host::PatchError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A malformed URI is refused even though the control list is also empty.
    EXPECT_THROW(tableOf(R"({ "blocks": { "eq": { "library": "eqcore", "plugin": "eqcore" } },
                              "plugin": { "uri": "not a uri", "name": "X", "controls": [] } })"),
                 host::PatchError);
    // A patch with no "plugin" section cannot be made into a port table.
    EXPECT_THROW(tableOf(R"({ "blocks": { "eq": { "library": "eqcore", "plugin": "eqcore" } } })"), host::PatchError);
}

// The equaliser and its editor describe each shared pin alike: a host
// showing eqcore alone (an LV2 host's generic controls) and the editor
// start from the same bands, ranges and names of choices.
TEST(Descriptions, EqcoreAgreesWithTheEditorOnEverySharedPin) {
    const auto eqcore = host::LibraryDescription::load(std::string(SUITE_PLUGIN_DIR) + "/eqcore.json");
    const auto eqscape = host::LibraryDescription::load(std::string(SUITE_PLUGIN_DIR) + "/eqscape.json");
    const auto& editor = *eqscape.findPlugin("MY_eqscape")->gui;
    int shared = 0;
    for (const host::PinDescription& pin : eqcore.findPlugin("eqcore")->dsp->pins) {
        // Audio pins and outputs are skipped, because only the editor's value inputs are compared.
        if (pin.type == host::PinType::Audio || pin.direction == host::PinDirection::Out) continue;  // the editor's are inputs
        // These two pins are eqcore's own and have no counterpart in the editor.
        if (pin.name == "outputGain" || pin.name == "bypass") continue;  // eqcore's own, after the editor's
        const host::PinDescription* other = editor.findPin(pin.name);
        // Every remaining eqcore value input must exist in the editor under the same name.
        ASSERT_NE(other, nullptr) << pin.name;
        SCOPED_TRACE(pin.name);
        ++shared;
        EXPECT_EQ(pin.defaultValue, other->defaultValue);
        EXPECT_EQ(pin.min, other->min);
        EXPECT_EQ(pin.max, other->max);
        EXPECT_EQ(pin.unit, other->unit);
        // Choices are compared in order, value and label both, so a reordered list fails.
        ASSERT_EQ(pin.choices.size(), other->choices.size());
        for (size_t i = 0; i < pin.choices.size(); ++i) {
            EXPECT_EQ(pin.choices[i].value, other->choices[i].value);
            EXPECT_EQ(pin.choices[i].label, other->choices[i].label);
        }
    }
    // 72 shared pins, the same 72 editor controls counted in the Meridian table's port total.
    EXPECT_EQ(shared, 72);
}

}  // namespace
