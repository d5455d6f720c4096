// suitehost live used as a person uses it: the tool runs as its own process
// on a virtual X display (the test runs under xvfb-run), the mouse and keys
// come through the X test extension (xdotool), and a window is closed the
// way a window manager closes it. The tool runs in real time, so the test
// waits for what it looks for (a window, a file, the process's end) with a
// deadline instead of stepping a virtual clock.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "close_window.h"
#include "host/png.h"
#include "platform/control.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path work = fs::path(SUITE_ARTIFACT_DIR) / "live";

// Waits until `ready` holds, up to a deadline.
template <class Ready>
bool waitFor(Ready ready, std::chrono::seconds deadline = 20s) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
    }
    return text;
}

bool xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

platform::Frame readPng(const fs::path& file) { return host::loadPng(file).value_or(platform::Frame{}); }

// suitehost started with `arguments`, its standard output and error in files.
class Tool {
public:
    explicit Tool(const std::vector<std::string>& arguments, const std::string& name) : out_(work / (name + ".out")) {
        const fs::path err = work / (name + ".err");
        pid_ = fork();
        if (pid_ == 0) {
            std::freopen(out_.c_str(), "w", stdout);
            std::freopen(err.c_str(), "w", stderr);
            std::vector<char*> argv{const_cast<char*>(SUITEHOST_PATH)};
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(SUITEHOST_PATH, argv.data());
            _exit(127);
        }
    }
    ~Tool() {
        if (pid_ > 0 && !status_) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
    }
    // The exit status, or -1 when it has not ended by the deadline.
    int wait() {
        waitFor([&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            return true;
        });
        return status_.value_or(-1);
    }
    std::string output() const { return readText(out_); }

private:
    fs::path out_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The last value the output shows written to a pin ("editor: pin 14 band2Frequency = 4420.3").
std::optional<double> lastWrite(const std::string& text, const std::string& pin) {
    const std::regex line("editor: pin [0-9]+ " + pin + " = ([-0-9.e+]+)");
    std::optional<double> last;
    for (std::sregex_iterator m(text.begin(), text.end(), line), end; m != end; ++m) last = std::stod((*m)[1]);
    return last;
}

class LiveSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display: run under xvfb-run";
        fs::remove_all(work);
        fs::create_directories(work);
    }
};

// The band 2 node of the example (a peak at 3 kHz, +6 dB) in the 900x440 editor.
constexpr int nodeX = 654, nodeY = 147;
constexpr int dropX = 714, dropY = 111;

TEST_F(LiveSession, DraggingANodeRetunesTheBandOnScreenAndInTheSound) {
    Tool live({"live", SUITE_EXAMPLES_DIR "/eq-analyser.json", "--audio", "none", "--quit-after", "30", "--record",
               (work / "live.wav").string(), "--replay", (work / "replay.json").string(), "--shots",
               (work / "shots").string()},
              "session");
    const std::string found = output("xdotool search --sync --name '^eq-analyser' 2>/dev/null | head -1");
    ASSERT_FALSE(found.empty()) << live.output();
    const unsigned long window = std::stoul(found);
    const std::string w = " --window " + std::to_string(window) + " ";
    ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(window)));
    // The first shot once the window shows the editor.
    ASSERT_TRUE(waitFor([&] { return live.output().find("showing editor (900x440)") != std::string::npos; }))
        << live.output();
    ASSERT_TRUE(xdotool("key s"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(work / "shots/editor-0.png"); })) << live.output();

    ASSERT_TRUE(xdotool("mousemove" + w + std::to_string(nodeX) + " " + std::to_string(nodeY) + " mousedown 1"));
    for (int step = 1; step <= 6; ++step)
        ASSERT_TRUE(xdotool("mousemove" + w + std::to_string(nodeX + (dropX - nodeX) * step / 6) + " " +
                            std::to_string(nodeY + (dropY - nodeY) * step / 6)));
    ASSERT_TRUE(xdotool("mouseup 1"));
    ASSERT_TRUE(waitFor([&] { return lastWrite(live.output(), "band2Gain") > 8.0; })) << live.output();
    ASSERT_TRUE(xdotool("key s"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(work / "shots/editor-1.png"); })) << live.output();

    ASSERT_TRUE(closeWindow(window));
    EXPECT_EQ(live.wait(), 0) << "closing the window quits";
    const std::string text = live.output();

    // Right and up: a higher frequency, more gain, as far as the pointer went.
    EXPECT_NEAR(*lastWrite(text, "band2Frequency"), 10000.0 * std::exp2(dropX / 90.0 - 9.0), 1.0);
    EXPECT_NEAR(*lastWrite(text, "band2Gain"), (220.0 - dropY) / 220.0 * 18.0, 0.01);  // dbRange 18
    EXPECT_EQ(lastWrite(text, "band1Frequency"), std::nullopt) << "the other bands stay";
    EXPECT_NE(text.find("values the audio thread dropped: 0 "), std::string::npos) << text;

    // The window showed the node, then its new place.
    const platform::Frame before = readPng(work / "shots/editor-0.png"), after = readPng(work / "shots/editor-1.png");
    ASSERT_EQ(before.width, 900);
    ASSERT_EQ(after.width, 900);
    EXPECT_NE(before.at(nodeX, nodeY), after.at(nodeX, nodeY));
    EXPECT_NE(before.at(dropX, dropY), after.at(dropX, dropY));

    // The same patch run with the session's values at their samples makes the same sound.
    const std::string run = std::string(SUITEHOST_PATH) + " run " + (work / "replay.json").string() + " --out " +
                            (work / "replayed").string() + " > /dev/null";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const std::string played = readText(work / "live.wav");
    EXPECT_GT(played.size(), 100000u);
    EXPECT_TRUE(played == readText(work / "replayed/eq-analyser.wav")) << "the recording differs from the replay";
}

// Untouched, the view's own start-up writes are not printed; --all-writes
// prints them.
TEST_F(LiveSession, OneViewQuitsAfterItsTimeAndPrintsStartUpWritesOnlyWhenAsked) {
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "--all-writes" : "changes only");
        std::vector<std::string> arguments{"live", SUITE_PLUGIN_DIR "/eqscape" SUITE_PLUGIN_SUFFIX, "MY_eqscape",
                                           "--quit-after", "0.5", "--stats"};
        if (all) arguments.push_back("--all-writes");
        Tool live(arguments, all ? "view-all" : "view");
        EXPECT_EQ(live.wait(), 0);
        const std::string text = live.output();
        EXPECT_EQ(text.find("MY_eqscape: pin 143 viewWidthOut = 900") != std::string::npos, all) << text;
        if (!all) {
            EXPECT_EQ(text.find(": pin "), std::string::npos) << text;
        }
    }
}

TEST_F(LiveSession, SaysWhatIsMissingAndFails) {
    const std::string tool = SUITEHOST_PATH;
    const std::string patch = SUITE_EXAMPLES_DIR "/eq-analyser.json";
    const struct {
        std::string command, message;
    } cases[] = {
        {"env -u DISPLAY " + tool + " live " + patch, "suitehost: no display to open a window on (DISPLAY is not set)"},
        {tool + " live " + patch + " --audio no-such-driver", "suitehost: no sound card to play on ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string text = output(c.command + " 2>&1; echo status $?");
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(text.find("status 1"), std::string::npos) << text;
    }
    // ALSA's own search for a card is not printed step by step, card or no card.
    const std::string alsa = output(tool + " live " + patch + " --audio alsa --quit-after 0.2 2>&1");
    EXPECT_EQ(alsa.find("ALSA lib"), std::string::npos) << alsa;
}

}  // namespace
