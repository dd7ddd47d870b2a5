#pragma once
// Sound recipes and the synthesizer that turns them into PCM at start-up, so the game ships no
// audio files. A recipe is a few layers mixed together; each layer is one oscillator (or noise)
// with a pitch glide, an envelope and optional tremolo and low-pass filter.
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"

namespace zorvex {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct SoundLayer {
    Wave wave = Wave::Sine;
    double start = 0;       // seconds into the sound
    double length = 0.1;    // seconds
    double freq = 440;      // Hz at the start (noise: ignored)
    double freqEnd = 0;     // Hz at the end, exponential glide; 0 = no glide
    double gain = 1;        // peak level of this layer
    double attack = 0.005;  // linear fade-in, seconds
    double release = 0.02;  // linear fade-out at the end, seconds
    double decay = 0;       // exponential decay rate per second; 0 = none
    double cutoff = 0;      // one-pole low-pass corner in Hz; 0 = none
    double tremoloHz = 0;   // amplitude wobble rate; 0 = none
    double tremoloDepth = 0;  // 0..1
};

struct SoundRecipe {
    std::string name;   // the asset's name
    double length = 0;  // total seconds; 0 = until the last layer ends (loops use it to pad)
    double gain = 0.8;  // peak level of the finished sound
    std::vector<SoundLayer> layers;
};

constexpr int SYNTH_SAMPLE_RATE = 44100;

// Mixes the recipe's layers and scales the result so its peak is the recipe's gain (a sound
// never clips). Deterministic: the same recipe always gives the same samples.
Pcm synthesize(const SoundRecipe& recipe, int sampleRate = SYNTH_SAMPLE_RATE);

// Recipes from JSON text: {"sounds": [{"name", "length", "gain", "layers": [{"wave", "start",
// "length", "freq", ...}]}]} with the members of SoundRecipe and SoundLayer (missing members take
// their defaults; "wave" is one of "sine", "square", "triangle", "saw", "noise"). A sound with a
// fault is left out and logged; text that is not JSON gives none.
std::vector<SoundRecipe> parseSoundRecipes(std::string_view text);
std::vector<SoundRecipe> loadSoundRecipes(const std::string& file);

// Every sound of the game: one per effect asset, plus "tick" (the looping speed-play tick), read
// on first use from the recipe file (default assets/sounds/sounds.json, relative to the working
// folder).
const std::vector<SoundRecipe>& soundRecipes();
// Points soundRecipes() at another file; it is read on the next use.
void setSoundRecipesFile(std::string file);

// The recipe with that name, or null.
const SoundRecipe* findSoundRecipe(const std::string& name);

// A 16-bit mono RIFF/WAVE image of the samples (for listening to the sounds outside the game).
std::vector<unsigned char> encodeWav(const Pcm& pcm);

}  // namespace zorvex
