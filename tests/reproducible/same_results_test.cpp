// The same results on every build: the spectrum blobs of the built fftfeed,
// from inputs made with exact arithmetic only, digested and compared with the
// digest this machine's x86-64 build gives. The 32-bit Windows library must
// send exactly the bytes the 64-bit ones do (SSE2 floating point, no x87
// intermediates).
#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include "exact_results.h"
#include "host/dsp_instance.h"
#include "host/event_list.h"
#include "plugins.h"

namespace {

TEST(SameResults, FftfeedSendsTheSameBlobBytes) {
    host::DspOptions options;
    options.sampleRate = 48000.0f;
    options.maxBlockSize = 256;
    auto dsp = host::DspInstance::create(testing_support::openDeliverable("fftfeed"), "fftfeed", options);
    dsp->activate();
    host::EventList events;
    reproducible::ExactSignals signals;
    constexpr int32_t firstIn = 3, secondIn = 4;
    for (int block = 0; block < 60; ++block) {
        const auto a = dsp->audioBuffer(firstIn), b = dsp->audioBuffer(secondIn);
        for (size_t i = 0; i < 256; ++i, ++signals.position) {
            a[i] = signals.noise();
            b[i] = signals.saw() + 0.25f * signals.noise();
        }
        dsp->processBlock(256, events);
    }
    reproducible::Digest digest;
    int blobs = 0;
    for (const auto& sent : dsp->sentValues()) {
        digest.add(sent.bytes);
        ++blobs;
    }
    EXPECT_EQ(blobs, 12);
    EXPECT_EQ(digest.value, 0x25ddc58e5e1cf30eu) << "digest 0x" << std::hex << digest.value;
}

}  // namespace
