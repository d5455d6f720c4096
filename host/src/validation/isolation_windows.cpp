// The isolated validator on Windows: the child is this program started again
// with the caller's child arguments and the library, writing the result
// stream to its standard output through a pipe; the parent polls the pipe
// with a watchdog on each check and ends the child when it runs too long.
#include <chrono>
#include <cstdio>

#include "host/error.h"
#include "isolation.h"
#include "platform/windows.h"

namespace host {
namespace {

// One argument quoted as the C runtime splits a command line.
std::wstring quoted(const std::wstring& argument) {
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

std::wstring widened(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

std::wstring commandLine(const std::filesystem::path& path, const IsolationOptions& isolation) {
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring line = quoted(std::wstring(program, length));
    for (const std::string& argument : isolation.childArguments) line += L" " + quoted(widened(argument));
    return line + L" " + quoted(path.wstring());
}

std::string exitText(DWORD code) {
    char text[96];
    if (code >= 0xC0000000u)
        std::snprintf(text, sizeof text, "exception 0x%08lX%s", static_cast<unsigned long>(code),
                      code == 0xC0000005u ? " (access violation)" : code == 0xC00000FDu ? " (stack overflow)" : "");
    else
        std::snprintf(text, sizeof text, "the process exited with status %lu", static_cast<unsigned long>(code));
    return text;
}

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
    ~Handle() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }

private:
    HANDLE handle_;
};

}  // namespace

void validateIsolated(const std::filesystem::path& path, const ValidateOptions&, const IsolationOptions& isolation,
                      ResultSink& sink) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle readEnd, writeEnd;
    if (!CreatePipe(readEnd.out(), writeEnd.out(), &inherit, 0)) throw HostError("cannot make a pipe");
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = commandLine(path, isolation);
    // The child ends with its parent, however the parent ends: it runs in a
    // job that the system closes, killing what is in it, when the parent's
    // last handle to it goes.
    Handle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job.get() != nullptr) SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    PROCESS_INFORMATION process{};
    std::fflush(nullptr);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process))
        throw HostError("cannot start a child process for " + path.string());
    Handle child(process.hProcess), thread(process.hThread);
    if (job.get() != nullptr) AssignProcessToJobObject(job.get(), child.get());
    ResumeThread(thread.get());
    CloseHandle(writeEnd.get());
    *writeEnd.out() = nullptr;

    using Clock = std::chrono::steady_clock;
    const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(isolation.timeoutSeconds));
    ResultStreamReader reader(sink);
    auto deadline = Clock::now() + limit;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd.get(), nullptr, 0, nullptr, &available, nullptr)) break;  // the child has ended
        if (available > 0) {
            char buffer[4096];
            DWORD n = 0;
            if (!ReadFile(readEnd.get(), buffer, sizeof buffer, &n, nullptr) || n == 0) break;
            reader.take(buffer, n);
            deadline = Clock::now() + limit;  // each line is progress: the limit is per check
            continue;
        }
        if (Clock::now() >= deadline) {
            TerminateProcess(child.get(), 1);
            WaitForSingleObject(child.get(), INFINITE);
            return sink.finished(isolation::timedOut(reader, path, isolation.timeoutSeconds));
        }
        WaitForSingleObject(child.get(), 20);
    }
    WaitForSingleObject(child.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.get(), &code);
    if (code != 0)
        sink.finished(isolation::crashed(reader, path, exitText(code)));
    else if (reader.running())
        sink.finished(isolation::crashed(reader, path, "the process exited with status 0"));
}

}  // namespace host
