// Arbitrary text into the host's two file parsers: the first byte chooses
// the description-file or the patch-file parser. Bad text is reported with
// HostError; anything else escaping, or a crash, is a fault.
#include <string>

#include "host/description.h"
#include "host/error.h"
#include "host/patch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] & 1) {
            host::PatchFile::parse(text, "/nonexistent/fuzz.json");
        } else {
            host::LibraryDescription::parse(text, "fuzz.json");
        }
    } catch (const host::HostError&) {
    }
    return 0;
}
