/*
 * Renders sound recipes to mono samples and packs samples as WAV bytes. synthesize sizes one
 * double-precision buffer, render adds each layer to it, and the finished buffer is then scaled as
 * a whole, so layers may exceed full scale while they are being summed. Within render, oscillator
 * or Noise gives the raw wave and envelope its loudness at that moment. Noise is seeded from the
 * recipe's name and the layer's index, so nothing is carried over from one call to the next.
 */
#include "app/sound/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace zorvex {

namespace {

// Small deterministic noise source (xorshift32).
class Noise {
public:
    // A xorshift state of zero stays zero for good, so a zero seed is swapped for a fixed non-zero
    // one.
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Maps the 32-bit state onto -1 to 1: a state of 2147483648 gives 0.
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state_;
};

// The layer index is folded in so that two noise layers of one recipe do not play the same noise;
// layer 0 keeps the plain hash of the name.
std::uint32_t seedFor(const std::string& name, std::size_t layer) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h ^ static_cast<std::uint32_t>(layer * 0x85ebca6bu);
}

double oscillator(Wave wave, double phase) {  // phase in [0, 1)
    switch (wave) {
        case Wave::Sine: return std::sin(2 * std::numbers::pi * phase);
        case Wave::Square: return phase < 0.5 ? 1.0 : -1.0;
        // Rises from -1 to 1 in the first half and falls back in the second: phase 0.25 and phase
        // 0.75 both give 0.
        case Wave::Triangle: return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
        case Wave::Saw: return 2 * phase - 1;
        case Wave::Noise: return 0;
    }
    return 0;
}

double envelope(const SoundLayer& layer, double t) {
    double level = 1;
    if (layer.attack > 0 && t < layer.attack) level = t / layer.attack;
    const double left = layer.length - t;
    // Taking the lower of the two fades keeps short layers free of jumps. With length 0.02, attack
    // 0.005 and release 0.02, the level at t = 0.005 is 0.015 / 0.02 = 0.75, not 1.
    if (layer.release > 0 && left < layer.release) level = std::min(level, std::max(0.0, left / layer.release));
    if (layer.decay > 0) level *= std::exp(-layer.decay * t);
    if (layer.tremoloHz > 0 && layer.tremoloDepth > 0) {
        const double depth = std::clamp(layer.tremoloDepth, 0.0, 1.0);
        // Swings between 1 and 1 - depth, so tremolo only lowers the level: depth 0.5 dips to 0.5.
        level *= 1 - depth * 0.5 * (1 - std::cos(2 * std::numbers::pi * layer.tremoloHz * t));
    }
    return level;
}

void render(const SoundLayer& layer, std::uint32_t seed, int rate, std::vector<double>& mix) {
    // Written as negations so that NaN is turned away too.
    if (!(layer.length > 0) || !(layer.start >= 0)) return;
    const auto first = static_cast<std::size_t>(std::llround(layer.start * rate));
    const auto count = static_cast<std::size_t>(std::llround(layer.length * rate));
    if (first >= mix.size()) return;
    const std::size_t n = std::min(count, mix.size() - first);

    // A floor of 1 Hz keeps the ratio f1 / f0 below finite.
    const double f0 = std::max(layer.freq, 1.0);
    const double f1 = layer.freqEnd > 0 ? layer.freqEnd : f0;
    // One-pole low-pass: y += a (x - y).
    const double a = layer.cutoff > 0 ? 1 - std::exp(-2 * std::numbers::pi * layer.cutoff / rate) : 1;
    Noise noise(seed);
    double phase = 0, filtered = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double x = layer.wave == Wave::Noise ? noise.next() : oscillator(layer.wave, phase);
        filtered += a * (x - filtered);
        mix[first + i] += filtered * layer.gain * envelope(layer, t);
        // Halfway through a glide from 440 to 880 Hz this gives 440 * sqrt(2), about 622 Hz. The
        // phase is summed step by step, so the wave stays continuous while the pitch moves.
        const double freq = f0 * std::pow(f1 / f0, t / layer.length);
        phase += freq / rate;
        // Brings the phase back into [0, 1), the range oscillator expects, even when a step is
        // longer than a whole cycle.
        phase -= std::floor(phase);
    }
}

}  // namespace

Pcm synthesize(const SoundRecipe& recipe, int sampleRate) {
    Pcm pcm;
    pcm.sampleRate = sampleRate > 0 ? sampleRate : SYNTH_SAMPLE_RATE;
    double length = recipe.length;
    if (!(length > 0)) {
        length = 0;
        for (const SoundLayer& layer : recipe.layers) length = std::max(length, layer.start + layer.length);
    }
    length = std::min(length, 30.0);  // a recipe typo must not eat the memory
    std::vector<double> mix(static_cast<std::size_t>(std::llround(length * pcm.sampleRate)), 0.0);
    for (std::size_t i = 0; i < recipe.layers.size(); ++i)
        render(recipe.layers[i], seedFor(recipe.name, i), pcm.sampleRate, mix);

    double peak = 0;
    for (double s : mix) peak = std::max(peak, std::abs(s));
    const double gain = std::clamp(recipe.gain, 0.0, 1.0);
    // A silent mix has no peak to divide by and stays silent.
    const double scale = peak > 0 ? gain / peak : 0;
    pcm.samples.resize(mix.size());
    std::transform(mix.begin(), mix.end(), pcm.samples.begin(), [scale](double s) { return static_cast<float>(s * scale); });
    return pcm;
}

const SoundRecipe* findSoundRecipe(const std::string& name) {
    for (const SoundRecipe& recipe : soundRecipes())
        if (recipe.name == name) return &recipe;
    return nullptr;
}

std::vector<unsigned char> encodeWav(const Pcm& pcm) {
    std::vector<unsigned char> out;
    out.reserve(44 + pcm.samples.size() * 2);
    auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto tag = [&out](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(t[i]));
    };
    const auto rate = static_cast<std::uint32_t>(pcm.sampleRate);
    const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // integer PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second at two bytes a sample: 44100 gives 88200.
    u32(rate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (float s : pcm.samples) {
        // clamp would let NaN through, and lround has no defined result for it, so non-finite
        // samples become silence.
        const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
    }
    return out;
}

}  // namespace zorvex
