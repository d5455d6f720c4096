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
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../live/close_window.h"
#include "frames.h"
#include "host/png.h"
#include "lv2bridge/port_table.h"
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
            // Nothing of the test's own: a lock file the test inherited stays
            // with the test, not with a server that might outlive it.
            close_range(3, ~0U, 0);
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
        // jalv.gtk3 with the sanitizer's runtime preloaded never gets past
        // gtk_init (it waits forever on glibc's locale lock in bindtextdomain,
        // before any plug-in is loaded); the UI's own code runs sanitized in
        // Lv2Ui, and this test runs in every other build.
        if (std::string_view(SUITE_LV2_PRELOAD).find("asan") != std::string_view::npos)
            GTEST_SKIP() << "jalv.gtk3 hangs in gtk_init with the sanitizer's runtime preloaded";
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
        ASSERT_TRUE(run("jack_wait --wait --timeout 30 > /dev/null 2>&1")) << jack_->errors();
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

std::vector<uint8_t> fromBase64(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const size_t digit = digits.find(c);
        if (digit == std::string::npos) continue;
        bits = bits << 6 | uint32_t(digit), count += 6;
        if (count >= 8) count -= 8, bytes.push_back(uint8_t(bits >> count));
    }
    return bytes;
}

// The PinValue messages jalv -d printed going `direction` ("UI => Plugin" or
// "Plugin => UI") for GUI pin `pin` of the editor, in order, as floats or ints.
std::vector<std::vector<uint8_t>> messages(const std::string& dump, const std::string& direction, int pin) {
    const std::regex message("## " + direction + R"( \([0-9]+ bytes\) ##\s*\[\]\s*a <[^>]*#PinValue> ;\s*<[^>]*#block> "editor" ;\s*<[^>]*#pin> ")" +
                             std::to_string(pin) + R"re("\^\^xsd:int ;\s*<[^>]*#value> "([A-Za-z0-9+/=\s]*)")re");
    std::vector<std::vector<uint8_t>> values;
    for (std::sregex_iterator m(dump.begin(), dump.end(), message), end; m != end; ++m) values.push_back(fromBase64((*m)[1]));
    return values;
}

float floatOf(const std::vector<uint8_t>& bytes) {
    float value = 0;
    if (bytes.size() == sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// A control's value as jalv lists it when it starts ("band2Gain = 2.945455"), or in its saved state.
std::optional<double> listed(const std::string& text, const std::string& symbol) {
    std::smatch m;
    if (std::regex_search(text, m, std::regex("\n" + symbol + R"( = ([-0-9.e+]+))"))) return std::stod(m[1]);
    if (std::regex_search(text, m, std::regex("lv2:symbol \"" + symbol + R"(\" ;\s*pset:value ([-0-9.e+]+))")))
        return std::stod(m[1]);
    return std::nullopt;
}

// The editor's pins the test reads in jalv's dump.
constexpr int selGainPin = 137, selBandPin = 141;

// One jalv.gtk3 session of Meridian EQ with our UI.
class Session {
public:
    Session(const std::vector<std::string>& arguments, const std::string& name)
        : jalv_(jalvCommand(arguments), name) {}

    // Waits for jalv's window and our UI in it, drawn.
    ::testing::AssertionResult open() {
        const auto top = lv2test::findWindowNamed("Meridian EQ", 60s);
        if (!top) return ::testing::AssertionFailure() << "no jalv window\n" << jalv_.errors();
        top_ = *top;
        if (!waitFor([&] { return (ui_ = lv2test::findChildOfSize(top_, 900, 440)).has_value(); }))
            return ::testing::AssertionFailure() << "no UI window of 900x440 in jalv's\n" << jalv_.errors();
        if (!waitFor([&] { return lv2test::showsTheEditor(lv2test::windowImage(*ui_)); }))
            return ::testing::AssertionFailure() << "the UI window stays empty";
        return ::testing::AssertionSuccess();
    }
    platform::Frame picture() const { return lv2test::windowImage(top_); }

    // A left-button drag in the UI window, in six moves.
    void drag(int fromX, int fromY, int toX, int toY) {
        const std::string w = " --window " + std::to_string(*ui_) + " ";
        ASSERT_TRUE(run("xdotool mousemove" + w + std::to_string(fromX) + " " + std::to_string(fromY) + " mousedown 1"));
        for (int step = 1; step <= 6; ++step)
            ASSERT_TRUE(run("xdotool mousemove" + w + std::to_string(fromX + (toX - fromX) * step / 6) + " " +
                            std::to_string(fromY + (toY - fromY) * step / 6)));
        ASSERT_TRUE(run("xdotool mouseup 1"));
    }

    // jalv's File > Save (Ctrl+S) into `folder`: its state file lists every control's value.
    void save(const fs::path& folder) {
        ASSERT_TRUE(run("xdotool windowfocus --sync " + std::to_string(top_) + " key ctrl+s"));
        const auto dialog = lv2test::findWindowNamed("Save State", 20s);
        ASSERT_TRUE(dialog) << "no Save State dialog";
        const std::string d = std::to_string(*dialog);
        // Found by its name before it is mapped, it takes the focus once it is.
        ASSERT_TRUE(waitFor([&] { return run("xdotool windowfocus --sync " + d + " 2> /dev/null"); }, 10s));
        ASSERT_TRUE(run("xdotool type --window " + d + " '" + folder.string() + "'"));
        // The dialog takes the typed path as it comes (completing it as it
        // goes): Return until it has saved, each time waiting a while.
        bool saved = false;
        for (int attempt = 0; attempt < 5 && !saved; ++attempt) {
            ASSERT_TRUE(run("xdotool key --window " + d + " Return"));
            saved = waitFor([&] { return fs::exists(folder / "state.ttl"); }, 3s);
        }
        ASSERT_TRUE(saved) << "jalv saved no state";
    }

    // Closes jalv's window as a window manager does; jalv's exit status.
    int close() {
        if (!closeWindow(top_)) return -1;
        return jalv_.wait();
    }
    std::string dump() const { return jalv_.output(); }
    std::string errors() const { return jalv_.errors(); }

private:
    Process jalv_;
    unsigned long top_ = 0;
    std::optional<unsigned long> ui_;
};

// Band 2 of the editor at 900x440 (a flat peak at 63 Hz: x 152, y 220; 18 dB
// over 220 rows) dragged 36 rows up: +2.945 dB.
constexpr int nodeX = 152, nodeY = 220, dropX = 212, dropY = 184;
constexpr double droppedGain = (220.0 - dropY) / 220.0 * 18.0;

TEST_F(Jalv, ADragIsTheBandsControlAndASessionReopensTheEditorAsItWasLeft) {
    const fs::path state = work / "state";
    {
        Session jalv({"-d", uri}, "jalv");
        ASSERT_TRUE(jalv.open());
        const platform::Frame shot = jalv.picture();
        host::savePng(shot, work / "jalv.png");
        if (const char* keep = std::getenv("SUITE_LV2_JALV_PICTURE")) host::savePng(shot, keep);

        ASSERT_NO_FATAL_FAILURE(jalv.drag(nodeX, nodeY, dropX, dropY));
        // The editor's readout of the selected band follows the drag (a
        // message jalv -d prints), and the band's control port has the value
        // (jalv's saved state lists it).
        ASSERT_TRUE(waitFor([&] {
            const auto sent = messages(jalv.dump(), "UI => Plugin", selGainPin);
            return !sent.empty() && std::abs(floatOf(sent.back()) - droppedGain) < 0.01;
        })) << jalv.dump().substr(0, 20000);
        ASSERT_NO_FATAL_FAILURE(jalv.save(state));
        const std::string saved = lv2test::readFile(state / "state.ttl");
        ASSERT_TRUE(listed(saved, "band2Gain")) << saved;
        EXPECT_NEAR(*listed(saved, "band2Gain"), droppedGain, 0.01);
        EXPECT_NEAR(*listed(saved, "band2Frequency"), 63.0 * std::exp2((dropX - nodeX) / 90.0), 0.5);
        EXPECT_EQ(listed(saved, "band3Gain"), 0.0) << "the other bands stay";

        EXPECT_EQ(jalv.close(), 0) << "closing the window ends jalv\n" << jalv.errors();
        EXPECT_EQ(jalv.errors().find("suite lv2"), std::string::npos) << jalv.errors();
    }
    // The session again from its saved state: the band where it was dragged,
    // and the editor's own values (band 2 selected) back in the UI.
    Session again({"-d", "-l", state.string(), uri}, "jalv-again");
    ASSERT_TRUE(again.open());
    ASSERT_TRUE(waitFor([&] { return !messages(again.dump(), "Plugin => UI", selBandPin).empty(); }))
        << "the kept values never reached the UI";
    const auto selected = messages(again.dump(), "Plugin => UI", selBandPin);
    ASSERT_EQ(selected.back().size(), 4u);
    int32_t band = 0;
    std::memcpy(&band, selected.back().data(), 4);
    EXPECT_EQ(band, 2);
    EXPECT_EQ(again.close(), 0) << again.errors();
}

}  // namespace
