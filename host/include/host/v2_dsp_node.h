// A version-2 processing object as a node of a patch: opened when the patch
// activates it, run block by block through its record, and every pin status
// change it reports with a value on an output pin passed on as a sent value
// (the value the host reads from the pin's variable). Its inputs are not
// driven: a patch refuses values and connections to them.
#pragma once

#include <array>
#include <memory>

#include "host/dsp_node.h"
#include "host/v2_module.h"

namespace host {

class V2DspNode final : public DspNode {
public:
    V2DspNode(std::shared_ptr<Library> library, float sampleRate, int32_t maxBlockSize);

    const KindDescription& pins() const override { return pins_; }
    int32_t activate() override;
    bool runBlock(int32_t sampleCount, EventList& events) override;
    std::span<float> audioBuffer(int32_t pinIndex) override;
    void setListener(Listener listener) override { listener_ = std::move(listener); }

private:
    std::unique_ptr<V2DspInstance> instance_;
    KindDescription pins_;
    Listener listener_;
    size_t reported_ = 0;  // status changes passed on so far
    int64_t block_ = 0;
    std::array<uint8_t, 4> sent_{};
};

}  // namespace host
