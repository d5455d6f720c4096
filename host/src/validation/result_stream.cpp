// The lines a validating child sends its parent: "S\tname" when a check
// starts, "R\tstate\tid\tname\treason" when it has a result.
#include <cstdio>
#include <cstdlib>

#include "host/validate_isolated.h"
#include "isolation.h"

namespace host {
namespace {

// Each backslash, tab, newline and carriage return becomes a two-character escape, so a field can
// never hold the tab that separates fields or the newline that ends a line. A tab inside a name
// travels as a backslash followed by t.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// A backslash and the character after it become one character: t, n and r give tab, newline and
// carriage return, and any other character, including a second backslash, stands for itself. A
// backslash that ends the text is kept as it is.
std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Splits on raw tabs first and unescapes afterwards, so an escaped tab stays inside its field. The
// result always has at least one element, so parts[0] exists even for an empty line.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\t')
            out.emplace_back();
        else
            out.back() += c;
    }
    for (auto& field : out) field = unescaped(field);
    return out;
}

}  // namespace

std::string encodeStarting(const std::string& name) { return "S\t" + escaped(name) + "\n"; }

std::string encodeFinished(const CheckResult& result) {
    return "R\t" + std::to_string(int(result.state)) + "\t" + escaped(result.id) + "\t" + escaped(result.name) + "\t" +
           escaped(result.reason) + "\n";
}

// Bytes may arrive in any pieces. Whatever follows the last newline stays in pending_ until a
// later call completes it, and each complete line goes to line without its newline.
void ResultStreamReader::take(const char* bytes, size_t size) {
    pending_.append(bytes, size);
    size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
        const std::string text = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        line(text);
    }
}

void ResultStreamReader::line(const std::string& text) {
    // On Windows the child's standard output may end lines with "\r\n".
    const std::string trimmed = !text.empty() && text.back() == '\r' ? text.substr(0, text.size() - 1) : text;
    const auto parts = fields(trimmed);
    // A start remembers the check's name, so a crash or a timeout before its result line can be
    // charged to that check.
    if (parts[0] == "S" && parts.size() == 2) {
        anything_ = true;
        running_ = parts[1];
        sink_.starting(parts[1]);
    } else if (parts[0] == "R" && parts.size() == 5) {
        anything_ = true;
        running_.reset();
        // A number outside the range from Passed to TimedOut is reported as Failed instead of
        // being cast into the enum. The fields come back in the order encodeFinished wrote them:
        // state, id, name, reason.
        const int state = std::atoi(parts[1].c_str());
        const bool known = state >= int(ResultState::Passed) && state <= int(ResultState::TimedOut);
        sink_.finished(CheckResult{parts[3], known ? ResultState(state) : ResultState::Failed, parts[4], parts[2]});
    }
    // Anything else is the plug-in's own output on the child's standard output: not ours.
}

// Level 0 gives 60 s, and each level adds 30 s, so level 2 gives 120 s.
double defaultTimeoutSeconds(int level) { return 60.0 + 30.0 * level; }

}  // namespace host

namespace host::isolation {

// When no check sits between its start line and its result line, the fault is charged to loading
// the library, named after the file as validateLibrary names its first check.
std::string runningCheck(const ResultStreamReader& reader, const std::filesystem::path& path) {
    return reader.running() ? *reader.running() : path.filename().string() + ": loads";
}

CheckResult crashed(const ResultStreamReader& reader, const std::filesystem::path& path, const std::string& how) {
    return {runningCheck(reader, path), ResultState::Crashed,
            how + " while this check ran; the library's remaining checks did not run", {}};
}

CheckResult timedOut(const ResultStreamReader& reader, const std::filesystem::path& path, double seconds) {
    char limit[32];
    // %g drops trailing zeros, so a limit of 120.0 prints as "120" and 90.5 as "90.5".
    std::snprintf(limit, sizeof limit, "%g", seconds);
    return {runningCheck(reader, path), ResultState::TimedOut,
            std::string("no result after ") + limit +
                " s (the watchdog's limit), so its process was ended; the library's remaining checks did not run",
            {}};
}

}  // namespace host::isolation
