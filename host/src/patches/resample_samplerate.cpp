// Conversion through libsamplerate's best sinc converter.
#include <samplerate.h>

#include <cmath>
#include <string>

#include "host/error.h"
#include "resample.h"

namespace host {

// The output gets one slot more than ceil(size * ratio), so 1000 samples at ratio 1.5 get 1501
// slots. src_simple converts one channel, and the vector is then cut to the frames actually
// generated.
std::vector<float> resampled(const std::vector<float>& samples, double ratio) {
    std::vector<float> converted(size_t(std::ceil(double(samples.size()) * ratio)) + 1);
    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = long(samples.size());
    data.data_out = converted.data();
    data.output_frames = long(converted.size());
    data.src_ratio = ratio;
    if (const int error = src_simple(&data, SRC_SINC_BEST_QUALITY, 1); error != 0)
        throw HostError(std::string("cannot convert the sound file's rate: ") + src_strerror(error));
    converted.resize(size_t(data.output_frames_gen));
    return converted;
}

}  // namespace host
