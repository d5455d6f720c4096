// Patch files: a patch of blocks described in JSON, read with the line of
// every item so that errors can point at it.
//
//   { "sampleRate": 48000, "blockSize": 256, "duration": 8,
//     "blocks": {
//       "player": { "builtin": "player", "file": "/usr/share/sounds/loop.flac" },
//       "eq":     { "library": "eqcore", "plugin": "eqcore", "set": { "band1Type": 1 } },
//       "editor": { "library": "eqscape", "plugin": "MY_eqscape", "set": { "sampleRate": 48000 } } },
//     "connections": [ "player.Left -> eq.Left In", "editor.* -> eq.*" ],
//     "schedule": [ { "at": 2.5, "pin": "editor.analyser", "value": 3 } ],
//     "captures": [ { "frame": "editor", "at": 2, "file": "editor.png" },
//                   { "sound": ["eq.Left Out", "eq.Right Out"], "file": "out.wav" } ] }
//
// Times are seconds (a number) or samples ({ "samples": N }). "duration"
// may be left out when a player plays a file: the run then lasts the longest
// file. Values are JSON numbers, booleans or strings in the command line's
// text forms. What the file names cannot be checked here (libraries, pins,
// types, cycles) is checked when the patch is built (patch_run.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/error.h"

namespace host {

// A patch that cannot be run as written: the message names the file and
// the line ("eq.json:12: no pin \"Gian\" on block \"eq\"").
class PatchError : public HostError {
public:
    using HostError::HostError;
};

struct PatchTime {
    double value = 0.0;
    bool samples = false;  // else seconds
    int64_t toSamples(double sampleRate) const;
};

// A value as written: its text form.
struct PatchValue {
    std::string pin;
    std::string text;
    int line = 0;
};

struct BlockEntry {
    std::string name;
    int line = 0;
    std::string builtin;          // "player", "follower"; empty for a plug-in
    std::string library, plugin;  // a plug-in: library name or path, and plug-in id
    std::string file;             // a player's source: a sound file path, "sine:HZ[:AMPLITUDE]" or "silence"
    std::vector<PatchValue> set;  // initial pin values, in the file's order
    std::optional<std::pair<int32_t, int32_t>> viewSize;  // a GUI view's size other than its natural one
};

// "block.pin"; pin "*" in a connection stands for every pin of the same name.
struct PinRef {
    std::string block, pin;
    std::string text() const { return block + "." + pin; }
};

struct ConnectionEntry {
    PinRef from, to;
    int line = 0;
};

struct ScheduledEntry {
    PatchTime at;
    PinRef pin;
    std::string text;
    int line = 0;
};

struct CaptureEntry {
    std::string file;   // relative to the output folder
    std::string frame;  // a frame of this block's view, at `at`
    PatchTime at;
    std::vector<PinRef> sound;  // or a sound file of these audio outputs (one or two)
    int line = 0;
};

// The patch as a plug-in of another host ("plugin"): which pins face outside,
// and what a host lists it by.
//   "plugin": { "uri": "https://quenby.example.org/suite/lv2/meridian-eq", "name": "Meridian EQ",
//               "class": "ParaEQPlugin", "version": "2.0",
//               "license": "https://spdx.org/licenses/ISC",
//               "maintainer": { "name": "...", "homepage": "https://...", "email": "..." },
//               "audioInputs":  [ { "symbol": "in_left", "pin": "player.Left" } ],
//               "audioOutputs": [ { "symbol": "out_left", "pin": "eq.Left Out", "name": "Left Out" } ],
//               "controls":     [ { "symbol": "band1_gain", "pin": "eq.band1Gain" },
//                                 { "symbol": "enabled", "pin": "eq.bypass", "designation": "enabled" } ],
//               "outputs":      [ { "symbol": "level", "pin": "meter.Level dB" } ],
//               "latency":      { "symbol": "latency", "pin": "eq.latency" },
//               "presets":      [ { "label": "Low Cut", "controls": { "band1_type": 1 },
//                                   "settings": { "editor.dbRange": 12 } } ],
//               "inlineDisplay": { "response": "eq" } }
// An audio input names an output of a player: the outside host's audio
// replaces that player. An audio output names the audio output pin whose
// audio goes out; a control names a DSP value input; an output (a meter a
// host shows) names a DSP value output; the latency (optional) names a DSP
// float output that sends the delay the patch adds, in samples, which the
// outside host reads to compensate it. "name" (what the host shows)
// defaults to the pin's name. Symbols are C identifiers, each used once. A
// control "designation" of "enabled" is the host's bypass switch, on while
// the plug-in works: it names a bool pin that is on while bypassed, so the
// port is the pin's opposite. "class" is one of LV2's plug-in classes
// (lv2:<class>); "version" is LV2's minor and micro version. A preset sets
// controls by symbol (the others keep their defaults) and the values the UI
// keeps ("settings", by GUI block and pin). An inline display (the small
// picture a host such as Ardour shows in its mixer strip) draws the response
// of the equaliser block it names, from its band pins.
struct PluginPort {
    std::string symbol;
    PinRef pin;
    std::string name;         // empty: the pin's name
    std::string designation;  // a control's: empty, or "enabled"
    int line = 0;
};

struct PluginPreset {
    std::string label;
    std::vector<std::pair<std::string, std::string>> controls;  // symbol, value as text
    std::vector<std::pair<PinRef, std::string>> settings;       // GUI pin, value as text
    int line = 0;
};

struct PluginMaintainer {
    std::string name, homepage, email;  // homepage and email may be empty
};

struct PluginSection {
    std::string uri, name;
    std::string pluginClass;  // LV2's class name ("ParaEQPlugin"); empty: a plain plug-in
    int minorVersion = 0, microVersion = 0;
    std::string license;  // a URI; empty: none stated
    std::optional<PluginMaintainer> maintainer;
    std::vector<PluginPort> audioInputs, audioOutputs, controls, outputs;
    std::optional<PluginPort> latency;
    std::vector<PluginPreset> presets;
    std::string inlineDisplayBlock;  // empty: none
    int inlineDisplayLine = 0;
    int line = 0;
};

// LV2's plug-in classes a "plugin" section may name.
bool isLv2PluginClass(std::string_view name);

struct PatchFile {
    std::filesystem::path path;  // where it was read from (relative paths in it start at its folder)
    double sampleRate = 48000.0;
    int32_t blockSize = 256;
    std::optional<PatchTime> duration;
    std::vector<BlockEntry> blocks;  // in the file's order
    std::vector<ConnectionEntry> connections;
    std::vector<ScheduledEntry> schedule;
    std::vector<CaptureEntry> captures;
    std::optional<PluginSection> plugin;  // what faces outside when the patch is a plug-in

    // Throws PatchError naming the file and line of what is wrong.
    static PatchFile load(const std::filesystem::path& file);
    static PatchFile parse(const std::string& text, const std::filesystem::path& origin);

    const BlockEntry* findBlock(const std::string& name) const;
    // "file:line: message"
    std::string where(int line) const;
};

}  // namespace host
