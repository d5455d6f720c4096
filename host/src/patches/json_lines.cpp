/*
 * Parses JSON text with nlohmann's parser and records, for each item, the line the parser had
 * reached when it reported that item, keyed by a slash path. TrackingIterator feeds the parser
 * characters and pushes a shared high-water pointer forward. The parse callback turns that pointer
 * into a line number and keeps a stack of the open objects and arrays to build each item's path.
 * Parse failures are thrown again as PatchError carrying the origin and the line.
 */
#include "json_lines.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "host/patch_file.h"

namespace host {

namespace {

using json = nlohmann::ordered_json;

// Walks the text for the parser and remembers how far it has read, so that
// each item can be given the line it ends on.
class TrackingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
    reference operator*() const { return *at_; }
    TrackingIterator& operator++() {
        *furthest_ = std::max(*furthest_, ++at_);
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++*this;
        return before;
    }
    // Compares positions only; the end iterator shares the same furthest pointer.
    bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_;
    const char** furthest_;
};

}  // namespace

JsonWithLines parseWithLines(const std::string& text, const std::string& origin) {
    JsonWithLines document;
    const char* begin = text.data();
    const char* furthest = begin;
    auto lineAt = [&](const char* at) { return int(std::count(begin, at, '\n')) + 1; };
    // One open object or array: it holds the last key read, or the index of the next array
    // element.
    struct Frame {
        bool array;
        std::string key;
        size_t index = 0;
    };
    std::vector<Frame> frames;
    auto path = [&](bool withCurrent) {
        std::string p;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (i + 1 == frames.size() && !withCurrent) break;
            p += '/';
            p += frames[i].array ? std::to_string(frames[i].index) : frames[i].key;
        }
        return p;
    };
    auto finishItem = [&] {
        // An array's index advances after each finished element, whether plain or nested, so its
        // items get "/0", "/1", and so on.
        if (!frames.empty() && frames.back().array) ++frames.back().index;
    };
    const json::parser_callback_t track = [&](int, json::parse_event_t event, json& parsed) {
        const int line = lineAt(std::min(furthest, begin + text.size()));
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                // The key event has already stored this path with the key's line, and emplace
                // leaves that line in place, so a nested object is pointed at by its key. At the
                // root the path is "".
                document.lines.emplace(path(true), line);
                frames.push_back(Frame{event == json::parse_event_t::array_start, {}, 0});
                break;
            case json::parse_event_t::key:
                frames.back().key = parsed.get<std::string>();
                // Assigned rather than emplaced, so a repeated key takes the line of its latest
                // occurrence.
                document.lines[path(true)] = line;
                break;
            case json::parse_event_t::value:
                document.lines.emplace(path(true), line);
                finishItem();
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                frames.pop_back();
                finishItem();
                break;
        }
        // Returning true keeps every item in the parsed result.
        return true;
    };
    try {
        // The two trailing arguments ask for exceptions on bad input and let comments through.
        document.root = json::parse(TrackingIterator(begin, &furthest),
                                    TrackingIterator(begin + text.size(), &furthest), track, true, true);
    } catch (const json::parse_error& e) {
        // The error's byte count is one-based, so one less points at the offending character; it
        // is clamped to the text.
        const auto byte = std::min<size_t>(e.byte, text.size());
        const std::string what = e.what();
        // Keeps the message from "syntax error" on and drops what comes before it; a message
        // without that phrase is used whole.
        const auto detail = what.find("syntax error");
        throw PatchError(origin + ":" + std::to_string(lineAt(begin + (byte > 0 ? byte - 1 : 0))) +
                         ": not JSON: " + (detail == std::string::npos ? what : what.substr(detail)));
    } catch (const json::out_of_range& e) {  // a number too large for any type
        throw PatchError(origin + ":" + std::to_string(lineAt(std::min(furthest, begin + text.size()))) +
                         ": not JSON: " + e.what());
    }
    return document;
}


}  // namespace host
