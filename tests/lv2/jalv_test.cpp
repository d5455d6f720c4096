// "Meridian EQ" in a host no one here wrote: jalv.gtk3 on a virtual X display
// (the test runs under xvfb-run), with JACK's dummy driver as the sound card.
// jalv embeds our X11 UI in its GTK window; the mouse comes through the X test
// extension (xdotool), and jalv -d prints every message between the UI and
// the plug-in. Everything runs in real time, so the test waits for what it
// looks for (a window, a line of output, the end of a process) with a deadline.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../live/close_window.h"
#include "frames.h"
#include "host/png.h"
#include "lv2bridge/ports.h"
#include "read_file.h"
#include "x_windows.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path work = fs::path(SUITE_ARTIFACT_DIR) / "lv2-jalv";
const fs::path bundle = fs::path(SUITE_LV2_DIR) / "meridian-eq.lv2";
const std::string uri = "https://quenby.example.org/suite/lv2/meridian-eq";

template <class Ready>
bool waitFor(Ready ready, std::chrono::seconds deadline = 30s) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A program started with `arguments`, its standard output and error in files.
class Process {
public:
    Process(const std::vector<std::string>& arguments, const std::string& name)
        : out_(work / (name + ".out")), err_(work / (name + ".err")) {
        pid_ = fork();
        if (pid_ == 0) {
            if (std::freopen(out_.c_str(), "w", stdout) == nullptr || std::freopen(err_.c_str(), "w", stderr) == nullptr)
                _exit(126);
            std::vector<char*> argv;
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Process() {
        if (pid_ > 0 && !status_) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
    }
    // The exit status (128 + signal when killed), or -1 when it has not ended by the deadline.
    int wait(std::chrono::seconds deadline = 30s) {
        waitFor(
            [&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            deadline);
        return status_.value_or(-1);
    }
    void stop() {
        if (pid_ > 0 && !status_) kill(pid_, SIGTERM), wait();
    }
    std::string output() const { return lv2test::readFile(out_); }
    std::string errors() const { return lv2test::readFile(err_); }

private:
    fs::path out_, err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class Jalv : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run under xvfb-run";
        for (const char* program : {"jackd", "jack_wait", "jalv.gtk3", "xdotool"})
            ASSERT_TRUE(run(std::string("command -v ") + program + " > /dev/null"))
                << program << " is not installed (tools/install-deps.sh installs it)";
        fs::remove_all(work);
        fs::create_directories(work);
        // A JACK server of this test's own, on the dummy driver, which jalv finds by its name.
        const std::string server = "suite-lv2-ui-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("LV2_PATH", SUITE_LV2_DIR, 1);
        jack_ = std::make_unique<Process>(
            std::vector<std::string>{"jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"}, "jackd");
        ASSERT_TRUE(run("jack_wait --wait --timeout 30 > /dev/null")) << jack_->errors();
    }
    void TearDown() override {
        if (jack_) jack_->stop();
    }
    std::unique_ptr<Process> jack_;
};

// jalv.gtk3 with its arguments; in the sanitized build with the sanitizer's
// runtime loaded first (the bridge's libraries need it, jalv has none).
std::vector<std::string> jalvCommand(std::vector<std::string> arguments) {
    std::vector<std::string> command{"env"};
    const std::string preload = SUITE_LV2_PRELOAD;
    for (size_t at = 0; at < preload.size();) {
        const size_t end = std::min(preload.find(' ', at), preload.size());
        if (end > at) command.push_back(preload.substr(at, end - at));
        at = end + 1;
    }
    command.push_back("jalv.gtk3");
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

TEST_F(Jalv, ShowsTheEditorPassesADragAsTheBandsControlsAndClosesCleanly) {
    Process jalv(jalvCommand({"-d", uri}), "jalv");
    const auto top = lv2test::findWindowNamed("Meridian EQ", 60s);
    ASSERT_TRUE(top) << jalv.output() << jalv.errors();
    // Our window inside jalv's, at the editor's size, showing the editor.
    std::optional<unsigned long> ui;
    ASSERT_TRUE(waitFor([&] { return (ui = lv2test::findChildOfSize(*top, 900, 440)).has_value(); }))
        << jalv.output() << jalv.errors();
    ASSERT_TRUE(waitFor([&] { return lv2test::showsTheEditor(lv2test::windowImage(*ui)); }))
        << "the UI window stays empty";
    const platform::Frame shot = lv2test::windowImage(*top);
    host::savePng(shot, work / "jalv.png");
    if (const char* keep = std::getenv("SUITE_LV2_JALV_PICTURE")) host::savePng(shot, keep);

    // Band 2 (a flat peak at 125 Hz at 48 kHz: x 241, y 220 of the 900x440
    // editor, 18 dB over 220 rows) dragged up and to the right.
    const std::string w = " --window " + std::to_string(*ui) + " ";
    ASSERT_TRUE(run("xdotool mousemove" + w + "241 220 mousedown 1"));
    for (int step = 1; step <= 6; ++step)
        ASSERT_TRUE(run("xdotool mousemove" + w + std::to_string(241 + 10 * step) + " " + std::to_string(220 - 6 * step)));
    ASSERT_TRUE(run("xdotool mouseup 1"));
    // jalv -d prints each write of the UI to a control port.
    const std::regex gainLine("band2Gain = ([-0-9.e+]+)");
    std::optional<double> gain;
    ASSERT_TRUE(waitFor([&] {
        const std::string text = jalv.output();
        for (std::sregex_iterator m(text.begin(), text.end(), gainLine), end; m != end; ++m) gain = std::stod((*m)[1]);
        return gain && *gain > 2.9;
    })) << jalv.output();
    EXPECT_NEAR(*gain, 36.0 / 220.0 * 18.0, 0.01);

    ASSERT_TRUE(closeWindow(*top));
    EXPECT_EQ(jalv.wait(), 0) << "closing the window ends jalv\n" << jalv.errors();
    EXPECT_EQ(jalv.errors().find("suite lv2"), std::string::npos) << jalv.errors();
}

}  // namespace
