// `suitehost lv2`: the bundle written whole or not at all, and the exit
// status of each outcome.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string text;
};

// `suitehost lv2 ARGUMENTS`, run in `folder` when one is given.
Result suitehost(const std::string& arguments, const fs::path& folder = {}) {
    Result result{-1, {}};
    const std::string in = folder.empty() ? "" : "cd '" + folder.string() + "' && ";
    FILE* pipe = popen((in + SUITEHOST + " lv2 " + arguments + " 2>&1").c_str(), "r");
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.text.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(SuitehostLv2, WritesTheBundleWholeOrNotAtAll) {
    const fs::path work = fs::path(SUITE_ARTIFACT_DIR) / "lv2" / "suitehost";
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string examples = std::string(SUITE_SOURCE_DIR) + "/examples/";
    // Patches the bundle is refused for, as suitehost run refuses them: a GUI
    // value wired to a DSP input that is no control, out of its range (band
    // 1's gain taken out of the controls and set to 40 dB on the editor); a
    // value for a pin no block has.
    const auto variant = [&](const char* name, std::vector<std::pair<std::string, std::string>> replacements) {
        std::ifstream in(examples + "meridian-eq.json");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& [from, to] : replacements) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        std::ofstream(work / name) << text;
    };
    variant("loud.json", {{R"({ "symbol": "band1Gain", "pin": "eq.band1Gain", "name": "Band 1 Gain" },)", ""},
                          {R"("set": { "sampleRate": 44100 })", R"("set": { "sampleRate": 44100, "band1Gain": 40 })"}});
    variant("typo.json", {{R"("set": { "sampleRate": 44100 })", R"("set": { "sampleRate": 44100, "band1Gian": 3 })"}});
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {examples + "eq-analyser.json --out " + (work / "a.lv2").string(), 2, "has no \"plugin\" section"},
        {examples + "meter.json", 2, "give the bundle's folder with --out DIR"},
        {examples + "meter.json --out " + (work / "b.lv2").string() + " --bridge " + work.string(), 1,
         "cannot copy"},  // no bridge library there
        {examples + "meter.json --out " + (work / "c.lv2").string(), 0, "\"Dual Meter\""},
        {(work / "loud.json").string() + " --out " + (work / "d.lv2").string(), 2, "takes -30..30 dB, not 40"},
        {(work / "typo.json").string() + " --out " + (work / "e.lv2").string(), 2, "has no pin \"band1Gian\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = suitehost(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.text;
        EXPECT_NE(result.text.find(c.says), std::string::npos) << result.text;
    }
    EXPECT_FALSE(fs::exists(work / "a.lv2"));
    EXPECT_FALSE(fs::exists(work / "b.lv2"));
    EXPECT_FALSE(fs::exists(work / "b.lv2.part"));
    for (const char* file : {"manifest.ttl", "plugin.ttl", "suite_lv2.so", "libsuite_platform.so", "patch.json",
                             "modules/needlepair.so", "modules/needlepair.json", "modules/needlepair.vert"})
        EXPECT_TRUE(fs::exists(work / "c.lv2" / file)) << file;
    EXPECT_FALSE(fs::exists(work / "c.lv2.part"));
}

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// --out never removes or replaces what this command did not write: a file, a
// folder of the user's (the one holding the patch, say) are left whole; a
// bundle it wrote is replaced only when asked with --force.
TEST(SuitehostLv2, ReplacesNothingItDidNotWrite) {
    const fs::path work = fs::path(SUITE_ARTIFACT_DIR) / "lv2" / "out";
    fs::remove_all(work);
    fs::create_directories(work / "home" / "other.lv2");
    std::ofstream(work / "home" / "notes.txt") << "mine";
    std::ofstream(work / "home" / "other.lv2" / "manifest.ttl") << "theirs";
    std::ofstream(work / "afile") << "mine";
    const std::string meter = std::string(SUITE_SOURCE_DIR) + "/examples/meter.json";
    fs::copy_file(meter, work / "home" / "meter.json");
    ASSERT_EQ(suitehost(meter + " --out " + (work / "mine.lv2").string()).status, 0);
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {meter + " --out " + (work / "afile").string(), 1, "exists and is not a folder"},
        {meter + " --out " + (work / "home").string(), 1, "is not a bundle suitehost lv2 wrote: nothing in it is touched"},
        {"meter.json --out . ", 1, "--out names the bundle's folder"},  // run in home/, beside the patch
        {"meter.json --out \"$PWD\"", 1, "is not a bundle suitehost lv2 wrote"},
        {meter + " --out " + (work / "home" / "other.lv2").string() + " --force", 1, "is not a bundle suitehost lv2 wrote"},
        {meter + " --out " + (work / "mine.lv2").string(), 1, "holds a bundle suitehost lv2 wrote: give --force"},
        {meter + " --out " + (work / "mine.lv2").string() + " --force", 0, "\"Dual Meter\""},
        {meter + " --out /proc/x.lv2", 1, "cannot write /proc/x.lv2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = suitehost(c.arguments, work / "home");
        EXPECT_EQ(result.status, c.status) << result.text;
        EXPECT_NE(result.text.find(c.says), std::string::npos) << result.text;
        EXPECT_EQ(result.text.find(".part"), std::string::npos) << result.text;
    }
    EXPECT_EQ(contents(work / "afile"), "mine");
    EXPECT_EQ(contents(work / "home" / "notes.txt"), "mine");
    EXPECT_EQ(contents(work / "home" / "other.lv2" / "manifest.ttl"), "theirs");
    EXPECT_TRUE(fs::exists(work / "home" / "meter.json"));
    EXPECT_TRUE(fs::exists(work / "mine.lv2" / "manifest.ttl"));
    for (const auto& entry : fs::directory_iterator(work))  // nothing left half-made beside them
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// A patch without a view makes a bundle without a UI: a host would fail to make one.
TEST(SuitehostLv2, DeclaresNoUiWithoutAView) {
    const fs::path work = fs::path(SUITE_ARTIFACT_DIR) / "lv2" / "noview";
    fs::remove_all(work);
    fs::create_directories(work);
    std::ofstream(work / "eq.json") << R"({ "blocks": { "player": { "builtin": "player", "file": "silence" },
                 "eq": { "library": "eqcore", "plugin": "eqcore" } },
  "connections": [ "player.Left -> eq.Left In" ],
  "plugin": { "uri": "urn:suite:test:noview", "name": "No View",
              "audioInputs": [ { "symbol": "in", "pin": "player.Left" } ],
              "audioOutputs": [ { "symbol": "out", "pin": "eq.Left Out" } ] } })";
    const Result result = suitehost((work / "eq.json").string() + " --out " + (work / "noview.lv2").string());
    ASSERT_EQ(result.status, 0) << result.text;
    EXPECT_NE(result.text.find("no UI (the patch has no view)"), std::string::npos) << result.text;
    EXPECT_EQ(contents(work / "noview.lv2" / "manifest.ttl").find("X11UI"), std::string::npos);
    EXPECT_EQ(contents(work / "noview.lv2" / "plugin.ttl").find("ui:ui"), std::string::npos);
    EXPECT_FALSE(fs::exists(work / "noview.lv2" / "suite_lv2_ui.so"));
}

}  // namespace
