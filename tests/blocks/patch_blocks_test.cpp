// A patch's blocks looked up once, by both rules a runner may give: where
// each library is found, what kind and generation it is, the pins of each
// half, the view size, and each way a lookup is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/patch_blocks.h"
#include "plugins.h"

namespace {

namespace fs = std::filesystem;

// The plug-in folder and the library suffix come from the build as SUITE_PLUGIN_DIR and
// SUITE_PLUGIN_SUFFIX. Each expected library path below is composed from them, so the cases hold
// wherever and on whatever platform the plug-ins are built.
const fs::path plugins = SUITE_PLUGIN_DIR;
const std::string suffix = SUITE_PLUGIN_SUFFIX;

// The lookup most cases use: a bare name or a path resolved in the plug-in folder. Version-2
// modules are taken unless the caller passes Refused, as the refusal test does.
host::LibraryPlace pluginFolder(host::Version2Modules version2 = host::Version2Modules::Taken) {
    return host::LibraryPlace{host::LibraryLookup::NameInFolderOrPath, plugins, suffix, version2};
}

// A patch of one block, read as if it lay in the plug-in folder.
host::PatchFile patchOf(const std::string& block, const fs::path& folder = plugins) {
    return host::PatchFile::parse("{ \"blocks\": {\n  \"b\": " + block + " } }", folder / "p.json");
}

TEST(PatchBlocks, FindsEachBlockByTheRunnersRule) {
    const std::string absolute = (plugins / ("fftfeed" + suffix)).string();
    struct Case {
        const char* what;
        std::string block;
        host::LibraryPlace place;
        host::BlockKind kind;
        fs::path library;  // empty for a host's own block
        int generation;
        const char* dspPin;  // a pin of its DSP half (null: none)
        const char* guiPin;  // a pin of its GUI half (null: none)
        int viewWidth;       // 0: no view
    };
    // The relative case expects plugins/../plugins with the ".." kept, because path equality
    // compares element by element and does not normalise. In the last case only the stem of
    // "../elsewhere/eqcore" counts: the library is taken from the plug-in folder. eqscape's view
    // is 900 wide unless the patch gives a "view".
    const Case cases[] = {
        {"by name", R"({ "library": "eqcore", "plugin": "eqcore" })", pluginFolder(), host::BlockKind::Library,
         plugins / ("eqcore" + suffix), 3, "band1Gain", nullptr, 0},
        {"by a path relative to the patch", R"({ "library": "../plugins/eqscape)" + suffix + R"(", "plugin": "MY_eqscape" })",
         pluginFolder(), host::BlockKind::Library, plugins / ".." / "plugins" / ("eqscape" + suffix),
         3, nullptr, "dbRange", 900},
        {"by an absolute path", R"({ "library": ")" + absolute + R"(", "plugin": "fftfeed" })", pluginFolder(),
         host::BlockKind::Library, absolute, 3, "Spectrum", nullptr, 0},
        {"a view of the patch's size", R"({ "library": "eqscape", "plugin": "MY_eqscape", "view": { "width": 300, "height": 200 } })",
         pluginFolder(), host::BlockKind::Library, plugins / ("eqscape" + suffix), 3, nullptr, "dbRange", 300},
        {"built in", R"({ "builtin": "follower" })", pluginFolder(), host::BlockKind::Builtin, {}, 3, "Range dB", nullptr, 0},
        {"a player, without opening its file", R"({ "builtin": "player", "file": "no/such.flac" })", pluginFolder(),
         host::BlockKind::Builtin, {}, 3, "Right", nullptr, 0},
        {"version 2: its processing object only", R"({ "library": "hostclock", "plugin": "hostclock" })",
         pluginFolder(), host::BlockKind::Library, plugins / ("hostclock" + suffix), 2, "SAMPLERATE", nullptr, 0},
        {"a bundle's: by the stem in its folder",
         R"({ "library": "../elsewhere/eqcore)" + suffix + R"(", "plugin": "eqcore" })",
         host::LibraryPlace{host::LibraryLookup::StemInFolder, plugins, suffix, host::Version2Modules::Refused},
         host::BlockKind::Library, plugins / ("eqcore" + suffix), 3, "band1Gain", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::PatchFile patch = patchOf(c.block);
        const host::PatchBlocks blocks(patch, c.place);
        const host::PatchBlock& b = blocks.at("b");
        EXPECT_EQ(b.kind, c.kind);
        EXPECT_EQ(b.library, c.library);
        EXPECT_EQ(b.generation, c.generation);
        // The left side is true only when the half exists, a pin is named and findPin finds it.
        // Where no pin is named, both sides are false, so the line then says nothing about that
        // half.
        EXPECT_EQ(b.dsp && c.dspPin && b.dsp->findPin(c.dspPin) != nullptr, c.dspPin != nullptr);
        EXPECT_EQ(b.gui && c.guiPin && b.gui->findPin(c.guiPin) != nullptr, c.guiPin != nullptr);
        EXPECT_EQ(b.view ? b.view->width : 0, c.viewWidth);
        // The wiring reads the same halves.
        const auto halves = blocks.halves();
        // Compared by address: halves() must hand out pointers to the very halves held in the
        // PatchBlock, not to copies.
        EXPECT_EQ(halves.at("b").dsp, b.dsp ? &*b.dsp : nullptr);
        EXPECT_EQ(halves.at("b").gui, b.gui ? &*b.gui : nullptr);
        // Inputs are driven just for generation-3 blocks; the version-2 hostclock case expects
        // false.
        EXPECT_EQ(halves.at("b").inputsDriven, c.generation == 3);
    }
}

// The PatchBlocks constructor must throw PatchError. The message is matched as a substring because
// text may follow it, such as the place searched after "in ".
TEST(PatchBlocks, RefusesWhatCannotBeFoundOrRunNamingTheLine) {
    struct Case {
        const char* what;
        std::string block;
        host::LibraryPlace place;
        const char* message;
    };
    const Case cases[] = {
        {"a missing library", R"({ "library": "nothing", "plugin": "x" })", pluginFolder(),
         "p.json:2: no library \"nothing\""},
        {"a plug-in the description lacks", R"({ "library": "fftfeed", "plugin": "fft" })", pluginFolder(),
         "p.json:2: no plug-in \"fft\" in "},
        {"version 2 where refused", R"({ "library": "hostclock", "plugin": "hostclock" })",
         pluginFolder(host::Version2Modules::Refused), "p.json:2: a version-2 module cannot run in a plug-in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::PatchFile patch = patchOf(c.block);
        try {
            // Construction alone must throw; reaching ADD_FAILURE means the block was accepted.
            host::PatchBlocks blocks(patch, c.place);
            ADD_FAILURE() << "accepted";
        } catch (const host::PatchError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
