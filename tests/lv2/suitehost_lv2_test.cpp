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

Result suitehost(const std::string& arguments) {
    Result result{-1, {}};
    FILE* pipe = popen((std::string(SUITEHOST) + " lv2 " + arguments + " 2>&1").c_str(), "r");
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

}  // namespace
