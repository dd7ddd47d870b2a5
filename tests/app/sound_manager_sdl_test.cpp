// The sound manager on the real mixer (dummy driver: no sound card needed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/sound/sound_manager.h"
#include "app/sound/sound_synth.h"
#include "platform/log.h"
#include "platform/memory_preferences.h"
#include "platform/sdl/audio/sdl_audio.h"

namespace zorvex {
namespace {

TEST(SoundManagerSdlTest, PoolTickAndOverlapPlayOnTheMixer) {
    // The old value is copied into a string because the setenv below may invalidate the pointer
    // from getenv. The optional tells an unset variable, which is unset again at the end, from one
    // set to empty text.
    std::optional<std::string> driver;
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) driver = old;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Preferences::install(std::make_unique<MemoryPreferences>());
    setSoundRecipesFile(std::string(ZORVEX_SOURCE_DIR) + "/assets/sounds/sounds.json");

    // Declared outside the block, so it also catches lines logged while the manager and the device
    // are torn down.
    LogCapture log;
    {
        auto device = SdlAudioDevice::open();
        ASSERT_NE(device, nullptr);
        // Declared after the device it refers to, so it is destroyed first.
        SoundManager manager(*device);
        ASSERT_TRUE(manager.start());

        std::set<AudioPlayer*> players;
        for (Clip clip : {Clip::Win, Clip::WinDaily, Clip::GameOver, Clip::Welcome, Clip::Rocket}) {
            AudioPlayer* player = SoundManager::PlayClip(clip, 1);
            ASSERT_NE(player, nullptr);
            EXPECT_TRUE(player->isPlaying());
            players.insert(player);
        }
        EXPECT_EQ(players.size(), 5u) << "five effects, five players";
        EXPECT_EQ(SoundManager::PlayClip(Clip::Click, 1), nullptr) << "the sixth overlaps";
        // The search starts at the slot after index 0, so the first effect sits in slot 1.
        EXPECT_EQ(manager.FindPlayingClip(Clip::Win), 1);

        SoundManager::PlayTickSound();
        EXPECT_TRUE(manager.tickSource->isPlaying());
        SoundManager::StopTickSound();
        EXPECT_FALSE(manager.tickSource->isPlaying());
    }
    // Any line above the plain level, such as a mixer warning, fails the test.
    for (const auto& line : log.lines()) EXPECT_EQ(line.level, LogLevel::Log) << line.text;

    if (driver)
        setenv("SDL_AUDIODRIVER", driver->c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace zorvex
