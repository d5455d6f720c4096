// The values a patch gives its modules: each module's description defaults
// first, then the patch's own; values outside a pin's range refused with the
// line, the pin and the range.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "host/audio_source.h"

#include "host/patch_file.h"
#include "host/patch_run.h"
#include "plugins.h"

namespace {

// Each test file passes its own name to the shared patchRunOptions helper; the capture test below
// edits its copy's outDir and interrupted.
host::RunOptions options() { return testing_support::patchRunOptions("patch_values"); }

// The description's defaults are delivered first and the patch's "set" after them, so a pin named
// in "set" takes the patch's value and every other pin keeps its default. floatOf or intOf is used
// according to each pin's type.
TEST(PatchValues, DeliversTheDescriptionDefaultsBeforeThePatchsValues) {
    const auto patch = host::PatchFile::parse(R"({ "duration": 0.01,
  "blocks": { "editor": { "library": "eqscape", "plugin": "MY_eqscape", "set": { "dbRange": 24 } },
              "meter": { "library": "needlepair", "plugin": "MY_needlepair" } } })",
                                              "defaults.json");
    host::PatchRun run(patch, options());
    run.run();
    EXPECT_EQ(host::floatOf(run.guiPinValue("editor", "dbRange")), 24.0f);  // the patch's
    EXPECT_EQ(host::floatOf(run.guiPinValue("editor", "zoom")), 1.0f);      // the defaults'
    EXPECT_EQ(host::floatOf(run.guiPinValue("editor", "sampleRate")), 44100.0f);
    EXPECT_EQ(host::floatOf(run.guiPinValue("editor", "band1Frequency")), 40.0f);
    EXPECT_EQ(host::intOf(run.guiPinValue("editor", "band10Type")), 6);
    EXPECT_EQ(host::intOf(run.guiPinValue("meter", "Mode")), 1);
}

// Each value is refused when the run is built, with the file, line, pin, range, unit and the
// value. The scheduled 1e308 is reported as "inf", so it is converted to the pin's float before
// the check. An enumerated pin lists its labels in the range.
TEST(PatchValues, RefusesValuesOutsideThePinsRange) {
    const std::string blocks = R"("duration": 0.01, "blocks": { "editor": { "library": "eqscape", "plugin": "MY_eqscape",)";
    struct Case {
        std::string json;
        std::string message;
    };
    const Case cases[] = {
        {"{" + blocks + "\n \"set\": { \"band1Gain\": 40 } } } }",
         "range.json:2: pin \"band1Gain\" takes -30..30 dB, not 40"},
        {"{" + blocks + " \"set\": {} } },\n \"schedule\": [ { \"at\": 0, \"pin\": \"editor.band2Bandwidth\", "
                        "\"value\": 1e308 } ] }",
         "range.json:2: pin \"band2Bandwidth\" takes 0.1..5 octaves, not inf"},
        {"{" + blocks + "\n \"set\": { \"analyser\": 7 } } } }",
         "range.json:2: pin \"analyser\" takes 0..3 (0 OFF, 1 INPUT, 2 OUTPUT, 3 IN V OUT), not 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            host::PatchRun run(host::PatchFile::parse(c.json, "range.json"), options());
            ADD_FAILURE() << "accepted";
        } catch (const host::PatchError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// What a newcomer gets wrong, answered with the real cause.
TEST(PatchValues, NamesTheRealCauseOfAFault) {
    const std::string blocks = R"("duration": 0.01, "blocks": { "fft": { "library": "fftfeed", "plugin": "fftfeed" },
  "tone": { "builtin": "player", "file": "sine:440" } })";
    struct Case {
        std::string json;
        std::string message;
    };
    // "a.wav" and "./a.wav" count as the same file, while the message quotes the second as
    // written. A time of 1e9 s and a duration of 2e7 s both exceed the 10000000 s limit. A zero
    // duration and one under a sample (1e-9 s) get different messages. An empty name or one ending
    // in "/" is refused because it names no file.
    const Case cases[] = {
        {"{" + blocks + ",\n \"connections\": [ \"fft.Signal 1 -> fft.Signal 2\" ] }", "the first pin is an input"},
        {"{" + blocks + ",\n \"connections\": [ \"tone.Left -> fft.Spectrum\" ] }", "the second pin is an output"},
        {"{" + blocks + ",\n \"connections\": [ \"tone.Left -> fft.Signal 1\",\n \"tone.Left -> fft.Signal 1\" ] }",
         "values.json:4: \"tone.Left -> fft.Signal 1\" is given twice (also on line 3"},
        {"{" + blocks + ",\n \"captures\": [ { \"sound\": \"tone.Left\", \"file\": \"a.wav\" },\n"
                        " { \"sound\": \"tone.Right\", \"file\": \"./a.wav\" } ] }",
         "values.json:4: \"./a.wav\" is captured twice (also on line 3"},
        {"{" + blocks + ",\n \"captures\": [ { \"sound\": \"tone.Left\", \"file\": \"out.mp3\" } ] }",
         "out.mp3: cannot write a .mp3 file (this writer makes .wav, .flac, .aiff, .aif, .ogg)"},
        {"{ \"duration\": 0.01, \"blocks\": { \"m\": { \"library\": \"needlepair\", \"plugin\": \"MY_needlepair\" } },\n"
         " \"captures\": [ { \"frame\": \"m\", \"at\": 0, \"file\": \"m.jpg\" } ] }",
         "values.json:2: m.jpg: cannot write a .jpg file (this writer makes .png)"},
        {"{" + blocks + ",\n \"schedule\": [ { \"at\": 1e9, \"pin\": \"fft.Spare 1\", \"value\": 1 } ] }",
         "values.json:3: \"at\" is 1e+09 s: a time in seconds is below 10000000"},
        {"{ \"duration\": 2e7, \"blocks\": { \"tone\": { \"builtin\": \"player\", \"file\": \"sine:440\" } } }",
         "values.json:1: \"duration\" is 20000000 s: a time in seconds is below 10000000"},
        {"{ \"duration\": 0, \"blocks\": { \"tone\": { \"builtin\": \"player\", \"file\": \"sine:440\" } } }",
         "\"duration\" is 0: a run lasts at least one sample"},
        {"{ \"duration\": 1e-9, \"blocks\": { \"tone\": { \"builtin\": \"player\", \"file\": \"sine:440\" } } }",
         "\"duration\" is shorter than one sample"},
        {"{ \"sampleRate\": 44100.5, \"blocks\": { \"tone\": { \"builtin\": \"player\", \"file\": \"sine:440\" } } }",
         "values.json:1: sampleRate is a whole number of Hz, not 44100.5"},
        {"{" + blocks + ",\n \"captures\": [ { \"sound\": \"tone.Left\", \"file\": \"\" } ] }",
         "values.json:3: a capture's \"file\" names a file, not \"\""},
        {"{" + blocks + ",\n \"captures\": [ { \"sound\": \"tone.Left\", \"file\": \"out/\" } ] }",
         "a capture's \"file\" names a file, not \"out/\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            host::PatchRun run(host::PatchFile::parse(c.json, "values.json"), options());
            ADD_FAILURE() << "accepted";
        } catch (const host::PatchError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Loading a folder as a patch is refused with PatchError and not read as text.
    try {
        host::PatchFile::load(SUITE_PLUGIN_DIR);
        ADD_FAILURE() << "a folder read as a patch";
    } catch (const host::PatchError& e) {
        EXPECT_NE(std::string(e.what()).find("is a folder, not a patch file"), std::string::npos) << e.what();
    }
}

// A capture is written under a temporary name and renamed when complete; a
// folder that cannot be made is named as the cause.
TEST(PatchValues, WritesEachCaptureWholeUnderItsOwnName) {
    // The patch gives no sample rate, so the run uses 48000 Hz: 0.01 s is 480 samples.
    const auto patch = host::PatchFile::parse(R"({ "duration": 0.01,
  "blocks": { "tone": { "builtin": "player", "file": "sine:440" } },
  "captures": [ { "sound": "tone.Left", "file": "tone.wav" } ] })",
                                              "whole.json");
    auto o = options();
    o.outDir /= "whole";
    // The folder is cleared first so that the listing below sees only this run's files.
    std::filesystem::remove_all(o.outDir);
    const host::RunSummary summary = host::PatchRun(patch, o).run();
    EXPECT_TRUE(std::filesystem::is_regular_file(o.outDir / "tone.wav"));
    ASSERT_EQ(summary.sounds.size(), 1u);  // with the levels its writer took
    EXPECT_EQ(summary.sounds[0].file, o.outDir / "tone.wav");
    EXPECT_EQ(summary.sounds[0].levels.samples, 480);  // 0.01 s at 48000 Hz
    for (const auto& entry : std::filesystem::directory_iterator(o.outDir))
        EXPECT_EQ(entry.path().filename(), "tone.wav");  // no temporary file left
    // A run stopped from outside (Ctrl-C) removes the file it was writing.
    const std::atomic<bool> interrupted{true};
    o.interrupted = &interrupted;
    o.outDir /= "stopped";
    try {
        host::PatchRun(patch, o).run();
        ADD_FAILURE() << "not interrupted";
    } catch (const host::HostError& e) {
        EXPECT_NE(std::string(e.what()).find("interrupted at 0 s of 0.01 s; nothing was written"), std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_empty(o.outDir));
    // Cleared so the next case tests making the folder and nothing else.
    o.interrupted = nullptr;
#ifndef _WIN32
    // /dev/null is not a folder, so no folder can be made under it. The error comes from the
    // PatchRun constructor. Not run on Windows, which has no such path.
    o.outDir = "/dev/null/whole";
    try {  // found as the patch is built, before a block runs
        host::PatchRun run(patch, o);
        ADD_FAILURE() << "written under /dev/null";
    } catch (const host::HostError& e) {
        EXPECT_NE(std::string(e.what()).find("cannot make the folder /dev/null/whole for tone.wav"), std::string::npos)
            << e.what();
    }
#endif
}

// Files whose header gives no length, as sox writes them: a FLAC streamed to a
// pipe, and one of no samples at all. Both are read to their end.
TEST(AudioSource, ReadsSoundFilesWhoseHeaderGivesNoLength) {
    // sox makes both files through std::system; if the command fails, the test is skipped and not
    // failed. The folder is made first because sox does not create folders.
    const std::filesystem::path dir = std::filesystem::path(SUITE_ARTIFACT_DIR) / "audio_source";
    std::filesystem::create_directories(dir);
    const std::string streamed = (dir / "streamed.flac").string(), empty = (dir / "empty.flac").string();
    // Piping through cat gives sox no seekable output, so it cannot write the length into the FLAC
    // header. "trim 0 0" keeps no samples, and 0.1 s at 44100 Hz is 4410 frames.
    const std::string make = "sox -n -r 44100 -c 2 -t flac - synth 0.1 sine 440 | cat > '" + streamed +
                             "' && sox -n -r 44100 -c 1 '" + empty + "' trim 0 0";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "sox cannot make the test files (is it installed?): " << make;
    EXPECT_EQ(host::AudioSource::open(streamed, 44100.0f).frames(), 4410);
    EXPECT_EQ(host::AudioSource::open(empty, 44100.0f).frames(), 0);
}

}  // namespace
