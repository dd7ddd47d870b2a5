#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "app/sound/sound_synth.h"

namespace zorvex {
namespace {

TEST(SoundSynthTest, EveryRecipeGivesAShortAudibleUnclippedSound) {
    std::set<std::string> names;
    for (const SoundRecipe& recipe : soundRecipes()) {
        SCOPED_TRACE(recipe.name);
        EXPECT_TRUE(names.insert(recipe.name).second) << "names are unique";
        const Pcm pcm = synthesize(recipe);
        EXPECT_EQ(pcm.sampleRate, SYNTH_SAMPLE_RATE);
        EXPECT_GT(pcm.duration(), 0.02);
        EXPECT_LT(pcm.duration(), 2.0);
        float peak = 0;
        for (float s : pcm.samples) {
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_NEAR(peak, recipe.gain, 1e-4) << "scaled to the recipe's level";
        EXPECT_LE(peak, 1.0f);
    }
    EXPECT_EQ(names.size(), 22u) << "21 effects and the tick";
}

TEST(SoundSynthTest, SoundsAreDeterministicAndDistinct) {
    const auto& recipes = soundRecipes();
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        const Pcm a = synthesize(recipes[i]);
        EXPECT_EQ(a.samples, synthesize(recipes[i]).samples) << recipes[i].name;
        for (std::size_t j = i + 1; j < recipes.size(); ++j)
            EXPECT_NE(a.samples, synthesize(recipes[j]).samples) << recipes[i].name << " vs " << recipes[j].name;
    }
}

TEST(SoundSynthTest, LayersLandAtTheirStartAndTheTickPadsItsLoop) {
    const SoundRecipe* tick = findSoundRecipe("tick");
    ASSERT_NE(tick, nullptr);
    const Pcm pcm = synthesize(*tick);
    EXPECT_NEAR(pcm.duration(), 1.0, 1e-6) << "the loop is exactly one second";
    auto energy = [&pcm](double from, double to) {
        double sum = 0;
        const auto end = static_cast<std::size_t>(to * pcm.sampleRate);
        for (auto i = static_cast<std::size_t>(from * pcm.sampleRate); i < end; ++i) sum += std::abs(pcm.samples[i]);
        return sum;
    };
    EXPECT_GT(energy(0.0, 0.05), 1.0);  // tick
    EXPECT_EQ(energy(0.1, 0.45), 0.0);  // silence between
    EXPECT_GT(energy(0.5, 0.55), 1.0);  // tock
    EXPECT_EQ(energy(0.6, 1.0), 0.0);
    EXPECT_EQ(findSoundRecipe("nope"), nullptr);
}

TEST(SoundSynthTest, WavImageHasAValidHeaderAndClampedSamples) {
    Pcm pcm;
    pcm.sampleRate = 8000;
    pcm.samples = {0.0f, 1.0f, -1.0f, 2.0f, NAN};
    const std::vector<unsigned char> wav = encodeWav(pcm);
    ASSERT_EQ(wav.size(), 44u + 10u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    auto u32 = [&wav](std::size_t at) {
        return static_cast<unsigned>(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16) |
               static_cast<unsigned>(wav[at + 3]) << 24;
    };
    auto s16 = [&wav](std::size_t at) { return static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8); };
    EXPECT_EQ(u32(4), 36u + 10u);
    EXPECT_EQ(u32(24), 8000u);
    EXPECT_EQ(u32(40), 10u);
    EXPECT_EQ(s16(44), 0);
    EXPECT_EQ(s16(46), 32767);
    EXPECT_EQ(s16(48), -32767);
    EXPECT_EQ(s16(50), 32767) << "out of range is clamped";
    EXPECT_EQ(s16(52), 0) << "NaN is silence";
}

}  // namespace
}  // namespace zorvex
