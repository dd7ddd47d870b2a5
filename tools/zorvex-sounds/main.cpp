// Lets a person hear the game's synthesized sounds outside the game.
//
//   zorvex-sounds --list              names of every sound
//   zorvex-sounds --wav DIR [NAME...] writes NAME.wav files into DIR (every sound by default)
//   zorvex-sounds --play [NAME...]    plays them one after another on the sound device
//
// --recipes FILE first reads the sounds from FILE instead of the project's assets/sounds.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/sound/sound_synth.h"
#include "platform/log.h"
#include "platform/sdl/audio/sdl_audio.h"

namespace {

using namespace zorvex;

int usage() {
    std::fprintf(stderr, "usage: zorvex-sounds [--recipes FILE] --list | --wav DIR [NAME...] | --play [NAME...]\n");
    return 2;
}

// The recipes named on the command line, or all of them.
bool pick(const std::vector<std::string>& names, std::vector<const SoundRecipe*>& out) {
    // The pointers put in out refer to entries of the loaded recipe list, so that list must stay
    // in place until the caller has finished with them.
    if (names.empty()) {
        for (const SoundRecipe& recipe : soundRecipes()) out.push_back(&recipe);
        return true;
    }
    // Order and repeats are kept, so naming a sound twice plays it twice. The first unknown name
    // ends the run before anything is written or played.
    for (const std::string& name : names) {
        const SoundRecipe* recipe = findSoundRecipe(name);
        if (!recipe) {
            std::fprintf(stderr, "zorvex-sounds: no sound named '%s' (see --list)\n", name.c_str());
            return false;
        }
        out.push_back(recipe);
    }
    return true;
}

int writeWavs(const std::filesystem::path& dir, const std::vector<const SoundRecipe*>& recipes) {
    std::error_code error;
    // The error_code overload keeps this from throwing. If the folder is missing afterwards,
    // opening the first file fails and the stream check below reports it.
    std::filesystem::create_directories(dir, error);
    for (const SoundRecipe* recipe : recipes) {
        const std::vector<unsigned char> wav = encodeWav(synthesize(*recipe));
        const std::filesystem::path file = dir / (recipe->name + ".wav");
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (!out) {
            std::fprintf(stderr, "zorvex-sounds: cannot write %s\n", file.string().c_str());
            return 1;
        }
        std::printf("%s\n", file.string().c_str());
    }
    return 0;
}

int play(const std::vector<const SoundRecipe*>& recipes) {
    auto device = SdlAudioDevice::open();
    if (!device) return 1;
    auto player = device->createPlayer();
    for (const SoundRecipe* recipe : recipes) {
        AudioAssetPtr asset = device->loadAsset(recipe->name, synthesize(*recipe));
        std::printf("%s (%.2f s)\n", recipe->name.c_str(), asset->duration());
        // Flushed so that the name shows before its sound starts, even when stdout is a pipe and
        // buffered.
        std::fflush(stdout);
        player->play(asset, 1.0f);
        // The wait ends when the player stops or the deadline passes, so a device that never
        // finishes cannot hang the tool. A 1.5 s sound gets 1500 + 2000 = 3500 ms.
        const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(asset->duration() * 1000) + 2000;
        while (player->isPlaying() && SDL_GetTicks64() < deadline) SDL_Delay(10);
        // A short pause keeps neighbouring sounds apart.
        SDL_Delay(250);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string recipesFile = std::string(ZORVEX_SOURCE_DIR) + "/assets/sounds/sounds.json";
    // Recognised only as the first argument. Erasing the pair moves the command to args[0], where
    // the checks below look for it.
    if (args.size() >= 2 && args[0] == "--recipes") {
        recipesFile = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    // Must come before the first soundRecipes() call here, so that the list is read from the
    // chosen file.
    setSoundRecipesFile(recipesFile);
    if (soundRecipes().empty()) return 1;
    if (args.empty()) return usage();
    if (args[0] == "--list" && args.size() == 1) {
        for (const SoundRecipe& recipe : soundRecipes())
            std::printf("%-18s %.2f s\n", recipe.name.c_str(), synthesize(recipe).duration());
        return 0;
    }
    std::vector<const SoundRecipe*> recipes;
    // args[1] is the folder and names start at args[2]. With just a folder the name list is empty,
    // which pick takes as every sound; with no folder the call falls through to the usage text.
    if (args[0] == "--wav" && args.size() >= 2) {
        if (!pick({args.begin() + 2, args.end()}, recipes)) return 2;
        return writeWavs(args[1], recipes);
    }
    if (args[0] == "--play") {
        if (!pick({args.begin() + 1, args.end()}, recipes)) return 2;
        return play(recipes);
    }
    return usage();
}
