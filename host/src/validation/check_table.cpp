// The validator's checks as data: one row per check, in the order they run.
// A row's lowest level gates it; its needs decide where it is skipped.
#include <array>

#include "host/validate.h"

namespace host {
namespace {

// Short names keep each row on one line; needs are bit flags combined with |, as in gui | records.
constexpr unsigned alloc = NeedsAllocationCounting;
constexpr unsigned records = NeedsStandInRecords;
constexpr unsigned gui = NeedsGui;
constexpr CheckKind exact = CheckKind::Exact;
constexpr CheckKind timing = CheckKind::Timing;

// The element type and count are deduced from the rows; the third field is the lowest level, so
// rows holding 2 run only at level 2 or above.
constexpr std::array rows = {
    CheckRow{"loads", "library", 1, NeedsNothing, exact, "loads"},
    CheckRow{"defaults-in-range", "library", 1, NeedsNothing, exact, "every pin's default lies in its range"},
    CheckRow{"factory-interfaces", "factory", 1, NeedsNothing, exact, "factory answers its interfaces"},
    CheckRow{"describe-sdk", "factory", 1, NeedsNothing, exact, "describeSdk into short buffers"},
    CheckRow{"creates-described", "factory", 1, NeedsNothing, exact, "every described kind is created"},
    CheckRow{"refuses-others", "factory", 1, NeedsNothing, exact, "other ids and kinds are refused"},
    CheckRow{"reference-counts", "factory", 2, NeedsNothing, exact, "reference counts"},
    CheckRow{"dsp-rates", "dsp", 1, NeedsNothing, exact, "dsp processing at N sample rates"},
    CheckRow{"dsp-hostile", "dsp", 1, NeedsNothing, exact, "dsp hostile values on every input pin"},
    CheckRow{"dsp-allocation", "dsp", 1, alloc, exact, "dsp processBlock allocates nothing"},
    CheckRow{"dsp-timing", "dsp", 1, NeedsNothing, timing, "dsp processBlock keeps inside the block's duration"},
    CheckRow{"gui-values", "gui", 1, gui, exact, "gui values and notices on every pin"},
    CheckRow{"gui-view", "gui", 1, gui | records, exact, "gui view opened, painted and closed"},
    CheckRow{"gui-message-box", "gui", 1, gui | records, exact, "gui shows no message box in normal operation"},
    CheckRow{"gui-hostile", "gui", 2, gui, exact, "gui hostile values on every pin"},
    CheckRow{"v2-properties", "v2", 1, NeedsNothing, exact, "v2 module properties"},
    CheckRow{"v2-pins", "v2", 1, NeedsNothing, exact, "v2 declared pins against the description"},
    CheckRow{"v2-rates", "v2", 1, NeedsNothing, exact, "v2 processing at N sample rates"},
    CheckRow{"v2-allocation", "v2", 1, alloc, exact, "v2 processing allocates nothing"},
    CheckRow{"v2-timing", "v2", 1, NeedsNothing, timing, "v2 processing keeps inside the block's duration"},
    CheckRow{"v2-gui-writes", "v2", 1, gui, exact, "v2 gui reads and writes through the callback"},
    CheckRow{"v2-opcodes-dsp", "v2", 1, NeedsNothing, exact, "v2 every host opcode to the processing object"},
    CheckRow{"v2-opcodes-gui", "v2", 1, gui, exact, "v2 every host opcode to the gui object"},
};

// '*' matches any run of characters, none included, '?' any one character and anything else
// itself; the whole text must be used up.
bool globMatches(const char* pattern, const char* text) {
    if (*pattern == '\0') return *text == '\0';
    // A star first tries matching nothing, then eats one character and tries again: 'dsp-*'
    // against 'dsp-rates' eats r, a, t, e, s until both ends meet.
    if (*pattern == '*') return globMatches(pattern + 1, text) || (*text != '\0' && globMatches(pattern, text + 1));
    if (*text == '\0') return false;
    // A '?' or an equal character advances both strings; 'v?-pins' matches 'v2-pins'.
    return (*pattern == '?' || *pattern == *text) && globMatches(pattern + 1, text + 1);
}

}  // namespace

// The span views the static array, so it stays valid for the whole program.
std::span<const CheckRow> checkTable() { return rows; }

bool matchesPattern(const std::string& pattern, const std::string& id) {
    // An empty pattern matches every id.
    return pattern.empty() || globMatches(pattern.c_str(), id.c_str());
}

// The states isFailure counts have capitalised labels: FAILED, CRASHED, TIMED OUT.
const char* stateLabel(ResultState state) {
    switch (state) {
        case ResultState::Passed: return "passed";
        case ResultState::Failed: return "FAILED";
        case ResultState::Skipped: return "skipped";
        case ResultState::Warning: return "warning";
        case ResultState::Crashed: return "CRASHED";
        case ResultState::TimedOut: return "TIMED OUT";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

bool isFailure(ResultState state) {
    // Skipped and Warning results are not failures.
    return state == ResultState::Failed || state == ResultState::Crashed || state == ResultState::TimedOut;
}

}  // namespace host
