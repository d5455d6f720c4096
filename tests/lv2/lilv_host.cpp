/*
 * Hosts LV2 plug-ins in-process for tests through lilv. A single URID map is shared by every
 * Instance. Lv2World loads the two suite bundles. Instance::make connects each port to a buffer it
 * owns, fills control ports with their defaults and activates the plug-in. A test then calls set
 * or the send methods, which forge events into the control sequence, and calls run for one block.
 * Finally notified reads the PinValue messages the plug-in wrote to its notify port. Each run
 * starts a fresh control sequence, so every queued message reaches the plug-in once.
 */
#include "lilv_host.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>

#include <cstring>
#include <stdexcept>

#include "lv2bridge/messages.h"

namespace lv2test {

// Reserving room means the vector does not reallocate until more than 4096 distinct URIs are
// mapped, so strings handed out by unmap do not move before then.
UridMap::UridMap() {
    uris_.reserve(4096);
    // Looks the URI up by linear search, and an id is its index plus one, so 0 is never returned.
    // For example, the first URI maps to 1, a second distinct one to 2, and the first again to 1.
    map_ = {this, [](LV2_URID_Map_Handle self, const char* uri) -> LV2_URID {
                auto& uris = static_cast<UridMap*>(self)->uris_;
                for (size_t i = 0; i < uris.size(); ++i)
                    if (uris[i] == uri) return LV2_URID(i + 1);
                uris.emplace_back(uri);
                return LV2_URID(uris.size());
            }};
    // Returns nullptr for id 0 or for any id that has not been mapped yet.
    unmap_ = {this, [](LV2_URID_Unmap_Handle self, LV2_URID id) -> const char* {
                  auto& uris = static_cast<UridMap*>(self)->uris_;
                  return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
              }};
}

Lv2World::Lv2World() : world_(lilv_world_new()) {
    for (const char* bundle : {"meridian-eq.lv2", "dual-meter.lv2"}) {
        // The trailing slash is kept because lilv treats a bundle URI as a directory.
        const std::string path = std::string(SUITE_LV2_DIR) + "/" + bundle + "/";
        LilvNode* uri = lilv_new_file_uri(world_, nullptr, path.c_str());
        lilv_world_load_bundle(world_, uri);
        lilv_node_free(uri);
    }
}

Lv2World::~Lv2World() { lilv_world_free(world_); }

// Returns nullptr when no loaded plug-in has this URI.
const LilvPlugin* Lv2World::plugin(const std::string& uri) const {
    LilvNode* node = lilv_new_uri(world_, uri.c_str());
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return found;
}

// With features false, the plug-in is instantiated with no features and its control and notify
// ports are connected to nullptr. Throws if the URI is unknown and returns nullptr if
// instantiation fails.
std::unique_ptr<Instance> Instance::make(const Lv2World& world, const std::string& uri, double rate, uint32_t maxBlock,
                                         bool features) {
    auto self = std::unique_ptr<Instance>(new Instance());
    self->plugin_ = world.plugin(uri);
    if (self->plugin_ == nullptr) throw std::runtime_error("no plug-in " + uri + " in " SUITE_LV2_DIR);
    // A single static map serves every Instance in the process, so URIDs agree across instances
    // and messages.
    static const auto shared = std::make_shared<UridMap>();
    self->urids_ = shared;
    self->mapFeature_ = {LV2_URID__map, self->urids_->map()};
    self->unmapFeature_ = {LV2_URID__unmap, self->urids_->unmap()};
    // The size of the atom buffers, as hosts tell it (bufsz:sequenceSize).
    self->sequenceSize_ = int32_t(atomBytes);
    // The option points at sequenceSize_ inside the Instance itself, so it stays valid for the
    // instance's life. The all-zero entry ends the list.
    self->options_ = {{LV2_OPTIONS_INSTANCE, 0, self->urids_->id(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t),
                       self->urids_->id(LV2_ATOM__Int), &self->sequenceSize_},
                      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    self->optionsFeature_ = {LV2_OPTIONS__options, self->options_.data()};
    const LV2_Feature* given[] = {&self->mapFeature_, &self->unmapFeature_, &self->optionsFeature_, nullptr};
    self->instance_ = lilv_plugin_instantiate(self->plugin_, rate, features ? given : nullptr);
    if (self->instance_ == nullptr) return nullptr;
    self->bridgeUrids_ = std::make_unique<lv2bridge::Urids>(*self->urids_->map());
    lv2_atom_forge_init(&self->forge_, self->urids_->map());

    LilvWorld* w = world.get();
    LilvNode* audio = lilv_new_uri(w, LILV_URI_AUDIO_PORT);
    LilvNode* control = lilv_new_uri(w, LILV_URI_CONTROL_PORT);
    LilvNode* input = lilv_new_uri(w, LILV_URI_INPUT_PORT);
    const uint32_t ports = lilv_plugin_get_num_ports(self->plugin_);
    std::vector<float> defaults(ports), minima(ports), maxima(ports);
    lilv_plugin_get_port_ranges_float(self->plugin_, minima.data(), maxima.data(), defaults.data());
    // These buffers are sized in 8-byte units to total atomBytes, which keeps the atoms aligned.
    self->controlAtoms_.assign(atomBytes / 8, 0);
    self->notify_.assign(atomBytes / 8, 0);
    self->audioIn_.reserve(ports);
    self->audioOut_.reserve(ports);
    for (uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(self->plugin_, i);
        const bool in = lilv_port_is_a(self->plugin_, port, input);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(self->plugin_, port));
        void* buffer = nullptr;
        if (lilv_port_is_a(self->plugin_, port, audio)) {
            auto& list = in ? self->audioIn_ : self->audioOut_;
            list.emplace_back(maxBlock, 0.0f);
            buffer = list.back().data();
        } else if (lilv_port_is_a(self->plugin_, port, control)) {
            // Each control gets its own heap float, so the pointer given to the plug-in stays
            // fixed as controls_ grows.
            self->controls_.push_back(std::make_unique<float>(defaults[i]));
            self->controlBySymbol_[symbol] = self->controls_.back().get();
            if (in) self->controlInputs_.push_back(symbol);
            self->ranges_[symbol] = {minima[i], maxima[i]};
            buffer = self->controls_.back().get();
        } else if (symbol == "control") {
            buffer = features ? self->controlAtoms_.data() : nullptr;
        } else if (symbol == "notify") {
            buffer = features ? self->notify_.data() : nullptr;
        }
        lilv_instance_connect_port(self->instance_, i, buffer);
    }
    for (LilvNode* n : {audio, control, input}) lilv_node_free(n);
    // The sequence header is opened before activation so that the first run already sees a valid,
    // empty sequence.
    self->resetControlSequence();
    lilv_instance_activate(self->instance_);
    return self;
}

Instance::~Instance() {
    if (instance_ != nullptr) {
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
}

void Instance::set(const std::string& symbol, float value) {
    const auto found = controlBySymbol_.find(symbol);
    if (found == controlBySymbol_.end()) throw std::runtime_error("no control " + symbol);
    *found->second = value;
}

float Instance::control(const std::string& symbol) const { return *controlBySymbol_.at(symbol); }

uint32_t Instance::portIndex(const std::string& symbol) const {
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin_); ++i)
        if (symbol == lilv_node_as_string(lilv_port_get_symbol(plugin_, lilv_plugin_get_port_by_index(plugin_, i)))) return i;
    throw std::runtime_error("no port " + symbol);
}

std::pair<float, float> Instance::range(const std::string& symbol) const { return ranges_.at(symbol); }

void Instance::resetControlSequence() {
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(controlAtoms_.data()), atomBytes);
    lv2_atom_forge_sequence_head(&forge_, &sequence_, 0);
}

void Instance::sendPinValue(std::string_view block, int32_t pin, std::span<const uint8_t> value) {
    // Every event is stamped at frame 0, the start of the next block.
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2bridge::forgePinValue(forge_, *bridgeUrids_, block, pin, value);
}

void Instance::sendRaw(uint32_t size, uint32_t type, const void* body) {
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_atom(&forge_, size, type);
    lv2_atom_forge_write(&forge_, body, size);
}

void Instance::sendGet() {
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2bridge::forgeGet(forge_, *bridgeUrids_);
}

// The notify size is set to the buffer's capacity before each run because the plug-in reads it as
// the space it may fill. Type 0 lets notified tell when nothing was written.
void Instance::run(uint32_t frames) {
    auto* notify = reinterpret_cast<LV2_Atom*>(notify_.data());
    notify->size = atomBytes - sizeof(LV2_Atom);
    notify->type = 0;
    lilv_instance_run(instance_, frames);
    // Rewriting the control sequence after the block stops the same messages being delivered
    // twice.
    resetControlSequence();
}

std::vector<Notified> Instance::notified() const {
    std::vector<Notified> found;
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(notify_.data());
    // If the plug-in wrote no sequence, the result is empty. Events that are not PinValue messages
    // are skipped.
    if (sequence->atom.type != bridgeUrids_->atomSequence) return found;
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
        if (const auto message = lv2bridge::readPinValue(*bridgeUrids_, event->body))
            found.push_back({std::string(message->block), message->pin,
                             std::vector<uint8_t>(message->value.begin(), message->value.end()), event->time.frames});
    }
    return found;
}

}  // namespace lv2test
