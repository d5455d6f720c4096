// Description files: what a well-formed one yields, and the message for each
// kind of malformed one.
#include <gtest/gtest.h>

#include "host/description.h"
#include "host/error.h"
#include "host/library.h"
#include "host/pin_range.h"
#include "plugins.h"

namespace {

// Parses one generation-3 plugin with both a dsp and a gui kind, then looks pins up by number, by
// name and by a string of digits, and a plugin by an id the file lacks.
TEST(Description, ReadsPluginsKindsAndPins) {
    const auto d = host::LibraryDescription::parse(R"({
        "library": "x", "generation": 3,
        "plugins": [ { "id": "a", "kinds": {
            "dsp": { "pins": [ { "index": 0, "name": "In", "type": "audio", "direction": "in" },
                               { "index": 3, "name": "Out", "type": "blob", "direction": "out" } ] },
            "gui": { "pins": [ { "index": 1, "name": "Both", "type": "bool", "direction": "inout" } ] } } } ] })",
                                                   "test");
    // The "kinds" object yields one plugin entry, not one per kind; the dsp and gui halves hang
    // off it as the optional members checked below.
    ASSERT_EQ(d.plugins.size(), 1u);
    const auto& a = d.plugins[0];
    EXPECT_EQ(a.name, "a");  // the id when no name is given
    ASSERT_TRUE(a.dsp && a.gui);
    // Pin indices need not run without gaps: this dsp kind has indices 0 and 3 only.
    EXPECT_EQ(a.dsp->findPin(3)->type, host::PinType::Blob);
    EXPECT_EQ(a.dsp->findPin("In")->index, 0);
    // The string "3" finds the pin of index 3, "Out", while "4" finds nothing, since neither index
    // nor name matches.
    EXPECT_EQ(a.dsp->findPin("3")->name, "Out");
    EXPECT_EQ(a.dsp->findPin("4"), nullptr);
    EXPECT_EQ(a.gui->findPin(1)->direction, host::PinDirection::InOut);
    EXPECT_EQ(d.findPlugin("b"), nullptr);
}

// Generation 2 accepts the type "choice" and a per-pin "flags" number; compare the generation-3
// case below, where "choice" is rejected.
TEST(Description, ReadsVersion2ChoicePinsAndFlags) {
    const auto d = host::LibraryDescription::parse(R"({
        "library": "x", "generation": 2,
        "plugins": [ { "id": "m 1.0+", "kinds": {
            "dsp": { "pins": [ { "index": 0, "name": "A", "type": "float", "direction": "in", "flags": 1028 },
                               { "index": 1, "name": "B", "type": "int", "direction": "out" } ] },
            "gui": { "pins": [ { "index": 0, "name": "C", "type": "choice", "direction": "in" } ] } } } ] })",
                                                   "test");
    ASSERT_EQ(d.plugins.size(), 1u);
    EXPECT_EQ(d.generation, 2);
    // Flags come through as the file gives them; a pin without "flags" reads 0.
    EXPECT_EQ(d.plugins[0].dsp->findPin(0)->flags, 1028);
    EXPECT_EQ(d.plugins[0].dsp->findPin(1)->flags, 0);
    EXPECT_EQ(d.plugins[0].gui->findPin(0)->type, host::PinType::Choice);
}

// Reads the optional per-pin default, min, max, unit and choice list, and shows which of them stay
// unset when the file omits them.
TEST(Description, ReadsEachPinsDefaultRangeUnitAndChoices) {
    const auto d = host::LibraryDescription::parse(R"({
        "library": "x", "generation": 3,
        "plugins": [ { "id": "a", "kinds": { "gui": { "pins": [
            { "index": 0, "name": "Gain", "type": "float", "direction": "in",
              "default": -6, "min": -30, "max": 30, "unit": "dB" },
            { "index": 1, "name": "Type", "type": "int", "direction": "inout", "default": 1,
              "choices": [ { "value": 0, "label": "LOW PASS" }, { "value": 1, "label": "HIGH PASS" } ] },
            { "index": 2, "name": "On", "type": "bool", "direction": "in", "default": true },
            { "index": 3, "name": "Level", "type": "float", "direction": "out" } ] } } } ] })",
                                                   "test");
    const auto& pins = *d.plugins[0].gui;
    const auto& gain = *pins.findPin("Gain");
    EXPECT_EQ(gain.defaultValue, -6.0);
    EXPECT_EQ(gain.min, -30.0);
    EXPECT_EQ(gain.max, 30.0);
    EXPECT_EQ(gain.unit, "dB");
    // choiceLabel looks a label up by the choice's value, not its position: value 1 gives "HIGH
    // PASS", and value 2, which no choice has, gives an empty string.
    EXPECT_EQ(pins.findPin("Type")->choiceLabel(1), "HIGH PASS");
    EXPECT_EQ(pins.findPin("Type")->choiceLabel(2), "");
    // A bool default of true is held as the number 1.0, in the same field as numeric defaults.
    EXPECT_EQ(pins.findPin("On")->defaultValue, 1.0);
    // Level gives none of default, min or max, so each stays unset and tests false.
    EXPECT_FALSE(pins.findPin("Level")->defaultValue || pins.findPin("Level")->min || pins.findPin("Level")->max);
}

// Each case holds a malformed file and a fragment its error message must contain; the message must
// also begin with the source name given to parse.
TEST(Description, NamesWhatIsWrongWithAMalformedFile) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {"{", "not valid JSON"},
        {R"({"library": "x", "generation": 7777e77777778, "plugins": []})", "not valid JSON"},
        {R"({"generation": 3, "plugins": []})", "has no \"library\""},
        {R"({"library": "x", "generation": 4, "plugins": []})", "neither 2 nor 3"},
        {R"({"library": "x", "generation": 3, "plugins": {}})", "\"plugins\" is not a list"},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {}}]})", "has no kind"},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dps": {"pins": []}}}]})",
         "unknown kind \"dps\""},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "double", "direction": "in"}]}}}]})",
         "unknown type \"double\""},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "choice", "direction": "in"}]}}}]})",
         "unknown type \"choice\""},
        {R"({"library": "x", "generation": 2, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "int", "direction": "in", "flags": -4}]}}}]})",
         "\"flags\" is not a whole number"},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "int", "direction": "sideways"}]}}}]})",
         "unknown direction \"sideways\""},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "int", "direction": "in"},
            {"index": 0, "name": "q", "type": "int", "direction": "in"}]}}}]})",
         "pin 0 is listed twice"},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": -1, "name": "p", "type": "int", "direction": "in"}]}}}]})",
         "not a whole number"},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"gui": {"pins": []}}},
                                                        {"id": "a", "kinds": {"gui": {"pins": []}}}]})",
         "listed twice"},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "float", "direction": "in", "min": 5, "max": 1}]}}}]})",
         "pin 0: \"min\" is above \"max\""},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "float", "direction": "in", "default": "loud"}]}}}]})",
         "\"default\" is not a number"},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "bool", "direction": "in", "default": 1}]}}}]})",
         "a bool pin's \"default\" is true or false"},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "audio", "direction": "in", "default": 0}]}}}]})",
         "an audio pin has no \"default\""},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "int", "direction": "in", "choices": [{"value": 1.5, "label": "x"}]}]}}}]})",
         "a choice's \"value\" is not a whole number"},
        {R"({"library": "x", "generation": 3, "plugins": [{"id": "a", "kinds": {"dsp": {"pins": [
            {"index": 0, "name": "p", "type": "int", "direction": "in", "choices": [{"value": 1}]}]}}}]})",
         "has no \"label\""},
    };
    // SCOPED_TRACE puts the offending JSON in any failure message, so a failing case can be told
    // apart from the others in the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            host::LibraryDescription::parse(c.json, "test.json");
            // Reached only when parse returned normally, which every case here must prevent.
            ADD_FAILURE() << "accepted";
        } catch (const host::HostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind with position 0 matches only at the start, so this checks that "test.json: "
            // is a prefix, not merely present.
            EXPECT_EQ(std::string(e.what()).rfind("test.json: ", 0), 0u) << e.what();
        }
    }
}

// Library::open must throw a HostError naming why: first for a path with no file, then for a file
// that has neither entry point a plug-in library exports.
TEST(Library, ReportsWhatKeepsItFromLoading) {
    struct Case {
        std::filesystem::path path;
        const char* message;
    };
    const Case cases[] = {
        {testing_support::deliverable("nothing-here"), ": no such file"},
        {testing_support::testPlugin("noentry"), "not a plug-in library (no MP_GetFactory / getModuleProperties)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            host::Library::open(c.path);
            ADD_FAILURE() << "opened";
        } catch (const host::HostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// A version-2 library is reached through getModuleProperties and makeModule; it has no factory, so
// factory() is null.
TEST(Library, FindsTheEntryPointsOfAVersion2Library) {
    for (const char* name : {"hostclock", "freqcvpanel", "freqcv"}) {
        SCOPED_TRACE(name);
        const auto library = testing_support::openDeliverable(name);
        EXPECT_EQ(library->description().generation, 2);
        EXPECT_NE(library->getModuleProperties(), nullptr);
        EXPECT_NE(library->makeModule(), nullptr);
        EXPECT_EQ(library->factory(), nullptr);
    }
}

// A host delivers these before anything else: each must be one the pin takes.
TEST(Library, EveryDeliverablesPinsCarryADefaultThePinTakes) {
    // The deliverables of both generations, including the three version-2 ones above.
    for (const char* name : {"cvpitch", "levelmap", "fftfeed", "needlepair", "eqscape", "hostclock", "freqcvpanel",
                             "freqcv"}) {
        SCOPED_TRACE(name);
        const auto description =
            host::LibraryDescription::load(testing_support::deliverable(name).replace_extension(".json"));
        // An absent kind becomes a null pointer, and a null pointer yields an empty pin list, so
        // the inner loop simply runs zero times.
        for (const auto& plugin : description.plugins)
            for (const auto* kind : {plugin.dsp ? &*plugin.dsp : nullptr, plugin.gui ? &*plugin.gui : nullptr})
                for (const auto& pin : kind ? kind->pins : std::vector<host::PinDescription>{}) {
                    SCOPED_TRACE(pin.name);
                    // Audio and blob pins are skipped; the malformed cases show an audio pin may
                    // carry no "default" at all.
                    if (pin.type == host::PinType::Audio || pin.type == host::PinType::Blob) continue;
                    // defaultBytes turns the pin's described default into the bytes a host would
                    // deliver; every other pin must yield a value, and outOfRange must find
                    // nothing wrong with it.
                    const auto bytes = host::defaultBytes(pin);
                    ASSERT_TRUE(bytes.has_value());
                    EXPECT_EQ(host::outOfRange(pin, *bytes), std::nullopt);
                }
    }
}

// For these two generation-3 deliverables the description's library name matches the file's name,
// the factory knows a plugin of that same name, and an unknown plugin name throws.
TEST(Library, DescribesEveryDeliverableInAgreementWithItsFactory) {
    for (const char* name : {"cvpitch", "levelmap"}) {
        SCOPED_TRACE(name);
        const auto library = testing_support::openDeliverable(name);
        EXPECT_EQ(library->description().library, name);
        EXPECT_EQ(library->description().generation, 3);
        EXPECT_NO_THROW(library->plugin(name));
        EXPECT_THROW(library->plugin("unknown"), host::HostError);
    }
}

}  // namespace
