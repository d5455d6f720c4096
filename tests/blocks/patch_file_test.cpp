// Patch files: a good one read back field by field; a table of bad ones,
// each refused with the file, the line and what is wrong.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/patch_file.h"
#include "host/patch_run.h"
#include "host/values.h"
#include "plugins.h"

namespace {

// Each test file passes its own name to the shared patchRunOptions helper and uses the result
// unchanged unless a test edits its copy.
host::RunOptions options() { return testing_support::patchRunOptions("patch_file"); }

TEST(PatchFile, ReadsEveryPartOfAGoodPatch) {
    const auto patch = host::PatchFile::parse(R"({
  // comments are allowed
  "sampleRate": 44100, "blockSize": 128, "duration": { "samples": 4410 },
  "blocks": {
    "tone": { "builtin": "player", "file": "sine:440:0.5" },
    "editor": { "library": "eqscape", "plugin": "MY_eqscape", "set": { "dbRange": 12, "band1Type": 4, "editLink": true },
                "view": { "width": 300, "height": 200 } },
    "eq": { "library": "eqcore", "plugin": "eqcore" }
  },
  "connections": [ "tone.Left -> eq.Left In", "editor.* -> eq.*" ],
  "schedule": [ { "at": 0.05, "pin": "editor.band1Gain", "value": -3.5 } ],
  "captures": [ { "frame": "editor", "at": { "samples": 100 }, "file": "a.png" },
                { "sound": "eq.Left Out", "file": "b.wav" } ]
})",
                                              "good.json");
    EXPECT_EQ(patch.sampleRate, 44100.0);
    EXPECT_EQ(patch.blockSize, 128);
    ASSERT_TRUE(patch.duration);
    // { "samples": 4410 } converts to exactly 4410 at any rate; a time in seconds would scale with
    // the rate instead.
    EXPECT_EQ(patch.duration->toSamples(44100.0), 4410);
    ASSERT_EQ(patch.blocks.size(), 3u);
    EXPECT_EQ(patch.blocks[0].name, "tone");  // in the file's order
    EXPECT_EQ(patch.blocks[0].file, "sine:440:0.5");
    EXPECT_EQ(patch.blocks[1].plugin, "MY_eqscape");
    EXPECT_EQ(patch.blocks[1].line, 6);
    ASSERT_EQ(patch.blocks[1].set.size(), 3u);
    EXPECT_EQ(patch.blocks[1].set[0].pin, "dbRange");
    // "set" values are kept as their JSON text, "true" included, and are only checked against the
    // pin's type when the run is built.
    EXPECT_EQ(patch.blocks[1].set[0].text, "12");
    EXPECT_EQ(patch.blocks[1].set[2].text, "true");
    EXPECT_EQ(patch.blocks[1].viewSize, (std::pair<int32_t, int32_t>{300, 200}));
    ASSERT_EQ(patch.connections.size(), 2u);
    EXPECT_EQ(patch.connections[0].from.text(), "tone.Left");
    EXPECT_EQ(patch.connections[0].to.text(), "eq.Left In");
    EXPECT_EQ(patch.connections[1].line, 10);
    ASSERT_EQ(patch.schedule.size(), 1u);
    // 0.05 s at 44100 Hz gives 2205 samples.
    EXPECT_EQ(patch.schedule[0].at.toSamples(44100.0), 2205);
    EXPECT_EQ(patch.schedule[0].text, "-3.5");
    ASSERT_EQ(patch.captures.size(), 2u);
    EXPECT_EQ(patch.captures[0].at.toSamples(44100.0), 100);
    // A sound capture holds the list of pins it records; here there is one, eq.Left Out.
    EXPECT_EQ(patch.captures[1].sound.size(), 1u);

    host::PatchRun run(patch, options());
    // The editor block is left out of the run order. Tone precedes eq because its Left output
    // feeds eq.
    EXPECT_EQ(run.runOrder(), (std::vector<std::string>{"tone", "eq"}));
    const auto summary = run.run();
    EXPECT_EQ(summary.samples, 4410);
    // A run stops at its duration exactly: the last host block is shortened, not run whole, so the
    // sample count equals the duration.
    EXPECT_EQ(summary.hostBlocks, 35);  // 34 whole blocks and one of 58 samples
}

// Every case must throw PatchError from parse or from the PatchRun constructor; run() is never
// called. Some faults are caught by the parser (JSON, keys, number ranges) and others only when
// blocks and pins are resolved. Either way the message must open with "bad.json:".
TEST(PatchFile, RefusesBadPatchesNamingTheLineAndTheFault) {
    // Blocks the cases below share, on line 2.
    const std::string blocks = R"("blocks": { "tone": { "builtin": "player", "file": "sine:440" },
  "eq": { "library": "eqcore", "plugin": "eqcore" }, "fft": { "library": "fftfeed", "plugin": "fftfeed" },
  "editor": { "library": "eqscape", "plugin": "MY_eqscape" } },
  "duration": 0.1)";
    struct Case {
        std::string json;
        std::string message;
    };
    const Case cases[] = {
        {"{ \"blocks\": {\n  \"a\": { \"builtin\": \"player\", \"file\": \"sine:1\" },\n}", "bad.json:3: not JSON"},
        {"[]", "bad.json:1: a patch is a JSON object"},
        // A number beyond any type's range (found by the parser fuzzer).
        {"{ \"duration\":\n 7777e77777778 }", "bad.json:2: not JSON"},
        {"{ \"blocks\": {}, \"colour\": 3 }", "bad.json:1: unknown key \"colour\""},
        {"{ \"sampleRate\": -1, " + blocks + " }", "sampleRate must lie in 1..1000000"},
        {"{ \"blockSize\": 0.5, " + blocks + " }", "expected a whole number from 1 to 65536"},
        {"{\n" + blocks + ",\n \"connections\": [ \"tone.Left eq.Left In\" ] }", "bad.json:6: a connection is"},
        {"{\n" + blocks + ",\n \"connections\": [ \"tone.Left -> nowhere.In\" ] }", "bad.json:6: no block \"nowhere\""},
        {"{\n" + blocks + ",\n \"connections\": [ \"tone.Left -> eq.Lft In\" ] }",
         "bad.json:6: block \"eq\" has no pin \"Lft In\""},
        {"{\n" + blocks + ",\n \"connections\": [\n \"tone.Left -> eq.Left In\",\n \"tone.Left -> eq.band1Gain\" ] }",
         "bad.json:8: \"tone.Left\" -> \"eq.band1Gain\": cannot connect an audio pin to a float pin"},
        {"{\n" + blocks + ",\n \"connections\": [ \"eq.Left In -> tone.Left\" ] }", "the first pin is an input"},
        {"{\n" + blocks + ",\n \"connections\": [ \"fft.Spectrum -> editor.viewOpen\" ] }",
         "the second pin is an output"},
        {"{\n" + blocks + ",\n \"connections\": [ \"fft.Spectrum -> editor.zoom\" ] }",
         "cannot connect a blob pin to a float pin"},
        {"{\n" + blocks + ",\n \"connections\": [ \"eq.Left Out -> eq.Right In\" ] }", "feeds itself: a cycle"},
        {R"({ "duration": 1, "blocks": { "a": { "library": "eqcore", "plugin": "eqcore" }, "b": { "library": "eqcore", "plugin": "eqcore" } },
  "connections": [ "a.Left Out -> b.Left In",
   "b.Left Out -> a.Left In" ] })",
         "bad.json:3: the connections make a cycle the host cannot order (a, b)"},
        {"{\n" + blocks + ",\n \"schedule\": [ { \"at\": 0, \"pin\": \"editor.dbRange\", \"value\": \"loud\" } ] }",
         "bad.json:6: pin \"dbRange\" takes a number, not \"loud\""},
        {"{\n" + blocks + ",\n \"schedule\": [ { \"at\": -1, \"pin\": \"editor.dbRange\", \"value\": 1 } ] }",
         "a time in seconds is 0 or more"},
        {"{\n" + blocks + ",\n \"schedule\": [ { \"at\": 0, \"pin\": \"editor.viewOpen\", \"value\": 1 } ] }",
         "pin \"viewOpen\" is an output"},
        {"{ \"duration\": 1, \"blocks\": { \"x\": { \"library\": \"nothing\", \"plugin\": \"x\" } } }",
         "bad.json:1: no library \"nothing\""},
        {"{ \"duration\": 1, \"blocks\": { \"x\": { \"library\": \"fftfeed\", \"plugin\": \"fft\" } } }",
         "no plug-in \"fft\""},
        {"{ \"duration\": 1, \"blocks\": { \"x\": { \"builtin\": \"mixer\" } } }", "unknown built-in block \"mixer\""},
        {"{ \"blocks\": {\n \"x\": { \"builtin\": \"player\", \"file\": \"missing.flac\" } } }",
         "bad.json:2: audio source \"missing.flac\" is neither"},
        {R"({ "duration": 100000, "blocks": { "eq": { "library": "eqcore", "plugin": "eqcore" } },
  "captures": [ { "sound": "eq.Left Out", "file": "x.wav" } ] })",
         "is too long for a .wav file, which holds at most 22369 s of it (4 GB)"},
        {"{ \"blocks\": { \"x\": { \"library\": \"eqcore\", \"plugin\": \"eqcore\" } } }", "give a \"duration\""},
        // The host's equaliser block is gone: eqcore is a plug-in like any other.
        {"{ \"duration\": 1, \"blocks\": { \"x\": { \"builtin\": \"equaliser\" } } }",
         "unknown built-in block \"equaliser\" (player, follower; the equaliser is the plug-in eqcore)"},
        {"{\n" + blocks + ",\n \"captures\": [ { \"frame\": \"eq\", \"at\": 0, \"file\": \"x.png\" } ] }",
         "bad.json:6: block \"eq\" has no view"},
        {"{\n" + blocks + ",\n \"captures\": [ { \"sound\": \"editor.zoom\", \"file\": \"x.wav\" } ] }",
         "\"editor.zoom\" is not an audio output"},
    };
    // SCOPED_TRACE prints the whole JSON of a failing case, since the table itself has no names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            const auto patch = host::PatchFile::parse(c.json, "bad.json");
            host::PatchRun run(patch, options());
            ADD_FAILURE() << "accepted";
        } catch (const host::PatchError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            // rfind with a start of 0 finds the text only at position 0, so this checks that the
            // message begins with the file name.
            EXPECT_EQ(message.rfind("bad.json:", 0), 0u) << message;
        }
    }
}

// A version-2 module's output may feed a GUI pin. After the run, levelmap's "Range dB" holds
// hostclock's SAMPLERATE, which is the patch's 48000.
TEST(PatchFile, CarriesAVersion2ModulesOutputToAGuiPin) {
    const auto patch = host::PatchFile::parse(R"({ "sampleRate": 48000, "duration": 0.01,
  "blocks": { "clock": { "library": "hostclock", "plugin": "hostclock" },
              "map": { "library": "levelmap", "plugin": "levelmap" } },
  "connections": [ "clock.SAMPLERATE -> map.Range dB" ] })",
                                              "v2.json");
    host::PatchRun run(patch, options());
    run.run();
    EXPECT_EQ(host::floatOf(run.guiPinValue("map", "Range dB")), 48000.0f);

    // The reverse is refused: a connection into the version-2 clock's SAMPLERATE pin. The
    // patch-blocks test records that version-2 halves have no driven inputs.
    const auto driven = host::PatchFile::parse(R"({ "duration": 0.01,
  "blocks": { "clock": { "library": "hostclock", "plugin": "hostclock" }, "pitch": { "library": "cvpitch", "plugin": "cvpitch" } },
  "connections": [ "pitch.Hz -> clock.SAMPLERATE" ] })",
                                               "v2.json");
    // The temporary PatchRun is built only for its constructor, which must throw.
    EXPECT_THROW(host::PatchRun(driven, options()), host::PatchError);
}

TEST(PatchFile, WarnsOfValuesScheduledPastTheEnd) {
    const auto patch = host::PatchFile::parse(R"({ "duration": 0.01, "blocks": { "eq": { "library": "eqcore", "plugin": "eqcore" } },
  "schedule": [ { "at": 2, "pin": "eq.band1Gain", "value": 3 } ] })",
                                              "late.json");
    host::PatchRun run(patch, options());
    ASSERT_EQ(run.warnings().size(), 1u);
    EXPECT_NE(run.warnings()[0].find("late.json:2: \"eq.band1Gain\" is scheduled at 2 s, after the run's end"),
              std::string::npos)
        << run.warnings()[0];
}

// An editor left drawing for another rate than the patch runs at is named,
// with how to give it the rate; one that is given the rate (set, scheduled,
// or wired from the host's clock) is not.
TEST(PatchFile, WarnsOfAViewLeftAtAnotherSampleRate) {
    // The rate is 44100 whenever a warning is expected: eqscape's default (see PatchValues) or the
    // value set. This is why a single warning text fits both warned cases.
    struct Case {
        const char* what;
        const char* set;    // the editor's "set"
        const char* clock;  // a block of the host's clock, or nothing
        const char* rest;   // connections, schedule
        bool warned;
    };
    const char* clock = R"(, "clock": { "library": "hostclock", "plugin": "hostclock" })";
    const Case cases[] = {
        {"left at its default", "{}", "", "", true},
        {"set to another rate", R"({ "sampleRate": 44100 })", "", "", true},
        {"set to the patch's", R"({ "sampleRate": 48000 })", "", "", false},
        {"scheduled", "{}", "", R"(, "schedule": [ { "at": 0, "pin": "editor.sampleRate", "value": 48000 } ])", false},
        {"fed by the host's clock", "{}", clock, R"(, "connections": [ "clock.SAMPLERATE -> editor.sampleRate" ])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // c.set closes the editor's "set", the next " }" closes the editor block and c.clock may
        // add a second block. The following " }" closes "blocks", and c.rest adds connections or a
        // schedule before the final brace.
        const std::string text = std::string(R"({ "sampleRate": 48000, "duration": 0.01, "blocks": {
  "editor": { "library": "eqscape", "plugin": "MY_eqscape", "set": )") +
                                 c.set + " }" + c.clock + " }" + c.rest + " }";
        host::PatchRun run(host::PatchFile::parse(text, "rate.json"), options());
        const auto& warnings = run.warnings();
        // A warning counts only if it names the mismatch and also suggests the SAMPLERATE
        // connection as the remedy.
        const bool warned = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
            return w.find("\"editor.sampleRate\" is 44100 Hz and nothing feeds it, but the patch runs at 48000 Hz") !=
                       std::string::npos &&
                   w.find("SAMPLERATE -> editor.sampleRate") != std::string::npos;
        });
        EXPECT_EQ(warned, c.warned) << text;
        // The editor's GUI pin is read after the run, so set, scheduled and wired values have all
        // been delivered.
        run.run();
        EXPECT_EQ(host::floatOf(run.guiPinValue("editor", "sampleRate")), c.warned ? 44100.0f : 48000.0f);
    }
}

}  // namespace
