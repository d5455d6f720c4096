// The small interface through which a patch runs a processing block: a
// plug-in's DSP half (version 3 or 2) or one of the host's own blocks.
//
// A node has a pin table, an audio buffer per audio pin (valid once it is
// active), runs one block at a time with that block's time-ordered events,
// and tells a listener of every value it sends. All calls stand for the
// host's audio thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "host/description.h"
#include "host/event_list.h"

namespace host {

// A value a node sent, in the host's block `block` (the number of blocks
// gone through before it) at sample `time` of that block.
struct SentPinValue {
    int64_t block;
    int32_t time;
    int32_t pinIndex;
    std::span<const uint8_t> bytes;
};

class DspNode {
public:
    virtual ~DspNode() = default;

    virtual const KindDescription& pins() const = 0;
    // Prepares the node to run; its audio buffers exist from here on.
    virtual int32_t activate() = 0;
    // Runs one block as a host does; returns whether the node was called (a
    // sleeping node is skipped while it has no events).
    virtual bool runBlock(int32_t sampleCount, EventList& events) = 0;
    // The buffer of an audio pin; throws HostError for a pin that has none.
    virtual std::span<float> audioBuffer(int32_t pinIndex) = 0;

    // Called with each value the node sends.
    using Listener = std::function<void(const SentPinValue&)>;
    virtual void setListener(Listener listener) = 0;
};

}  // namespace host
