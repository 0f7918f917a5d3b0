#pragma once
// Measures a rendered tone against the one that should be there, for the
// sound quality tests and benchmarks: a least-squares fit of a sine at the
// known frequency (and a constant) over a stretch of samples; whatever the
// fit leaves is distortion, noise, images and aliases. Double precision.
#include <cmath>
#include <cstddef>
#include <vector>

namespace tonefit {

struct Fit {
    double amplitude = 0;  // of the fitted sine
    double residual = 0;   // RMS of what is left
    double rms = 0;        // RMS of the stretch as it is
};

// Samples x[first], x[first + stride], ... (count of them); the sine has
// `cycles` cycles per sample. cycles <= 0 fits only the constant.
inline Fit fitTone(const float* x, std::size_t count, std::size_t stride, double cycles) {
    const double w = 2 * M_PI * cycles;
    // Normal equations of [cos, sin, 1].
    double a[3][3] = {}, b[3] = {}, energy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = x[i * stride];
        const double f[3] = {cycles > 0 ? std::cos(w * double(i)) : 0.0,
                             cycles > 0 ? std::sin(w * double(i)) : 0.0, 1.0};
        for (int r = 0; r < 3; ++r) {
            b[r] += f[r] * v;
            for (int c = 0; c < 3; ++c) a[r][c] += f[r] * f[c];
        }
        energy += v * v;
    }
    double coef[3] = {0, 0, 0};
    if (cycles > 0) {
        // Gaussian elimination on the 3 x 3 system.
        for (int p = 0; p < 3; ++p) {
            for (int r = p + 1; r < 3; ++r) {
                const double k = a[r][p] / a[p][p];
                for (int c = p; c < 3; ++c) a[r][c] -= k * a[p][c];
                b[r] -= k * b[p];
            }
        }
        for (int r = 2; r >= 0; --r) {
            double s = b[r];
            for (int c = r + 1; c < 3; ++c) s -= a[r][c] * coef[c];
            coef[r] = s / a[r][r];
        }
    } else {
        coef[2] = b[2] / a[2][2];
    }
    double left = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double fit = coef[0] * (cycles > 0 ? std::cos(w * double(i)) : 0.0) +
                           coef[1] * (cycles > 0 ? std::sin(w * double(i)) : 0.0) + coef[2];
        const double d = x[i * stride] - fit;
        left += d * d;
    }
    Fit out;
    out.amplitude = std::hypot(coef[0], coef[1]);
    out.residual = std::sqrt(left / double(count));
    out.rms = std::sqrt(energy / double(count));
    return out;
}

inline double dB(double ratio) {
    return 20 * std::log10(std::fmax(ratio, 1e-20));
}

// A sine of amplitude amp and hz at rate, faded in and out over fadeFrames
// (raised cosine), so that its edges add no click of their own.
inline std::vector<float> fadedTone(int rate, int frames, double hz, double amp, int fadeFrames) {
    std::vector<float> s(std::size_t(frames), 0.0f);
    for (int i = 0; i < frames; ++i) {
        double g = 1;
        const int edge = std::min(i, frames - 1 - i);
        if (edge < fadeFrames) g = 0.5 - 0.5 * std::cos(M_PI * edge / fadeFrames);
        s[std::size_t(i)] = float(amp * g * std::sin(2 * M_PI * hz * i / rate));
    }
    return s;
}

}  // namespace tonefit
