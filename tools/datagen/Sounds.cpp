/*
 * Synthesises eight fixed one-shot sounds as float vectors at kSampleRate and writes them as
 * 16-bit mono WAV. Each generator fills a buffer sample by sample from seeded xorshift noise,
 * oscillators with running phase, Biquad filters, a delay line and exponential decays, then hands
 * it to finish, which fades both ends and normalises the peak. Noise and filter state live only
 * inside each generator, so no sound depends on the order the sounds are made in. makeOneShots
 * fixes the order of the list, and writeWav16 quantises any such vector into a file.
 */
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Seconds per sample; oscillator phases advance by 2π·f·kDt each sample.
constexpr double kDt = 1.0 / kSampleRate;

// xorshift32: tiny, and identical on every platform, unlike std distributions.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state to [-1, 1): state 0 gives -1 and 2^32-1 gives just under 1.
        return state / 2147483648.0 - 1.0;
    }
};

// Second-order filter after the well-known audio cookbook formulas.
struct Biquad {
    // The defaults make a pass-through (y = x) until set is called; x1, x2 and y1, y2 hold the
    // last two inputs and outputs.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    enum Kind { LowPass, HighPass, BandPass };
    void set(Kind kind, double freq, double q) {
        // The cutoff is clamped to 0.45 of the sample rate (19845 Hz), which keeps w below π.
        double w = 2 * kPi * std::min(freq, kSampleRate * 0.45) / kSampleRate;
        // Every coefficient is divided by a0, so process needs no a0 term.
        double alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
        if (kind == LowPass) {
            b0 = b2 = (1 - c) / 2 / a0;
            b1 = (1 - c) / a0;
        } else if (kind == HighPass) {
            b0 = b2 = (1 + c) / 2 / a0;
            b1 = -(1 + c) / a0;
        } else {
            b0 = alpha / a0;
            b1 = 0;
            b2 = -alpha / a0;
        }
        a1 = -2 * c / a0;
        a2 = (1 - alpha) / a0;
    }
    // Direct form I. set only rewrites the coefficients, so it can be called between samples while
    // this history is kept, as bass does.
    double process(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

std::vector<float> buffer(double seconds) {
    // Zero-filled with a truncated length: 0.5 s gives 22050 samples.
    return std::vector<float>(size_t(seconds * kSampleRate));
}

// Falls to 1/e after tau seconds.
double decay(double t, double tau) {
    return std::exp(-t / tau);
}

// Raised-cosine fades (smooth at both ends, so no click is left), a last
// sample of exactly 0 and the peak normalised to -3 dBFS.
void finish(std::vector<float>& s, double fadeInMs, double fadeOutMs) {
    // Fade lengths in samples: 40 ms gives 1764. A zero length skips its loop, so there is no
    // division by zero.
    size_t in = size_t(fadeInMs * 0.001 * kSampleRate),
           out = size_t(fadeOutMs * 0.001 * kSampleRate);
    for (size_t i = 0; i < in && i < s.size(); ++i) {
        // sin² starts at 0 for i = 0, so the first sample becomes 0; the fade-out mirrors this
        // from the last sample backwards.
        double g = std::sin(0.5 * kPi * double(i) / in);
        s[i] *= float(g * g);
    }
    for (size_t i = 0; i < out && i < s.size(); ++i) {
        double g = std::sin(0.5 * kPi * double(i) / out);
        s[s.size() - 1 - i] *= float(g * g);
    }
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // 10^(-3/20) ≈ 0.708 divided by the peak; an all-zero buffer gets gain 0 instead of a division
    // by zero.
    float gain = peak > 0 ? float(std::pow(10.0, -3.0 / 20.0) / peak) : 0.0f;
    for (float& v : s) v *= gain;
    if (!s.empty()) s.back() = 0;
}

std::vector<float> kick() {
    auto s = buffer(0.5);
    Noise noise(0x6b1c4e01);
    Biquad click;
    click.set(Biquad::LowPass, 3500, 0.7);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = i * kDt;
        // The pitch glides from 166 Hz at t = 0 toward 46 Hz with a 30 ms time constant;
        // accumulating phase keeps the sine continuous while the pitch moves.
        phase += 2 * kPi * (46 + 120 * decay(t, 0.03)) * kDt;
        double body = std::sin(phase) * decay(t, 0.18);
        // A 4 ms burst of low-passed noise forms the attack.
        double snap = click.process(noise.next()) * decay(t, 0.004) * 0.6;
        // tanh soft-clips the sum into (-1, 1).
        s[i] = float(std::tanh(1.6 * (body + snap)));
    }
    finish(s, 1.0, 40);
    return s;
}

std::vector<float> snare() {
    auto s = buffer(0.35);
    Noise noise(0x5a4e2002);
    Biquad hp, lp;
    hp.set(Biquad::HighPass, 1400, 0.7);
    lp.set(Biquad::LowPass, 9000, 0.7);
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = i * kDt;
        // The main tone glides from 225 Hz to 185 Hz within about 10 ms; the second tone stays at
        // 330 Hz.
        p1 += 2 * kPi * (185 + 40 * decay(t, 0.01)) * kDt;
        p2 += 2 * kPi * 330 * kDt;
        double body = 0.7 * std::sin(p1) * decay(t, 0.05) + 0.3 * std::sin(p2) * decay(t, 0.03);
        // Noise band-limited between the 1400 Hz high-pass and the 9000 Hz low-pass.
        double rattle = lp.process(hp.process(noise.next())) * decay(t, 0.085);
        s[i] = float(body + 1.1 * rattle);
    }
    finish(s, 1.0, 40);
    return s;
}

std::vector<float> closedHat() {
    auto s = buffer(0.18);
    Noise noise(0x4a7c3003);
    const double freqs[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    double phases[6] = {0, 0.13, 0.29, 0.41, 0.57, 0.77};
    Biquad bp, hp;
    bp.set(Biquad::BandPass, 10000, 0.9);
    hp.set(Biquad::HighPass, 7000, 0.7);
    for (size_t i = 0; i < s.size(); ++i) {
        double t = i * kDt, metal = 0;
        for (int k = 0; k < 6; ++k) {
            // Phases are in cycles, and each oscillator runs at twice its listed frequency (205.3
            // becomes 410.6 Hz).
            phases[k] = std::fmod(phases[k] + freqs[k] * 2.0 * kDt, 1.0);
            // Each adds a ±1 square wave; the sum of six lies in -6..6, so metal / 6 lies in [-1,
            // 1].
            metal += phases[k] < 0.5 ? 1 : -1;
        }
        double x = metal / 6 + 0.5 * noise.next();
        s[i] = float(hp.process(bp.process(x)) * decay(t, 0.03));
    }
    finish(s, 1.0, 25);
    return s;
}

std::vector<float> clap() {
    auto s = buffer(0.4);
    Noise noise(0xc1a9400d);
    Biquad bp, hp;
    bp.set(Biquad::BandPass, 1150, 1.3);
    hp.set(Biquad::HighPass, 500, 0.7);
    const double bursts[] = {0.0, 0.011, 0.021};
    for (size_t i = 0; i < s.size(); ++i) {
        double t = i * kDt, env = 0;
        // Three 5.5 ms bursts start at 0, 11 and 21 ms; taking the maximum rather than the sum
        // keeps overlapping bursts from stacking.
        for (double b : bursts)
            if (t >= b) env = std::max(env, decay(t - b, 0.0055));
        // A longer 90 ms tail at 0.8 level starts at 30 ms.
        if (t >= 0.03) env = std::max(env, 0.8 * decay(t - 0.03, 0.09));
        s[i] = float(hp.process(bp.process(noise.next())) * env);
    }
    finish(s, 1.0, 50);
    return s;
}

std::vector<float> tom() {
    auto s = buffer(0.6);
    Noise noise(0x70a05005);
    Biquad lp;
    lp.set(Biquad::LowPass, 2500, 0.7);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = i * kDt;
        // The pitch glides from 148 Hz down to 98 Hz; the next line adds a partial at 1.5 times
        // that pitch.
        phase += 2 * kPi * (98 + 50 * decay(t, 0.07)) * kDt;
        double body = (std::sin(phase) + 0.25 * std::sin(1.5 * phase)) * decay(t, 0.2);
        double stick = lp.process(noise.next()) * decay(t, 0.008) * 0.5;
        s[i] = float(std::tanh(1.3 * (body + stick)));
    }
    finish(s, 1.0, 60);
    return s;
}

std::vector<float> bell() {
    auto s = buffer(1.2);
    // Inharmonic partials of a small bell around C5.
    const double ratio[] = {1.0, 2.0, 2.76, 4.07, 5.40};
    const double level[] = {1.0, 0.45, 0.4, 0.22, 0.16};
    const double tau[] = {0.42, 0.3, 0.22, 0.14, 0.09};
    for (size_t i = 0; i < s.size(); ++i) {
        double t = i * kDt, v = 0;
        // Each partial is a sine at 523.25 Hz times its ratio with its own decay, and the shorter
        // taus make the higher partials die out first.
        for (int k = 0; k < 5; ++k)
            v += level[k] * std::sin(2 * kPi * 523.25 * ratio[k] * t) * decay(t, tau[k]);
        s[i] = float(v);
    }
    finish(s, 2.0, 150);
    return s;
}

std::vector<float> pluck() {
    auto s = buffer(0.8);
    // Plucked string: a burst of filtered noise circulating in a damped delay line (G3).
    Noise noise(0x91c06006);
    // The loop is 44100 / 196 = 225 samples long, which sets the pitch.
    std::vector<double> line(size_t(kSampleRate / 196.0));
    double smooth = 0;
    double mean = 0;
    for (double& v : line) {
        // A one-pole low-pass over the noise softens the initial burst.
        smooth = 0.5 * smooth + 0.5 * noise.next();
        v = smooth;
        mean += v / line.size();
    }
    // Without its mean the string settles on zero instead of an offset.
    for (double& v : line) v -= mean;
    size_t pos = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        size_t next = (pos + 1) % line.size();
        double out = line[pos];
        // Averaging each sample with its neighbour low-passes the loop on every pass and 0.996
        // damps it, so high harmonics fade first and the whole string decays; pos wraps to 0 after
        // 224.
        line[pos] = 0.996 * 0.5 * (line[pos] + line[next]);
        pos = next;
        s[i] = float(out);
    }
    finish(s, 1.5, 120);
    return s;
}

std::vector<float> bass() {
    auto s = buffer(0.7);
    const double freq = 65.41;  // C2
    Biquad lp;
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = i * kDt;
        // Phase is in cycles in [0, 1); the saw and the sine sub share it and stay locked
        // together.
        phase = std::fmod(phase + freq * kDt, 1.0);
        double saw = 2 * phase - 1;
        double sub = std::sin(2 * kPi * phase);
        // The cutoff sweeps from 1780 Hz at t = 0 toward 180 Hz with a 90 ms time constant;
        // resetting the coefficients each sample keeps the filter's history.
        lp.set(Biquad::LowPass, 180 + 1600 * decay(t, 0.09), 2.0);
        // A 4 ms linear attack, then a level that falls from 1.0 toward a held 0.55.
        double env = std::min(1.0, t / 0.004) * (0.55 + 0.45 * decay(t, 0.12));
        s[i] = float(std::tanh(1.5 * (0.6 * lp.process(saw) + 0.6 * sub) * env));
    }
    finish(s, 3.0, 120);
    return s;
}

void putLe(std::FILE* f, uint32_t v, int bytes) {
    // Writes the low `bytes` bytes of v, least significant first, as WAV requires.
    for (int i = 0; i < bytes; ++i) std::fputc(int((v >> (8 * i)) & 0xFF), f);
}

}  // namespace

// Each call synthesises every sound afresh; the position in this list is each sound's file index.
std::vector<OneShot> makeOneShots() {
    return {{"kick", kick()}, {"snare", snare()}, {"closed hat", closedHat()}, {"clap", clap()},
            {"tom", tom()},   {"bell", bell()},   {"pluck", pluck()},          {"bass", bass()}};
}

bool writeWav16(const std::string& path, const std::vector<float>& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Two bytes per 16-bit sample.
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size counts everything after this field: 4 bytes of WAVE, the 24-byte fmt chunk and
    // the 8-byte data header, which makes 36, plus the samples.
    putLe(f, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    putLe(f, 16, 4);  // fmt chunk size
    putLe(f, 1, 2);   // PCM
    putLe(f, 1, 2);   // mono
    putLe(f, kSampleRate, 4);
    putLe(f, kSampleRate * 2, 4);  // bytes per second
    putLe(f, 2, 2);                // bytes per frame
    putLe(f, 16, 2);               // bits per sample
    std::fwrite("data", 1, 4, f);
    putLe(f, dataBytes, 4);
    for (float v : samples) {
        // Clamped, then scaled to ±32767: 0.5 gives 16383.5, which rounds to 16384, and -1 gives
        // -32767, never -32768.
        long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        // Casting through int16_t keeps the two's-complement pattern of negatives, so -1 is
        // written as 0xFFFF.
        putLe(f, uint32_t(int16_t(q)) & 0xFFFF, 2);
    }
    // The result comes from fclose, which flushes the buffered bytes.
    return std::fclose(f) == 0;
}
