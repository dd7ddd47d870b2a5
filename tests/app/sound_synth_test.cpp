/*
 * Checks the path from the recipes JSON to playable audio: parsing into recipes, synthesizing a
 * recipe into samples, and encoding samples as a WAV image. The synthesis tests run over the
 * shipped recipes, so they check that data as much as the code. The parser tests feed small texts
 * and expect a faulty sound to be dropped with a logged error while its neighbours still load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>

#include "app/sound/sound_synth.h"
#include "platform/log.h"

namespace zorvex {
namespace {

const std::string SHIPPED_RECIPES = std::string(ZORVEX_SOURCE_DIR) + "/assets/sounds/sounds.json";

// Matches a fragment within error lines alone, so the same words at a lower level do not count.
bool loggedError(const LogCapture& log, std::string_view fragment) {
    for (const auto& line : log.lines())
        if (line.level == LogLevel::Error && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

class SoundSynthTest : public ::testing::Test {
protected:
    // The recipes file is a process-wide setting, so it is put back to the shipped one before each
    // of these tests.
    void SetUp() override { setSoundRecipesFile(SHIPPED_RECIPES); }
};

TEST_F(SoundSynthTest, EveryRecipeGivesAShortAudibleUnclippedSound) {
    std::set<std::string> names;
    for (const SoundRecipe& recipe : soundRecipes()) {
        SCOPED_TRACE(recipe.name);
        // insert reports false in second when the name is already there.
        EXPECT_TRUE(names.insert(recipe.name).second) << "names are unique";
        const Pcm pcm = synthesize(recipe);
        EXPECT_EQ(pcm.sampleRate, SYNTH_SAMPLE_RATE);
        EXPECT_GT(pcm.duration(), 0.02);
        EXPECT_LT(pcm.duration(), 2.0);
        float peak = 0;
        for (float s : pcm.samples) {
            // Must be checked apart from the peak: std::max(peak, NaN) keeps peak, so a NaN sample
            // would otherwise go unnoticed.
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::abs(s));
        }
        // The loudest sample equals the gain, so levels are set by the recipe and not by how many
        // layers add up.
        EXPECT_NEAR(peak, recipe.gain, 1e-4) << "scaled to the recipe's level";
        EXPECT_LE(peak, 1.0f);
    }
    EXPECT_EQ(names.size(), 22u) << "21 effects and the tick";
}

TEST_F(SoundSynthTest, SoundsAreDeterministicAndDistinct) {
    const auto& recipes = soundRecipes();
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        const Pcm a = synthesize(recipes[i]);
        // Two runs must agree sample for sample, which rules out randomness that changes from call
        // to call.
        EXPECT_EQ(a.samples, synthesize(recipes[i]).samples) << recipes[i].name;
        // Starting at i + 1 compares each pair once and no recipe with itself.
        for (std::size_t j = i + 1; j < recipes.size(); ++j)
            EXPECT_NE(a.samples, synthesize(recipes[j]).samples) << recipes[i].name << " vs " << recipes[j].name;
    }
}

TEST_F(SoundSynthTest, LayersLandAtTheirStartAndTheTickPadsItsLoop) {
    const SoundRecipe* tick = findSoundRecipe("tick");
    ASSERT_NE(tick, nullptr);
    const Pcm pcm = synthesize(*tick);
    EXPECT_NEAR(pcm.duration(), 1.0, 1e-6) << "the loop is exactly one second";
    // Sums absolute sample values over a time span, with the end excluded.
    auto energy = [&pcm](double from, double to) {
        double sum = 0;
        const auto end = static_cast<std::size_t>(to * pcm.sampleRate);
        for (auto i = static_cast<std::size_t>(from * pcm.sampleRate); i < end; ++i) sum += std::abs(pcm.samples[i]);
        return sum;
    };
    EXPECT_GT(energy(0.0, 0.05), 1.0);  // tick
    // Exactly 0, not merely quiet: where no layer sounds, the samples are true zeros, including
    // the padding up to one second.
    EXPECT_EQ(energy(0.1, 0.45), 0.0);  // silence between
    EXPECT_GT(energy(0.5, 0.55), 1.0);  // tock
    EXPECT_EQ(energy(0.6, 1.0), 0.0);
    EXPECT_EQ(findSoundRecipe("nope"), nullptr);
}

TEST_F(SoundSynthTest, WavImageHasAValidHeaderAndClampedSamples) {
    Pcm pcm;
    pcm.sampleRate = 8000;
    // Covers zero, both limits, a value out of range and one that is not a number.
    pcm.samples = {0.0f, 1.0f, -1.0f, 2.0f, NAN};
    const std::vector<unsigned char> wav = encodeWav(pcm);
    // A 44-byte header, then five 16-bit samples of two bytes each.
    ASSERT_EQ(wav.size(), 44u + 10u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    auto u32 = [&wav](std::size_t at) {
        // Reads four little-endian bytes. The top byte is shifted as unsigned, since a byte of 128
        // or more shifted by 24 would not fit a signed int.
        return static_cast<unsigned>(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16) |
               static_cast<unsigned>(wav[at + 3]) << 24;
    };
    auto s16 = [&wav](std::size_t at) { return static_cast<std::int16_t>(wav[at] | wav[at + 1] << 8); };
    // The RIFF size leaves out its own first 8 bytes: 54 - 8 = 46.
    EXPECT_EQ(u32(4), 36u + 10u);
    EXPECT_EQ(u32(24), 8000u);
    EXPECT_EQ(u32(40), 10u);
    EXPECT_EQ(s16(44), 0);
    EXPECT_EQ(s16(46), 32767);
    // Full scale is 32767 in both directions, so -1.0 does not reach -32768.
    EXPECT_EQ(s16(48), -32767);
    EXPECT_EQ(s16(50), 32767) << "out of range is clamped";
    EXPECT_EQ(s16(52), 0) << "NaN is silence";
}

TEST(SoundRecipesTest, ShippedFileLoadsEverySoundWithoutComplaint) {
    LogCapture log;
    const std::vector<SoundRecipe> recipes = loadSoundRecipes(SHIPPED_RECIPES);
    EXPECT_EQ(recipes.size(), 22u);
    // The message is evaluated only when the check fails, and then there is a first line to show.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

TEST(SoundRecipesTest, MissingMembersTakeTheirDefaults) {
    const auto recipes = parseSoundRecipes(R"({"sounds": [{"name": "a", "layers": [{"wave": "triangle"}]}]})");
    ASSERT_EQ(recipes.size(), 1u);
    const SoundRecipe& r = recipes[0];
    // Compared with a default-constructed layer instead of fixed numbers, so the test follows when
    // a default changes.
    const SoundLayer defaults;
    EXPECT_DOUBLE_EQ(r.gain, SoundRecipe{}.gain);
    ASSERT_EQ(r.layers.size(), 1u);
    EXPECT_EQ(r.layers[0].wave, Wave::Triangle);
    EXPECT_DOUBLE_EQ(r.layers[0].length, defaults.length);
    EXPECT_DOUBLE_EQ(r.layers[0].freq, defaults.freq);
    EXPECT_DOUBLE_EQ(r.layers[0].release, defaults.release);
}

TEST(SoundRecipesTest, FaultySoundsAreLeftOutAndNamedTheRestLoad) {
    const std::string good = R"({"name": "good", "layers": [{"wave": "sine", "length": 0.1}]})";
    struct Case {
        std::string sound;     // one entry of "sounds", placed before a good one
        std::string logged;    // what the error line says
    };
    // Layers are counted from 1 in the messages, and a sound without a name is called by its
    // position, also from 1. One bad layer drops its whole sound, as the second-layer case shows.
    const Case cases[] = {
        {R"({"name": "x", "layers": [{"wave": "pulse", "length": 0.1}]})", "sound x left out: layer 1: \"wave\" must be one of"},
        {R"({"name": "x", "layers": [{"length": 0.1}]})", "layer 1: \"wave\" is missing"},
        {R"({"name": "x", "layers": [{"wave": "sine"}, {"wave": "sine", "length": 0}]})", "layer 2: \"length\" must be above 0"},
        {R"({"name": "x", "layers": [{"wave": "sine", "freq": "440"}]})", "\"freq\" must be a number"},
        {R"({"name": "x", "layers": [{"wave": "sine", "freq": 0}]})", "\"freq\" must be above 0"},
        {R"({"name": "x", "layers": [{"wave": "sine", "start": -1}]})", "\"start\" must not be negative"},
        {R"({"name": "x", "gain": 2, "layers": [{"wave": "sine"}]})", "\"gain\" must be 0 to 1"},
        {R"({"name": "x", "layers": []})", "\"layers\" is empty"},
        {R"({"name": "x"})", "\"layers\" must be an array"},
        {R"({"layers": [{"wave": "sine"}]})", "sound #1 left out: \"name\" is missing"},
        {R"(["not", "an", "object"])", "sound #1 left out: must be an object"},
        {good, "sound good left out: a sound of that name came before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        LogCapture log;
        // Each faulty entry stands before the good one, so the good one loading shows that parsing
        // went on. In the last case the entry is the good sound itself: the first copy is kept and
        // the second is left out.
        const auto recipes = parseSoundRecipes(R"({"sounds": [)" + c.sound + ", " + good + "]}");
        ASSERT_EQ(recipes.size(), 1u);
        EXPECT_EQ(recipes[0].name, "good");
        EXPECT_TRUE(loggedError(log, c.logged)) << (log.lines().empty() ? "" : log.lines().front().text);
    }
}

TEST(SoundRecipesTest, UnreadableFilesGiveNoSounds) {
    struct Case {
        std::string text;
        std::string logged;
    };
    // Broken syntax, a root that is not an object, and a "sounds" member of the wrong type lose
    // the whole file, unlike a single bad entry.
    for (const Case& c : {Case{"{\"sounds\": [", "not valid JSON"}, Case{"[]", "no \"sounds\" array"},
                          Case{"{\"sounds\": {}}", "no \"sounds\" array"}}) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        EXPECT_TRUE(parseSoundRecipes(c.text).empty());
        EXPECT_TRUE(loggedError(log, c.logged));
    }
    LogCapture log;
    EXPECT_TRUE(loadSoundRecipes(std::string(ZORVEX_SOURCE_DIR) + "/assets/sounds/no-such-file.json").empty());
    EXPECT_TRUE(loggedError(log, "cannot read the sound recipes"));
}

}  // namespace
}  // namespace zorvex
