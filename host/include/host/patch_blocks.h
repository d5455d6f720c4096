// A patch's blocks, looked up once: for every block of a patch file, what it
// is (one of the host's own blocks, or a plug-in of a library, and which
// generation), where its library lies and the pins of its halves as the
// descriptions give them. Nothing is loaded or made: libraries are found and
// their description files read, the host's own blocks give their static pin
// tables. Every runner of patches starts here (suitehost's run and live, both
// sides of the LV2 bridge, its port table and its bundle writer), then makes
// the halves it runs from what this found.
//
// Made on the thread that builds the patch; nothing here runs on the audio
// thread.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/blocks/builtin_registry.h"
#include "host/description.h"
#include "host/patch_file.h"
#include "host/patch_wiring.h"
#include "host/values.h"

namespace host {

// How a block's "library" becomes a file.
enum class LibraryLookup {
    // suitehost's: a name without "/" ("eqcore") is NAME + suffix in the
    // plug-in folder; a path ("../lib/eqcore.so") is relative to the patch's
    // folder, or absolute.
    NameInFolderOrPath,
    // A bundle's: every library is its file's stem + suffix in one folder
    // ("eqcore", "eqcore.so" and "../lib/eqcore.so" are all FOLDER/eqcore.so).
    StemInFolder,
};

// Whether a runner takes version-2 modules. The LV2 bridge does not: it makes
// version-3 halves only (a version-2 processing object lives on the host's
// callback, which the bridge does not offer).
enum class Version2Modules { Taken, Refused };

struct LibraryPlace {
    LibraryLookup lookup = LibraryLookup::NameInFolderOrPath;
    std::filesystem::path folder;  // the plug-in folder, or the bundle's modules folder
    std::string suffix = ".so";    // a library's file name: stem + suffix
    Version2Modules version2 = Version2Modules::Taken;
};

enum class BlockKind { Builtin, Library };

struct PatchBlock {
    const BlockEntry* entry = nullptr;  // in the PatchFile looked up
    BlockKind kind = BlockKind::Builtin;
    const BuiltinKind* builtin = nullptr;  // a host's own block: its kind
    std::filesystem::path library;         // a plug-in: its library file
    int generation = 3;                    // a plug-in's (the host's own blocks count as 3)
    // The pins of each half the block has. A version-2 module's processing
    // object is its DSP half; a patch runs no version-2 GUI, so it has none.
    std::optional<KindDescription> dsp, gui;
    // The size its view opens at: the patch's "view", else the GUI half's natural size.
    std::optional<ViewSize> view;

    const std::string& name() const { return entry->name; }
    bool version2() const { return generation == 2; }
};

class PatchBlocks {
public:
    // Looks up every block of `patch`, which must outlive this. Throws
    // PatchError naming the line for a library file that is not there, a
    // plug-in its description does not have, a version-2 module without a
    // processing object (or any version-2 module, where refused); HostError
    // for a description file that cannot be read.
    PatchBlocks(const PatchFile& patch, const LibraryPlace& place);
    PatchBlocks(PatchBlocks&&) = default;  // pin descriptions keep their addresses
    PatchBlocks(const PatchBlocks&) = delete;
    PatchBlocks& operator=(const PatchBlocks&) = delete;

    const PatchFile& file() const { return *patch_; }
    // In the file's order.
    std::span<const PatchBlock> blocks() const { return blocks_; }
    const PatchBlock* find(std::string_view name) const;
    const PatchBlock& at(std::string_view name) const;  // a name the patch has

    // The pins of every block's halves as the wiring reads them (pointing
    // into this), and the wiring made from them.
    std::map<std::string, BlockHalves, std::less<>> halves() const;
    PatchWiring wiring() const { return PatchWiring(*patch_, halves()); }

private:
    PatchBlock lookUp(const BlockEntry& entry, const LibraryPlace& place) const;
    std::filesystem::path libraryFile(const BlockEntry& entry, const LibraryPlace& place) const;

    const PatchFile* patch_;
    std::vector<PatchBlock> blocks_;
};

// A value a runner gives a pin before the first block.
struct FirstValue {
    const PatchBlock* block = nullptr;
    bool gui = false;  // a pin of the GUI half, else of the DSP half
    const PinDescription* pin = nullptr;
    Bytes bytes;
    int line = 0;  // the "set" it comes from; 0 for a description's default
};

// A value the patch gives a pin ("set", "schedule") as the pin's bytes.
// Throws PatchError naming the line for an output, an audio pin or a
// version-2 module's input, and for a value the pin does not take
// (patchValue).
Bytes inputValue(const PatchBlocks& blocks, const WireEnd& end, const std::string& text, int line);

// The first values of a patch, in the order a host gives them: every block's
// description defaults (in the file's order, the DSP half's then the GUI
// half's; none for a version-2 module, which keeps its own), then the patch's
// "set" values in the file's order, each on the pin the wiring resolves the
// name to (checked as inputValue checks it).
std::vector<FirstValue> firstValues(const PatchBlocks& blocks, const PatchWiring& wiring);

}  // namespace host
