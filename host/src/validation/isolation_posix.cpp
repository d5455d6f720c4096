// The isolated validator on this machine: the child is a fork of the calling
// process that runs the checks and writes each result down a pipe; the parent
// reads with a watchdog on each check.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/error.h"
#include "isolation.h"

namespace host {
namespace {

// The child's end: every line written whole before the check goes on, so
// whatever the plug-in does next, the parent has it.
class PipeSink final : public ResultSink {
public:
    explicit PipeSink(int fd) : fd_(fd) {}
    void starting(const std::string& name) override { write(encodeStarting(name)); }
    void finished(CheckResult result) override { write(encodeFinished(result)); }

private:
    void write(const std::string& line) {
        for (size_t done = 0; done < line.size();) {
            const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(3);  // the parent is gone: nobody to tell
            done += size_t(n);
        }
    }

    int fd_;
};

[[noreturn]] void runChild(int fd, const std::filesystem::path& path, const ValidateOptions& options) {
    PipeSink sink(fd);
    try {
        validateLibrary(path, options, sink);
    } catch (const std::exception& e) {
        sink.finished({path.filename().string() + ": validation", ResultState::Failed, e.what(), {}});
    }
    std::fflush(nullptr);
    _exit(0);
}

std::string signalText(int number) {
    const char* abbreviation = sigabbrev_np(number);
    const char* description = strsignal(number);
    return "signal " + std::to_string(number) + " (" + (abbreviation ? std::string("SIG") + abbreviation : "?") +
           (description ? std::string(", ") + description : "") + ")";
}

// How the child ended, when it ended before its last result: empty when it
// ended normally after everything.
std::string howItEnded(int status, const ResultStreamReader& reader) {
    if (WIFSIGNALED(status)) return signalText(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "the process exited with status " + std::to_string(WEXITSTATUS(status));
    if (reader.running()) return "the process exited with status 0";
    return {};
}

}  // namespace

void validateIsolated(const std::filesystem::path& path, const ValidateOptions& options,
                      const IsolationOptions& isolation, ResultSink& sink) {
    int fds[2];
    if (pipe(fds) != 0) throw HostError(std::string("cannot make a pipe: ") + std::strerror(errno));
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        throw HostError(std::string("cannot start a child process: ") + std::strerror(errno));
    }
    if (child == 0) {
        // The child ends with its parent, however the parent ends (killed by a
        // time limit, say): a check of a hanging library is never left running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(3);  // the parent was gone before the line above
        close(fds[0]);
        runChild(fds[1], path, options);
    }
    close(fds[1]);

    using Clock = std::chrono::steady_clock;
    const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(isolation.timeoutSeconds));
    ResultStreamReader reader(sink);
    auto deadline = Clock::now() + limit;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd readable{fds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, int(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the child has closed its end: it has ended
        reader.take(buffer, size_t(n));
        deadline = Clock::now() + limit;  // each line is progress: the limit is per check
    }
    close(fds[0]);
    if (timedOut) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) return sink.finished(isolation::timedOut(reader, path, isolation.timeoutSeconds));
    if (const std::string how = howItEnded(status, reader); !how.empty())
        sink.finished(isolation::crashed(reader, path, how));
}

}  // namespace host
