// The bundles in programs no one here wrote: lilv's lv2ls, lv2info and
// lv2apply (Debian's lilv-utils), against the port table and `suitehost run`.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/audio_source.h"
#include "host/patch_file.h"
#include "host/patch_run.h"
#include "lv2bridge/port_table.h"

namespace {

namespace fs = std::filesystem;

// The tools read LV2_PATH from this shell prefix, so they see only the build's bundles; the
// trailing space separates the assignment from the program name that follows.
const std::string lv2Path = "LV2_PATH=" SUITE_LV2_DIR " ";
// Every file these tests write, such as recordings, rendered output and lv2info's Turtle, goes
// under this one directory.
const fs::path work = fs::path(SUITE_ARTIFACT_DIR) / "lv2";

// Standard output of a command; fails the test with a hint when the program is missing.
std::string output(const std::string& command, int* status = nullptr) {
    std::string text;
    // Appending 2>&1 puts the program's error stream into the returned text as well, which the
    // validator's report and the loader's LD_DEBUG record rely on.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    // When popen fails the text is empty and *status is left as the caller set it.
    if (pipe == nullptr) return text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    // pclose gives a wait status, not an exit code; a program killed by a signal is reported as
    // -1.
    const int result = pclose(pipe);
    if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    // The shell exits with 127 when it cannot find the program, so that case becomes a test
    // failure instead of a bare mismatch.
    if (WIFEXITED(result) && WEXITSTATUS(result) == 127)
        ADD_FAILURE() << command << ": program not found (tools/install-deps.sh installs lilv-utils and sox)";
    return text;
}

// Returns an empty string when the file cannot be opened.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Each search restarts one character past the last match, so overlapping matches count: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Builds the table from the installed bundle's own patch.json and modules directory, not from the
// source tree, so the checks cover what the bundle ships.
lv2bridge::PortTable meridianPorts() {
    const fs::path bundle = fs::path(SUITE_LV2_DIR) / "meridian-eq.lv2";
    return lv2bridge::PortTable::build(host::PatchFile::load(bundle / "patch.json"), bundle / "modules");
}

TEST(LilvTools, Lv2lsFindsTheThreePlugins) {
    // The "\n" makes each URI match a whole line, so "meridian-eq" is not found inside the line
    // for "meridian-eq-mono".
    const std::string listed = output(lv2Path + "lv2ls");
    for (const char* uri : {"meridian-eq", "meridian-eq-mono", "dual-meter"})
        EXPECT_NE(listed.find(std::string("https://quenby.example.org/suite/lv2/") + uri + "\n"), std::string::npos) << listed;
}

// Each bundle's Turtle against the LV2 specifications Debian installs
// (lv2_validate, with sordi's validator): no error.
TEST(LilvTools, Lv2validateFindsNoError) {
    for (const char* bundle : {"meridian-eq.lv2", "meridian-eq-mono.lv2", "dual-meter.lv2"}) {
        SCOPED_TRACE(bundle);
        int status = 0;
        // The command runs through a shell, which expands the *.ttl glob into every Turtle file of
        // the bundle.
        const std::string report = output("lv2_validate " + std::string(SUITE_LV2_DIR) + "/" + bundle + "/*.ttl", &status);
        EXPECT_EQ(status, 0) << report;
        // A zero exit status alone is not enough; the report must also state that it found no
        // errors.
        EXPECT_NE(report.find("Found 0 errors"), std::string::npos) << report;
    }
}

// Every port as the table has it: symbol, range and default in lv2info's
// listing, units in the Turtle lv2info writes of the plug-in.
TEST(LilvTools, Lv2infoListsEveryPortWithItsRangeDefaultAndUnit) {
    fs::create_directories(work);
    const fs::path written = work / "meridian-eq-info.ttl";
    // Removing the old file keeps a copy left by an earlier run from satisfying the unit counts
    // below.
    fs::remove(written);
    // The leading space lets the URI be appended directly after the program name or its options.
    const std::string uri = " https://quenby.example.org/suite/lv2/meridian-eq";
    const std::string info = output(lv2Path + "lv2info" + uri);
    output(lv2Path + "lv2info -p '" + written.string() + "'" + uri);  // the description as Turtle, instead of the listing
    const auto table = meridianPorts();
    EXPECT_NE(info.find("Name:              Meridian EQ"), std::string::npos) << info;
    std::map<std::string, size_t> units;
    for (const lv2bridge::Port& port : table.ports()) {
        SCOPED_TRACE(port.symbol);
        // A port's block runs from its "\tPort N:" heading to the next port heading; for the last
        // port the end is npos and substr takes the rest of the listing.
        const size_t at = info.find("\tPort " + std::to_string(port.index) + ":\n");
        ASSERT_NE(at, std::string::npos);
        const std::string block = info.substr(at, info.find("\tPort ", at + 1) - at);
        EXPECT_NE(block.find("Symbol:      " + port.symbol + "\n"), std::string::npos) << block;
        // Only control ports are checked for range and default; audio and atom ports are checked
        // for their symbol only.
        if (port.kind != lv2bridge::PortKind::Control) continue;
        char line[200];
        // %f prints six decimals, the form the expected line takes; a description with no minimum
        // or maximum is expected as 0 or 1.
        std::snprintf(line, sizeof line, "Minimum:     %f\n\t\tMaximum:     %f\n\t\tDefault:     %f\n",
                      port.description.min.value_or(0.0), port.description.max.value_or(1.0), double(port.defaultValue));
        EXPECT_NE(block.find(line), std::string::npos) << block;
        // Counts controls per unit name, to compare with the unit triples in the written Turtle.
        if (!port.description.unit.empty()) ++units[port.description.unit];
    }
    const std::string turtle = readFile(written);
    // operator[] yields 0 for a unit no port uses, so that unit must then be absent from the
    // Turtle.
    EXPECT_EQ(occurrences(turtle, "units#unit> <http://lv2plug.in/ns/extensions/units#hz>"), units["Hz"]);
    EXPECT_EQ(occurrences(turtle, "units#unit> <http://lv2plug.in/ns/extensions/units#db>"), units["dB"]);
    EXPECT_EQ(occurrences(turtle, "units#unit> <http://lv2plug.in/ns/extensions/units#oct>"), units["octaves"]);
    EXPECT_EQ(units["Hz"], 10u);
}

// lv2apply runs a recording through the plug-in one frame per run (it
// connects no atom ports and gives no features); `suitehost run` runs the
// same patch with the same settings in blocks of 256. The results are equal
// sample for sample: eqcore's output does not depend on where blocks end,
// and both deliver every setting at sample 0.
TEST(LilvTools, Lv2applyPlaysWhatSuitehostRunPlays) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
    };
    // Each pair is given to lv2apply as "-c symbol value" and to suitehost as an entry in eqcore's
    // "set" object, so both hosts receive the same settings.
    const Case cases[] = {
        {"true stereo 1x", {{"band1Type", "1"}, {"band1Frequency", "60"}, {"band1Bandwidth", "1.9"}, {"band1Order", "2"},
                            {"band2Frequency", "3000"}, {"band2Gain", "6"}, {"band3Type", "6"}, {"band3Frequency", "9000"},
                            {"band3Gain", "-4"}, {"band7Active", "0"}}},
        {"mid-side 4x", {{"stereoMode", "2"}, {"sampling", "1"}, {"band4Gain", "-9.5"}, {"band4Routing", "2"},
                         {"band5Type", "3"}, {"band10Gain", "4"}, {"band10Frequency", "15000"}}},
    };
    fs::create_directories(work);
    const fs::path recording = work / "recording.wav";
    // Takes the first two seconds of the sample as 32-bit float WAV; the exit status is ignored,
    // and the next line checks the file exists instead.
    output("sox /usr/share/sonic-pi/samples/loop_mika.flac -e floating-point -b 32 '" + recording.string() + "' trim 0 2");
    ASSERT_TRUE(fs::exists(recording));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output name is chosen by the case name's first letter: "true stereo 1x" gives
        // lv2apply-1x.wav, the other case gives lv2apply-4x.wav.
        const fs::path applied = work / (std::string("lv2apply-") + (c.name[0] == 't' ? "1x" : "4x") + ".wav");
        std::string command = SUITE_LV2_PRELOAD + lv2Path + "lv2apply -i '" + recording.string() + "' -o '" + applied.string() + "'";
        std::string set;
        for (const auto& [symbol, value] : c.settings) {
            command += std::string(" -c ") + symbol + " " + value;
            // Builds the body of a JSON object with unquoted values, so they parse as numbers,
            // e.g. "stereoMode": 2, "sampling": 1.
            set += std::string(set.empty() ? "" : ", ") + "\"" + symbol + "\": " + value;
        }
        int status = 0;
        const std::string said = output(command + " https://quenby.example.org/suite/lv2/meridian-eq", &status);
        ASSERT_EQ(status, 0) << said;

        std::string patch = readFile(fs::path(SUITE_SOURCE_DIR) / "examples/meridian-eq.json");
        const std::string file = "/usr/share/sonic-pi/samples/loop_mika.flac";
        // std::string::replace throws std::out_of_range if the example no longer contains this
        // path, since find then returns npos.
        patch.replace(patch.find(file), file.size(), recording.string());
        const std::string eq = R"("eq": { "library": "eqcore", "plugin": "eqcore" })";
        // Adds the case's settings to eqcore's block as its "set", with the same values lv2apply
        // passes with -c.
        patch.replace(patch.find(eq), eq.size(), R"("eq": { "library": "eqcore", "plugin": "eqcore", "set": {)" + set + "} }");
        host::RunOptions options;
        // Each case gets its own output directory, so the 4x run cannot read the 1x run's file.
        options.outDir = work / (std::string("run-") + (c.name[0] == 't' ? "1x" : "4x"));
        options.pluginDir = SUITE_PLUGIN_DIR;
        fs::create_directories(options.outDir);
        // The run writes meridian-eq.wav into options.outDir, which is opened below.
        host::PatchRun(host::PatchFile::parse(patch, work / "meridian-eq.json"), options).run();

        const auto ours = host::AudioSource::open((options.outDir / "meridian-eq.wav").string(), 44100.0f);
        const auto theirs = host::AudioSource::open(applied.string(), 44100.0f);
        // The lengths must match before the samples are compared; otherwise the comparison would
        // index past the shorter file.
        ASSERT_EQ(ours.frames(), theirs.frames());
        ASSERT_EQ(theirs.channels(), 2);
        std::vector<float> a(size_t(ours.frames())), b(a.size());
        for (int32_t channel = 0; channel < 2; ++channel) {
            ours.read(channel, 0, a);
            theirs.read(channel, 0, b);
            size_t differ = 0;
            // Exact float equality with no tolerance: any differing sample counts.
            for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
            EXPECT_EQ(differ, 0u) << "channel " << channel;
        }
    }
}

// A bundle copied elsewhere runs from its own files: the loader's record of
// lv2apply's process names the copy's libraries and nothing of the build.
TEST(LilvTools, ACopiedBundleRunsOnItsOwnLibraries) {
    const fs::path copy = work / "relocated";
    // Clearing the directory first lets fs::copy create elsewhere.lv2 afresh, with no files left
    // from an earlier run.
    fs::remove_all(copy);
    fs::create_directories(copy);
    // The copy has a different directory name and location, so any path baked in from the build
    // would show up in the loader's record.
    fs::copy(fs::path(SUITE_LV2_DIR) / "meridian-eq.lv2", copy / "elsewhere.lv2", fs::copy_options::recursive);
    const fs::path in = work / "relocated-in.wav";
    // A tenth of a second of a 440 Hz sine, stereo at 48000 Hz, is enough input for the plug-in to
    // be loaded and run.
    output("sox -n -r 48000 -c 2 -e floating-point -b 32 '" + in.string() + "' synth 0.1 sine 440");
    int status = 0;
    const std::string record =
        output(SUITE_LV2_PRELOAD "LD_DEBUG=libs LV2_PATH='" + copy.string() + "' lv2apply -i '" + in.string() + "' -o '" +
                   (work / "relocated-out.wav").string() + "' https://quenby.example.org/suite/lv2/meridian-eq",
               &status);
    EXPECT_EQ(status, 0);
    // Each library, the plug-in binary, its platform library and both modules, must be initialised
    // from the copied bundle.
    for (const char* library : {"suite_lv2.so", "libsuite_platform.so", "modules/eqcore.so", "modules/fftfeed.so"})
        EXPECT_NE(record.find("calling init: " + (copy / "elsewhere.lv2" / library).string()), std::string::npos) << library;
    // No library may come from the build's plug-in directory or from the platform directory beside
    // it.
    EXPECT_EQ(record.find("calling init: " SUITE_PLUGIN_DIR), std::string::npos);
    EXPECT_EQ(record.find("calling init: " + (fs::path(SUITE_PLUGIN_DIR).parent_path() / "platform").string()),
              std::string::npos);
}

}  // namespace
