// The validator with a watchdog: each library validated in a child process,
// so a plug-in that crashes or hangs ends only that process. The child sends
// each finished result to the parent as it is made; a crash becomes a
// `Crashed` result naming the signal (or exit status) and the check that was
// running, a check that runs past the limit a `TimedOut` result, and the
// parent goes on with the next library.
//
// On this machine the child is a fork of the calling process; on Windows it is
// the calling program started again with `childArguments` and the library's
// path, which must run validateLibrary in process and write the result stream
// (below) to its standard output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/validate.h"

namespace host {

struct IsolationOptions {
    // The longest one check may run before its process is ended.
    double timeoutSeconds = 60.0;
    // Windows only: the arguments that make the calling program a child
    // (e.g. {"validate", "--in-process", "--stream", "--level", "3"}).
    std::vector<std::string> childArguments;
};

// The limit a run at `level` gets when none is asked for: generous, since a
// check repeats more at higher levels and a busy or emulated machine is slow.
double defaultTimeoutSeconds(int level);

void validateIsolated(const std::filesystem::path& path, const ValidateOptions& options,
                      const IsolationOptions& isolation, ResultSink& sink);

// The result stream between the child and the parent: one line per event,
// fields separated by tabs, with tabs, newlines and backslashes escaped.
std::string encodeStarting(const std::string& name);
std::string encodeFinished(const CheckResult& result);

// Reads the stream line by line and tells a sink; remembers the check that
// has started and not finished.
class ResultStreamReader {
public:
    explicit ResultStreamReader(ResultSink& sink) : sink_(sink) {}
    // Takes the next bytes of the stream (any split); calls the sink per line.
    void take(const char* bytes, size_t size);
    // The name of the check that has started and has no result yet.
    const std::optional<std::string>& running() const { return running_; }
    // Whether any line has been read (the child got as far as its first check).
    bool anything() const { return anything_; }

private:
    void line(const std::string& text);

    ResultSink& sink_;
    std::string pending_;
    std::optional<std::string> running_;
    bool anything_ = false;
};

}  // namespace host
