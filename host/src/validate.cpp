/*
 * Runs a library's checks and gathers their results. validateLibrary opens the library and records
 * whether it loaded. It then gives one Checks collector per scope to the checks for the library's
 * generation, and every collector appends to the same results vector. Checks::run seeds a fresh
 * generator per check from the options' seed and the check's name. A body returns an empty string
 * to pass or a reason to fail, and an exception fails it with its message.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "host/error.h"
#include "validate_checks.h"

namespace host {
namespace validate {
namespace {

// A stable hash of a check's name, so a seed replays the same check the same
// way whatever else runs.
uint64_t nameHash(const std::string& name) {
    uint64_t hash = 1469598103934665603ull;
    // Each byte is xor-ed in and the hash then multiplied, wrapping modulo 2^64, so the same name
    // always gives the same value.
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

Bytes randomBytes(size_t size, std::mt19937_64& random) {
    Bytes bytes(size);
    for (auto& byte : bytes) byte = uint8_t(random());
    return bytes;
}

float hostileFloat(std::mt19937_64& random) {
    constexpr float special[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                                 -0.0f, 1e30f, -1e30f};
    // Half the draws are edge values such as NaN, infinities, the largest magnitudes, the smallest
    // denormal and negative zero; the rest are ordinary values within ±1e6.
    if (random() % 2 == 0) return special[random() % std::size(special)];
    return std::uniform_real_distribution<float>(-1e6f, 1e6f)(random);
}

}  // namespace

void Checks::run(const std::string& name, const std::function<std::string(std::mt19937_64& random)>& body) {
    // Mixing in the name's hash makes a check's draws depend only on the seed and its name, not on
    // which checks ran before it.
    std::mt19937_64 random(options_.seed ^ nameHash(name));
    CheckResult result{prefix_ + name, false, {}};
    try {
        result.reason = body(random);
        result.passed = result.reason.empty();
    } catch (const std::exception& e) {
        result.reason = e.what();
    }
    results_.push_back(std::move(result));
}

void Checks::skip(const std::string& name, std::string reason) {
    results_.push_back(CheckResult{prefix_ + name, false, std::move(reason), true});
}

void Checks::runAllocationCheck(const std::string& name, int64_t allocatingBlocks) {
    // Without counting the number would mean nothing, so the check is recorded as skipped.
    if (!options_.allocations)
        return skip(name, "the process's allocations are not counted");
    run(name, [&](auto&) {
        return allocatingBlocks == 0 ? std::string()
                                     : std::to_string(allocatingBlocks) + " blocks allocated on the audio path";
    });
}

std::string processingTime(const std::function<void()>& runBlock, int32_t samples, float rate, int blocks) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> seconds;
    for (int i = 0; i < blocks; ++i) {
        const auto start = Clock::now();
        runBlock();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (seconds.empty()) return {};
    // nth_element finds the median without a full sort; for an even count it takes the upper
    // middle value, index 2 of 4.
    std::nth_element(seconds.begin(), seconds.begin() + ptrdiff_t(seconds.size() / 2), seconds.end());
    // The median as a share of the block's real-time length: 256 samples at 48000 Hz last about
    // 5.33 ms, so a 2.67 ms median gives 0.5.
    const double share = seconds[seconds.size() / 2] / (double(samples) / double(rate));
    if (share <= processingShare) return {};
    return "a block of " + std::to_string(samples) + " samples at " + std::to_string(int(rate)) + " Hz takes " +
           std::to_string(int(share * 100.0 + 0.5)) + "% of its duration (the median of " +
           std::to_string(blocks) + " blocks; at most " + std::to_string(int(processingShare * 100.0)) +
           "% allowed)";
}

Bytes randomValue(PinType type, bool hostile, std::mt19937_64& random) {
    // In hostile mode one draw in four ignores the type and sends raw bytes, sometimes up to 4095
    // long, so wrong sizes are tried too.
    if (hostile && random() % 4 == 0) return randomBytes(random() % 3 == 0 ? random() % 4096 : random() % 9, random);
    switch (type) {
        case PinType::Float:
        case PinType::Audio:
            return bytesOf(hostile ? hostileFloat(random) : std::uniform_real_distribution<float>(-10.0f, 10.0f)(random));
        case PinType::Int:
        case PinType::Choice:
            // Hostile ints span all of int32, negatives included; ordinary ones stay in 0 to 15.
            return bytesOf(hostile ? int32_t(uint32_t(random())) : int32_t(random() % 16));
        case PinType::Bool:
            return bytesOf(random() % 2 == 0);
        case PinType::Blob:
            return randomBytes(random() % (hostile ? 4096 : 64), random);
    }
    return {};
}

bool finiteValue(PinType type, const uint8_t* bytes, size_t size) {
    if (type != PinType::Float && type != PinType::Audio) return true;
    // A float or audio payload of any size other than sizeof(float) counts as not finite.
    if (size != sizeof(float)) return false;
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return std::isfinite(value);
}

}  // namespace validate

std::vector<CheckResult> validateLibrary(const std::filesystem::path& path, const ValidateOptions& options) {
    std::vector<CheckResult> results;
    std::shared_ptr<Library> library;
    try {
        library = Library::open(path);
    } catch (const std::exception& e) {
        // With no description to name it, the failed load is reported under the file name and
        // nothing else runs.
        results.push_back({path.filename().string() + ": loads", false, e.what()});
        return results;
    }
    const std::string name = library->description().library;
    results.push_back({name + ": loads", true, {}});
    // Generation 2 libraries are checked as one whole under the library's prefix, with no factory
    // or per-plug-in checks.
    if (library->description().generation == 2) {
        validate::Checks checks(options, results, name + ": ");
        validate::checkV2(checks, library);
        return results;
    }
    validate::Checks libraryChecks(options, results, name + ": ");
    if (!validate::checkFactory(libraryChecks, library)) return results;
    for (const PluginDescription& plugin : library->description().plugins) {
        validate::Checks checks(options, results, name + " " + plugin.id + ": ");
        if (plugin.dsp) validate::checkDsp(checks, library, plugin);
        if (plugin.gui) validate::checkGui(checks, library, plugin);
    }
    return results;
}

}  // namespace host
