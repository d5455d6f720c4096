// JSON read with the line of every item, so that what a file gets wrong can
// be pointed at ("eq.json:12: ..."). The patch schema (patch_file.cpp) reads
// the document; this only parses it (comments allowed) and keeps the lines.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace host {

// The parsed document with the line of every item, by its path
// ("/blocks/eq/set/band1Gain", "/connections/3"; the root is "").
struct JsonWithLines {
    nlohmann::ordered_json root;
    std::map<std::string, int> lines;
};

// Throws PatchError ("origin:line: not JSON: ...") for text that is not JSON.
JsonWithLines parseWithLines(const std::string& text, const std::string& origin);

}  // namespace host
