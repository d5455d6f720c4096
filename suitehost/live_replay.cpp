#include "live_replay.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "host/error.h"
#include "host/gui_instance.h"

namespace suitehost {

LiveReplay::LiveReplay(const host::PatchRun& run) : guis_(run.guiBlocks()) {}

void LiveReplay::add(const host::ThreadCrossing::Value& taken) {
    for (const auto& block : guis_) {
        if (block.gui != taken.gui) continue;
        const host::PinDescription* pin = block.gui->pins().findPin(taken.pinIndex);
        if (pin == nullptr) return;
        entries_.push_back(Entry{taken.sample, block.name + "." + pin->name, host::formatValue(pin->type, taken.data())});
        return;
    }
}

void LiveReplay::write(const std::filesystem::path& patch, const std::filesystem::path& file, int64_t samples) const {
    // In the file's order: values set in one go are delivered in that order.
    std::ifstream in(patch);
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(in, nullptr, false);
    if (json.is_discarded()) throw host::HostError(patch.string() + ": cannot be read again to write the replay");
    // The replay may be written elsewhere: the patch's own files by absolute path.
    const auto absolute = [&](nlohmann::ordered_json& path) {
        const std::string text = path.get<std::string>();
        if (text == "silence" || text.starts_with("sine:") || std::filesystem::path(text).is_absolute()) return;
        path = std::filesystem::absolute(patch.parent_path() / text).string();
    };
    for (auto& [name, block] : json["blocks"].items()) {
        if (block.contains("file")) absolute(block["file"]);
        if (block.contains("library") && block["library"].get<std::string>().find('/') != std::string::npos)
            absolute(block["library"]);
    }
    json["duration"] = {{"samples", samples}};
    // The GUI values as the audio side took them stand for the patch's own
    // schedule, which they include.
    nlohmann::ordered_json schedule = nlohmann::ordered_json::array();
    for (const Entry& entry : entries_)
        schedule.push_back({{"at", {{"samples", entry.sample}}}, {"pin", entry.pin}, {"value", entry.value}});
    json["schedule"] = schedule;
    nlohmann::ordered_json captures = nlohmann::ordered_json::array();
    for (const auto& capture : json.value("captures", nlohmann::ordered_json::array()))
        if (capture.contains("sound")) {
            captures.push_back(capture);
            break;
        }
    json["captures"] = captures;
    std::ofstream out(file);
    out << json.dump(2) << '\n';
    if (!out) throw host::HostError(file.string() + ": cannot write the replay");
}

}  // namespace suitehost
