// The recipes of every game sound. Short, distinct, and mixed so no two effects are mistaken for
// each other: clicks and blips are a few hundredths of a second, fanfares about a second.
#include "app/sound/sound_synth.h"

namespace zorvex {

namespace {

// Note frequencies (Hz).
constexpr double G3 = 196.00, C4 = 261.63, E4 = 329.63, G4 = 392.00, A4 = 440.00, B4 = 493.88,
                 C5 = 523.25, D5 = 587.33, E5 = 659.25, G5 = 783.99, GS5 = 830.61, A5 = 880.00,
                 B5 = 987.77, C6 = 1046.50, E6 = 1318.51, G6 = 1567.98, C7 = 2093.00;

// One note of a melody: a soft square with a short decay.
SoundLayer note(double start, double length, double freq, double gain = 1, Wave wave = Wave::Square) {
    return {.wave = wave, .start = start, .length = length, .freq = freq, .gain = gain, .attack = 0.004,
            .release = 0.03, .decay = 3, .cutoff = 3500};
}

std::vector<SoundRecipe> builtInRecipes() {
    return {
        {.name = "tileSpin",  // a whir that spins up
         .gain = 0.7,
         .layers = {{.wave = Wave::Saw, .length = 0.5, .freq = 180, .freqEnd = 900, .gain = 0.6, .attack = 0.03,
                     .release = 0.12, .cutoff = 2200, .tremoloHz = 28, .tremoloDepth = 0.7},
                    {.wave = Wave::Noise, .length = 0.5, .gain = 0.35, .attack = 0.05, .release = 0.15,
                     .cutoff = 1800, .tremoloHz = 28, .tremoloDepth = 0.8}}},
        {.name = "win",  // rising arpeggio into a held major chord
         .gain = 0.85,
         .layers = {note(0.00, 0.14, C5), note(0.12, 0.14, E5), note(0.24, 0.14, G5),
                    note(0.36, 0.75, C6, 1, Wave::Triangle), note(0.36, 0.75, G5, 0.6, Wave::Triangle),
                    note(0.36, 0.75, E5, 0.5, Wave::Triangle)}},
        {.name = "winDaily",  // a longer fanfare with a shimmering top
         .gain = 0.9,
         .layers = {note(0.00, 0.16, G4), note(0.15, 0.16, C5), note(0.30, 0.16, E5), note(0.45, 0.16, G5),
                    note(0.62, 0.9, C6, 1, Wave::Triangle), note(0.62, 0.9, G5, 0.6, Wave::Triangle),
                    note(0.62, 0.9, E5, 0.6, Wave::Triangle), note(0.62, 0.9, C5, 0.5, Wave::Triangle),
                    {.wave = Wave::Sine, .start = 0.62, .length = 0.9, .freq = C7, .gain = 0.15, .attack = 0.05,
                     .release = 0.3, .tremoloHz = 9, .tremoloDepth = 0.8}}},
        {.name = "click",  // a crisp tap
         .gain = 0.6,
         .layers = {{.wave = Wave::Sine, .length = 0.035, .freq = 1800, .freqEnd = 1200, .attack = 0.001,
                     .release = 0.01, .decay = 90},
                    {.wave = Wave::Noise, .length = 0.012, .gain = 0.4, .attack = 0.0005, .release = 0.006,
                     .cutoff = 6000}}},
        {.name = "clipBoxSelect",  // two quick notes up
         .gain = 0.65,
         .layers = {note(0.0, 0.07, E5, 1, Wave::Triangle), note(0.06, 0.09, B5, 1, Wave::Triangle)}},
        {.name = "clipBoxDeselect",  // a soft drop
         .gain = 0.6,
         .layers = {{.wave = Wave::Triangle, .length = 0.14, .freq = 520, .freqEnd = 300, .attack = 0.003,
                     .release = 0.05, .decay = 8}}},
        {.name = "clipBadAnswer",  // a low, beating buzz
         .gain = 0.6,
         .layers = {{.wave = Wave::Square, .length = 0.38, .freq = 140, .gain = 0.7, .attack = 0.005,
                     .release = 0.08, .cutoff = 1200},
                    {.wave = Wave::Square, .length = 0.38, .freq = 147, .gain = 0.7, .attack = 0.005,
                     .release = 0.08, .cutoff = 1200}}},
        {.name = "clipGameOver",  // a falling line that settles low
         .gain = 0.8,
         .layers = {note(0.00, 0.22, G4, 1, Wave::Triangle), note(0.22, 0.22, E4, 1, Wave::Triangle),
                    note(0.44, 0.22, C4, 1, Wave::Triangle),
                    {.wave = Wave::Triangle, .start = 0.66, .length = 0.65, .freq = G3, .freqEnd = 180,
                     .attack = 0.01, .release = 0.3, .decay = 1.5}}},
        {.name = "clipHighlight",  // a bright upward glint
         .gain = 0.45,
         .layers = {{.wave = Wave::Sine, .length = 0.18, .freq = 1200, .freqEnd = 1900, .attack = 0.01,
                     .release = 0.08, .tremoloHz = 30, .tremoloDepth = 0.4}}},
        {.name = "clipWelcomeIntro",  // a warm rising chord
         .gain = 0.75,
         .layers = {{.wave = Wave::Sine, .start = 0.0, .length = 1.1, .freq = C4, .attack = 0.05, .release = 0.4},
                    {.wave = Wave::Sine, .start = 0.15, .length = 0.95, .freq = E4, .attack = 0.05, .release = 0.4},
                    {.wave = Wave::Sine, .start = 0.30, .length = 0.8, .freq = G4, .attack = 0.05, .release = 0.4},
                    {.wave = Wave::Triangle, .start = 0.45, .length = 0.65, .freq = C5, .gain = 0.7, .attack = 0.05,
                     .release = 0.4}}},
        {.name = "clipNotification",  // a two-tone chime
         .gain = 0.65,
         .layers = {{.wave = Wave::Sine, .length = 0.3, .freq = A5, .attack = 0.002, .release = 0.1, .decay = 7},
                    {.wave = Wave::Sine, .start = 0.12, .length = 0.3, .freq = E6, .attack = 0.002, .release = 0.1,
                     .decay = 7}}},
        {.name = "clipMilestone",  // a bright major stab
         .gain = 0.75,
         .layers = {note(0.0, 0.5, E5), note(0.0, 0.5, GS5, 0.8), note(0.0, 0.5, B5, 0.7)}},
        {.name = "clipRocket",  // a rushing launch
         .gain = 0.75,
         .layers = {{.wave = Wave::Noise, .length = 0.85, .gain = 0.8, .attack = 0.08, .release = 0.35,
                     .cutoff = 2500},
                    {.wave = Wave::Sine, .length = 0.85, .freq = 300, .freqEnd = 2000, .gain = 0.5, .attack = 0.05,
                     .release = 0.3}}},
        {.name = "clipSummaryField",  // a soft pop
         .gain = 0.55,
         .layers = {{.wave = Wave::Sine, .length = 0.1, .freq = A4, .freqEnd = A5, .attack = 0.002,
                     .release = 0.04, .decay = 12}}},
        {.name = "clipSummaryField2",  // the same pop, a fifth higher
         .gain = 0.55,
         .layers = {{.wave = Wave::Sine, .length = 0.1, .freq = D5, .freqEnd = 1174.66, .attack = 0.002,
                     .release = 0.04, .decay = 12}}},
        {.name = "clipSpeedPlay",  // an urgent triple beep
         .gain = 0.65,
         .layers = {note(0.00, 0.09, B5, 1, Wave::Square), note(0.12, 0.09, E6, 1, Wave::Square),
                    note(0.24, 0.09, B5, 1, Wave::Square), note(0.36, 0.2, E6, 1, Wave::Square)}},
        {.name = "clipSpeedPlayEnd",  // a power-down sweep
         .gain = 0.65,
         .layers = {{.wave = Wave::Saw, .length = 0.55, .freq = 1200, .freqEnd = 250, .attack = 0.005,
                     .release = 0.15, .cutoff = 2500}}},
        {.name = "clipUndoSound",  // a rewinding warble
         .gain = 0.6,
         .layers = {{.wave = Wave::Triangle, .length = 0.4, .freq = 900, .freqEnd = 400, .attack = 0.01,
                     .release = 0.1, .tremoloHz = 16, .tremoloDepth = 0.6}}},
        {.name = "clipPoint",  // a tiny counting blip
         .gain = 0.5,
         .layers = {{.wave = Wave::Sine, .length = 0.05, .freq = G6, .attack = 0.001, .release = 0.02,
                     .decay = 40}}},
        {.name = "clipPointEnd",  // a bell-like ding
         .gain = 0.6,
         .layers = {{.wave = Wave::Sine, .length = 0.45, .freq = C7, .attack = 0.001, .release = 0.1, .decay = 6},
                    {.wave = Wave::Sine, .length = 0.45, .freq = 3136, .gain = 0.4, .attack = 0.001,
                     .release = 0.1, .decay = 9}}},
        {.name = "clipChalkDraw",  // a scratchy stroke
         .gain = 0.5,
         .layers = {{.wave = Wave::Noise, .length = 0.45, .attack = 0.02, .release = 0.1, .cutoff = 4000,
                     .tremoloHz = 19, .tremoloDepth = 0.9}}},
        {.name = "tick",  // one second of loop: tick on the beat, tock on the half
         .length = 1.0,
         .gain = 0.5,
         .layers = {{.wave = Wave::Sine, .length = 0.04, .freq = B5, .attack = 0.001, .release = 0.01, .decay = 80},
                    {.wave = Wave::Noise, .length = 0.01, .gain = 0.3, .attack = 0.0005, .release = 0.005,
                     .cutoff = 5000},
                    {.wave = Wave::Sine, .start = 0.5, .length = 0.04, .freq = B4 * 1.5, .gain = 0.8,
                     .attack = 0.001, .release = 0.01, .decay = 80}}},
    };
}

}  // namespace

const std::vector<SoundRecipe>& soundRecipes() {
    static const std::vector<SoundRecipe> recipes = builtInRecipes();
    return recipes;
}

}  // namespace zorvex
