// Pin values in the host's text forms, and the event records it builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

#include "host/description.h"
#include "host/error.h"
#include "host/event_list.h"
#include "host/pin_range.h"
#include "host/values.h"

namespace {

using host::PinType;

// Each text is parsed and printed back. Floats print with 9 significant digits, so "0.1" shows as
// the nearest float, 0.100000001; "0x10" is read as hex, giving 16; a blob is written as hex byte
// pairs, and empty text is an empty blob.
TEST(Values, ParseAndPrintEachType) {
    struct Case {
        PinType type;
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {PinType::Float, "440", "440"},     {PinType::Float, "0.1", "0.100000001"},
        {PinType::Float, "-inf", "-inf"},   {PinType::Int, "-7", "-7"},
        {PinType::Int, "0x10", "16"},       {PinType::Bool, "true", "true"},
        {PinType::Bool, "0", "false"},      {PinType::Blob, "00ff10", "00ff10"},
        {PinType::Blob, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host::formatValue(c.type, host::parseValue(c.type, c.text)), c.printed);
    }
}

// Refused: an empty float, trailing characters, a fraction for an int, an int above 2147483647, a
// bool word other than those taken, an odd number of hex digits, and letters that are not hex.
TEST(Values, RefuseTextThatIsNotAValueOfTheType) {
    const std::pair<PinType, const char*> cases[] = {
        {PinType::Float, ""},  {PinType::Float, "1.5x"}, {PinType::Int, "1.5"},  {PinType::Int, "9999999999"},
        {PinType::Bool, "yes"}, {PinType::Blob, "abc"},   {PinType::Blob, "zz"},
    };
    for (const auto& [type, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(host::parseValue(type, text), host::HostError);
    }
}

// A float pin holding 2 bytes is printed as raw hex instead of as a number, while floatOf refuses
// it.
TEST(Values, PrintValuesOfAnUnexpectedSizeAsBytes) {
    EXPECT_EQ(host::formatValue(PinType::Float, host::Bytes{1, 2}), "bytes:0102");
    EXPECT_THROW(host::floatOf(host::Bytes{1, 2}), host::HostError);
}

// Two-, three- and four-byte UTF-8 sequences decode to é, € and a code point above U+FFFF, which
// becomes a surrogate pair; a lead byte with no continuation, and the byte 0xff, which UTF-8 never
// uses, are refused.
TEST(Values, ConvertIdsToUtf16) {
    EXPECT_EQ(host::toUtf16("MY_eqscape"), u"MY_eqscape");
    EXPECT_EQ(host::toUtf16("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"), u"\u00e9\u20ac\U0001F3B5");
    EXPECT_THROW(host::toUtf16("\xc3"), host::HostError);
    EXPECT_THROW(host::toUtf16("\xff"), host::HostError);
}

// One rule for the values a user gives: finite, inside the described range,
// one of the described choices; the message names the pin and its range.
TEST(PinRange, RefusesWhatThePinDoesNotTakeNamingPinAndRange) {
    // Three kinds of pin: a bounded float with a unit, an int whose choices leave a gap at 2, and
    // a float with no bounds at all.
    host::PinDescription gain;
    gain.name = "band1Gain";
    gain.type = host::PinType::Float;
    gain.min = -30, gain.max = 30, gain.unit = "dB";
    host::PinDescription type;
    type.name = "analyser";
    type.type = host::PinType::Int;
    type.min = 0, type.max = 3;
    type.choices = {{0, "OFF"}, {1, "INPUT"}, {3, "IN V OUT"}};
    host::PinDescription free;
    free.name = "Volts";
    free.type = host::PinType::Float;
    struct Case {
        const host::PinDescription& pin;
        host::Bytes value;
        const char* message;  // nullptr: taken
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Both bounds are taken. NaN is refused, and so is 2 although it lies inside 0..3, because it
    // is not a choice. The unbounded pin takes 1e30 but not -inf.
    const Case cases[] = {
        {gain, host::bytesOf(30.0f), nullptr},
        {gain, host::bytesOf(-30.0f), nullptr},
        {gain, host::bytesOf(40.0f), "pin \"band1Gain\" takes -30..30 dB, not 40"},
        {gain, host::bytesOf(std::nanf("")), "takes -30..30 dB, not nan"},
        {type, host::bytesOf(int32_t(3)), nullptr},
        {type, host::bytesOf(int32_t(2)), "pin \"analyser\" takes 0..3 (0 OFF, 1 INPUT, 3 IN V OUT), not 2"},
        {type, host::bytesOf(int32_t(-1)), "not -1"},
        {free, host::bytesOf(1e30f), nullptr},
        {free, host::bytesOf(-inf), "pin \"Volts\" takes any number, not -inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pin.name + " " + host::formatValue(c.pin.type, c.value));
        // outOfRange returns nullopt when the value is taken, and otherwise a message that is
        // checked by substring.
        const auto why = host::outOfRange(c.pin, c.value);
        if (c.message == nullptr) {
            EXPECT_EQ(why, std::nullopt);
        } else {
            ASSERT_TRUE(why.has_value());
            EXPECT_NE(why->find(c.message), std::string::npos) << *why;
        }
    }
    // A value of the wrong size is refused with its byte count instead of being read as a float.
    EXPECT_NE(host::outOfRange(gain, host::Bytes{1, 2})->find("a float value has 4 bytes, not 2"), std::string::npos);
}

// Every minimum and maximum a description documents is taken when a user
// types it as the range is printed ("0.4" on a -0.4..0.4 pin, whose float is
// 0.400000006), and the next float beyond it is not.
TEST(PinRange, TakesEveryDocumentedBoundAsWritten) {
    int bounds = 0;
    // Walks every description file in the plug-in directory and tests both halves of each plug-in.
    for (const auto& file : std::filesystem::directory_iterator(SUITE_PLUGIN_DIR)) {
        if (file.path().extension() != ".json") continue;
        for (const auto& plugin : host::LibraryDescription::load(file.path()).plugins)
            for (const auto* half : {&plugin.dsp, &plugin.gui}) {
                if (!*half) continue;
                for (const host::PinDescription& pin : (*half)->pins) {
                    if (pin.type != PinType::Float && pin.type != PinType::Int) continue;
                    // outward is -1 for the minimum and +1 for the maximum, so the step below goes
                    // away from the range on each side.
                    for (const auto& [bound, outward] : {std::pair{pin.min, -1.0f}, std::pair{pin.max, 1.0f}}) {
                        if (!bound) continue;
                        SCOPED_TRACE(file.path().filename().string() + " " + pin.name);
                        char text[32];
                        // The bound is printed as a user would type it, and parsing that text must
                        // land on a value the pin takes.
                        std::snprintf(text, sizeof text, "%.9g", *bound);
                        EXPECT_EQ(host::outOfRange(pin, host::parseValue(pin.type, text)), std::nullopt) << text;
                        // Only floats without choices are probed one step outside; for ints and
                        // choice pins the next float up or down has no meaning.
                        if (pin.type == PinType::Float && pin.choices.empty()) {
                            // The bound is converted to float before stepping, so beyond is
                            // exactly one float past what the pin stores.
                            const float beyond = std::nextafter(float(*bound), outward * std::numeric_limits<float>::infinity());
                            EXPECT_NE(host::outOfRange(pin, host::bytesOf(beyond)), std::nullopt) << beyond;
                        }
                        ++bounds;
                    }
                }
            }
    }
    // The count guards against a directory that yields no bounds, where the loop would pass
    // without testing anything.
    EXPECT_GT(bounds, 100);  // the equaliser's, the editor's, the meter's...
}

// The builder calls chain, and each call adds an event at the end of the list that head starts.
TEST(EventList, PutsShortValuesInTheWordsAndLongOnesBehindExtraData) {
    host::EventList list;
    const host::Bytes twelve{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    list.value(0, 1, 2.5f).value(3, 2, host::Bytes{9, 8, 7, 6, 5, 4, 3, 2}).value(3, 4, twelve).start(7);
    const mp::TimedEvent* e = list.head();
    ASSERT_NE(e, nullptr);
    float f;
    // A 4-byte float sits in the first word; size is 4 and no extra data is attached.
    std::memcpy(&f, &e->valueWord0, 4);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(e->size, 4);
    EXPECT_EQ(e->extraData, nullptr);
    e = e->next;
    EXPECT_EQ(e->size, 8);
    // An 8-byte value fills both words: the bytes 5, 4, 3, 2 in the second word read as
    // 0x02030405, the low byte first.
    EXPECT_EQ(e->valueWord1, 0x02030405);
    EXPECT_EQ(e->extraData, nullptr);
    e = e->next;
    // Twelve bytes do not fit in the two words, so they are carried behind extraData.
    ASSERT_NE(e->extraData, nullptr);
    EXPECT_EQ(std::memcmp(e->extraData, twelve.data(), 12), 0);
    e = e->next;
    // start(7) adds a start event at time 7, the last event in the list.
    EXPECT_EQ(e->type, mp::MP_EVENT_START);
    EXPECT_EQ(e->time, 7);
    EXPECT_EQ(e->next, nullptr);
}

}  // namespace
