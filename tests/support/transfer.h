// A system's measured transfer from its input and output signals: Hann
// windows, half overlapping, the averaged cross spectrum over the averaged
// input spectrum (FFTW), in dB per FFT bin; and a windowed power spectrum.
#pragma once

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <vector>

namespace testing_support {

// The first window is skipped, so that a filter's start has passed.
inline std::vector<double> measuredTransfer(const std::vector<float>& in, const std::vector<float>& out, int size) {
    std::vector<double> frame(size_t(size), 0.0);
    std::vector<std::complex<double>> spectrumIn(size_t(size / 2 + 1)), spectrumOut(spectrumIn.size());
    auto* plan =
        fftw_plan_dft_r2c_1d(size, frame.data(), reinterpret_cast<fftw_complex*>(spectrumIn.data()), FFTW_ESTIMATE);
    std::vector<std::complex<double>> cross(spectrumIn.size());
    std::vector<double> power(spectrumIn.size());
    const double pi = 3.141592653589793;
    auto transform = [&](const std::vector<float>& signal, size_t start, std::vector<std::complex<double>>& into) {
        for (int i = 0; i < size; ++i)
            frame[size_t(i)] = signal[start + size_t(i)] * (0.5 - 0.5 * std::cos(2 * pi * i / size));
        fftw_execute_dft_r2c(plan, frame.data(), reinterpret_cast<fftw_complex*>(into.data()));
    };
    for (size_t start = size_t(size); start + size_t(size) <= in.size(); start += size_t(size / 2)) {
        transform(in, start, spectrumIn);
        transform(out, start, spectrumOut);
        for (size_t k = 0; k < cross.size(); ++k) {
            cross[k] += spectrumOut[k] * std::conj(spectrumIn[k]);
            power[k] += std::norm(spectrumIn[k]);
        }
    }
    fftw_destroy_plan(plan);
    std::vector<double> decibels(cross.size());
    for (size_t k = 0; k < cross.size(); ++k) decibels[k] = 20.0 * std::log10(std::abs(cross[k]) / power[k]);
    return decibels;
}

// The measured level at a frequency, interpolated between bins.
inline double levelAt(const std::vector<double>& decibels, double hertz, double sampleRate, int size) {
    const double bin = hertz * size / sampleRate;
    const auto low = size_t(bin);
    const double t = bin - double(low);
    return decibels[low] * (1.0 - t) + decibels[low + 1] * t;
}

// Power per FFT bin of one frame of the signal (its whole length) under a
// four-term Blackman-Harris window (sidelobes 92 dB down).
inline std::vector<double> windowedPower(const std::vector<float>& signal) {
    const int size = int(signal.size());
    std::vector<double> frame(static_cast<size_t>(size));
    const double pi = 3.141592653589793;
    for (int i = 0; i < size; ++i) {
        const double x = 2.0 * pi * i / size;
        const double window = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        frame[size_t(i)] = double(signal[size_t(i)]) * window;
    }
    std::vector<std::complex<double>> spectrum(size_t(size / 2 + 1));
    auto* plan = fftw_plan_dft_r2c_1d(size, frame.data(), reinterpret_cast<fftw_complex*>(spectrum.data()),
                                      FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> power(spectrum.size());
    for (size_t k = 0; k < power.size(); ++k) power[k] = std::norm(spectrum[k]);
    return power;
}

}  // namespace testing_support
