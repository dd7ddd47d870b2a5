/*
 * Drives the sound manager against a recording device whose clock is a plain number, so sounds end
 * when a test moves the time forward. Effects go through static calls to the one live instance,
 * which picks one of five pool players in turn and overlaps on a busy one when none is free; the
 * tick has a player of its own. Tests compare what the device recorded with the manager's slots,
 * clip records and index. The sound preference and the recipes file are process-wide and are set
 * before a manager starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sound/sound_manager.h"
#include "app/sound/sound_synth.h"
#include "platform/log.h"
#include "platform/memory_preferences.h"
#include "platform/sim/audio/recording_audio.h"

namespace zorvex {
namespace {

// Owns the clock, the device and the manager under test, and befriends its internals through small
// helpers such as pool and slotOf.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Preferences::install(std::make_unique<MemoryPreferences>());
        setSoundRecipesFile(std::string(ZORVEX_SOURCE_DIR) + "/assets/sounds/sounds.json");
        restart();
    }
    void TearDown() override { manager.reset(); }

    // A fresh manager, started with the preferences as they are now.
    void restart() {
        // The old manager must go first: while it is the instance, start() on a new one returns
        // false and the new one is discarded.
        manager.reset();
        manager = std::make_unique<SoundManager>(device);
        ASSERT_TRUE(manager->start());
        // Lets tests count recorded sounds from zero after a restart.
        device.clearPlayed();
    }

    // No value removes the key, which is the state of a first launch and differs from storing 0.
    void setSound(std::optional<int> value) {
        if (value)
            Preferences::current().setInt("sound", *value);
        else
            Preferences::current().deleteKey("sound");
    }

    // The pool slot whose player made the recorded sound, -1 for another player (the tick).
    int slotOf(const PlayedSound& played) const {
        // The recording names players by number, so each pool player's number is compared with the
        // recorded one.
        for (int slot = 0; slot < SoundManager::MAX_SLOTS; ++slot)
            if (RecordingAudioDevice::playerNumber(*manager->audioSources[static_cast<std::size_t>(slot)]) ==
                played.player)
                return slot;
        return -1;
    }

    AudioPlayer* pool(int slot) const { return manager->audioSources[static_cast<std::size_t>(slot)].get(); }

    double now = 0;
    // The device reads the time through this callback, so adding to now ages playing sounds
    // without any real waiting.
    RecordingAudioDevice device{[this] { return now; }};
    // Declared after the device so that it is destroyed before it; the manager is built on a
    // reference to that device.
    std::unique_ptr<SoundManager> manager;
};

TEST_F(SoundManagerTest, SoundSwitchSilencesEffectsUnlessForced) {
    struct Case {
        std::optional<int> sound;
        bool effectsOn;
    };
    // A missing value counts as on. The 2 shows that a stored value turns effects on by being 1,
    // not by being non-zero.
    for (const Case& c : {Case{std::nullopt, true}, Case{1, true}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(c.sound ? std::to_string(*c.sound) : "missing");
        setSound(c.sound);
        device.clearPlayed();

        SoundManager::PlayClick(false);
        EXPECT_EQ(device.played().size(), c.effectsOn ? 1u : 0u);
        // A returned player is the sign that the clip was played; with the sound off the result is
        // null and nothing is recorded.
        EXPECT_EQ(SoundManager::PlayClip(Clip::TileSelect, 1) != nullptr, c.effectsOn);
        EXPECT_EQ(device.played().size(), c.effectsOn ? 2u : 0u);

        device.clearPlayed();
        // Forcing bypasses the preference, so exactly one click is recorded even in the cases with
        // sound off.
        SoundManager::PlayClick(true);
        ASSERT_EQ(device.played().size(), 1u) << "a forced click always plays";
        EXPECT_EQ(device.played()[0].asset, "click");
        EXPECT_FLOAT_EQ(device.played()[0].volume, 1.0f);
        now += 1;  // let every slot fall idle
    }
}

TEST_F(SoundManagerTest, SixEffectsInOneFrameFillTheFiveSlotsThenOverlapOnTheLastTried) {
    const Clip clips[] = {Clip::Win, Clip::Rocket, Clip::GameOver, Clip::WinDaily, Clip::Welcome};
    // The index of a fresh manager is 0, so the search begins at 1 and wraps from 4 to 0 for the
    // fifth effect.
    const int expectedSlots[] = {1, 2, 3, 4, 0};  // round-robin from the slot after the last used
    for (int i = 0; i < 5; ++i) {
        AudioPlayer* player = SoundManager::PlayClip(clips[i], 1);
        EXPECT_EQ(player, pool(expectedSlots[i])) << "effect " << i;
    }
    // The index is 0 after the fifth effect, so the sixth tries 1, 2, 3, 4 and then 0, finds them
    // busy, and plays as a one-shot on slot 0 over the clip already there.
    EXPECT_EQ(SoundManager::PlayClip(Clip::Milestone, 0.3f), nullptr) << "an overlap returns no player";

    ASSERT_EQ(device.played().size(), 6u);
    const PlayedSound& sixth = device.played()[5];
    EXPECT_EQ(sixth.asset, "clipMilestone");
    EXPECT_TRUE(sixth.oneShot);
    EXPECT_FLOAT_EQ(sixth.volume, 0.3f);
    EXPECT_EQ(slotOf(sixth), 0) << "all busy: the fifth slot tried takes it";
    // The first five each had an idle player, so none of them was an overlap.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(device.played()[static_cast<std::size_t>(i)].oneShot);
    // Listed by slot, not by play order: Welcome was played last but landed in slot 0.
    const std::array<Clip, 5> records = {Clip::Welcome, Clip::Win, Clip::Rocket, Clip::GameOver, Clip::WinDaily};
    EXPECT_EQ(manager->audioClips, records) << "the overlap leaves the slot's record alone";
    EXPECT_EQ(manager->index, 0);
}

TEST_F(SoundManagerTest, RoundRobinSkipsSlotsStillPlaying) {
    EXPECT_EQ(SoundManager::PlayClip(Clip::Win, 1), pool(1));  // over a second long
    EXPECT_EQ(SoundManager::PlayClip(Clip::Click, 1), pool(2));
    EXPECT_EQ(SoundManager::PlayClip(Clip::Click, 1), pool(3));
    // Slots 2 and 3 are free again, but the search carries on from slot 4 and does not go back to
    // the lowest free one.
    now += 0.2;  // the clicks are over, the fanfare is not
    EXPECT_EQ(SoundManager::PlayClip(Clip::Point, 1), pool(4));
    EXPECT_EQ(SoundManager::PlayClip(Clip::Point, 1), pool(0));
    // The last slot used was 0, so slot 1 is tried first; the fanfare is still in it, and slot 2
    // takes the sound.
    EXPECT_EQ(SoundManager::PlayClip(Clip::TileSelect, 1), pool(2)) << "slot 1 is busy and is passed over";
    EXPECT_EQ(manager->audioClips[1], Clip::Win);
    now += 5;
    // Continues from slot 2 to slot 3, although slot 1 is now free as well.
    EXPECT_EQ(SoundManager::PlayClip(Clip::TileSelect, 1), pool(3)) << "all idle: simply the next slot";
    for (const PlayedSound& played : device.played()) EXPECT_FALSE(played.oneShot);
}

TEST_F(SoundManagerTest, ClipsWithoutASoundPlayNothing) {
    // Counter is tried with idle slots and None with one busy slot. The Win in each pass is what
    // leaves two recorded sounds.
    for (Clip clip : {Clip::Counter, Clip::None}) {
        EXPECT_EQ(SoundManager::PlayClip(clip, 1), nullptr);
        SoundManager::PlayClip(Clip::Win, 1);  // busy slots do not change that
    }
    ASSERT_EQ(device.played().size(), 2u);
    for (const PlayedSound& played : device.played()) EXPECT_EQ(played.asset, "win");

    // Clears the manager's sound for a clip that played a moment ago, so the null result comes
    // from the missing sound alone.
    manager->win = nullptr;  // a sound left unassigned
    EXPECT_EQ(SoundManager::PlayClip(Clip::Win, 1), nullptr);
    EXPECT_EQ(device.played().size(), 2u);

    // The static calls stay callable after the manager is gone and do nothing, even a forced
    // click. The device outlives it, so its count of 2 can still be read.
    manager.reset();
    EXPECT_EQ(SoundManager::PlayClip(Clip::Click, 1), nullptr) << "no manager, no sound";
    SoundManager::PlayClick(true);
    SoundManager::PlayTickSound();
    EXPECT_EQ(device.played().size(), 2u);
}

TEST_F(SoundManagerTest, EveryEffectPlaysItsOwnSound) {
    // By Clip value, from 1; Counter (16) has no sound.
    const char* expected[] = {
        "tileSpin",         "win",           "winDaily",        "click",         "clipBoxSelect",
        "clipBoxDeselect",  "clipBadAnswer", "clipGameOver",    "clipHighlight", "clipWelcomeIntro",
        "clipNotification", "clipMilestone", "clipRocket",      "clipSummaryField",
        "clipSummaryField2", nullptr,        "clipSpeedPlay",   "clipSpeedPlayEnd",
        "clipUndoSound",    "clipPoint",     "clipPointEnd",    "clipChalkDraw"};
    // Clip values start at 1 and the table at 0, hence value - 1: Counter, 16, finds the null at
    // position 15.
    for (int value = 1; value <= 22; ++value) {
        SCOPED_TRACE(value);
        device.clearPlayed();
        // With idle slots the effect gets a player of its own; an overlap would return null and
        // fail the last check.
        now += 10;  // every slot idle
        AudioPlayer* player = SoundManager::PlayClip(static_cast<Clip>(value), 0.3f);
        if (!expected[value - 1]) {
            EXPECT_EQ(player, nullptr);
            EXPECT_TRUE(device.played().empty());
            continue;
        }
        ASSERT_EQ(device.played().size(), 1u);
        EXPECT_EQ(device.played()[0].asset, expected[value - 1]);
        EXPECT_FLOAT_EQ(device.played()[0].volume, 0.3f);
        // After a normal play, index names the slot just used.
        EXPECT_EQ(player, pool(manager->index));
    }
}

TEST_F(SoundManagerTest, WithoutItsRecipesTheManagerStaysSilent) {
    // Set before the restart, because the manager gathers its sounds when it starts.
    setSoundRecipesFile(std::string(ZORVEX_SOURCE_DIR) + "/assets/sounds/no-such-file.json");
    // Must exist before the restart to catch the message start() logs. Starting still succeeds
    // without recipes, as restart() asserts.
    LogCapture log;
    restart();
    EXPECT_TRUE(log.containsText("no recipe for tileSpin, win,"));
    EXPECT_EQ(SoundManager::PlayClip(Clip::Win, 1), nullptr);
    SoundManager::PlayClick(true);
    SoundManager::PlayTickSound();
    EXPECT_TRUE(device.played().empty());
}

TEST_F(SoundManagerTest, FindPlayingClipNamesTheSlotWhileItPlays) {
    SoundManager::PlayClip(Clip::Rocket, 1);
    SoundManager::PlayClip(Clip::Win, 1);
    EXPECT_EQ(manager->FindPlayingClip(Clip::Rocket), 1);
    EXPECT_EQ(manager->FindPlayingClip(Clip::Win), 2);
    EXPECT_EQ(manager->FindPlayingClip(Clip::Click), -1);

    // Three more effects take slots 3, 4 and 0, so the pool is full and the click has to overlap.
    for (int i = 0; i < 3; ++i) SoundManager::PlayClip(Clip::GameOver, 1);
    SoundManager::PlayClip(Clip::Click, 1);  // overlaps on a busy slot
    EXPECT_EQ(manager->FindPlayingClip(Clip::Click), -1) << "an overlap is not the slot's clip";

    // Finding a clip needs both the slot's record and a player still playing: the rocket's record
    // is in place, but its sound has ended.
    now += 0.9;  // the rocket is over, the fanfare is not
    EXPECT_EQ(manager->FindPlayingClip(Clip::Rocket), -1);
    EXPECT_EQ(manager->FindPlayingClip(Clip::Win), 2);
    now += 5;
    EXPECT_EQ(manager->FindPlayingClip(Clip::Win), -1);
}

TEST_F(SoundManagerTest, TickLoopsOnItsOwnPlayerUntilStopped) {
    SoundManager::PlayTickSound();
    SoundManager::PlayTickSound();  // already playing: not restarted
    ASSERT_EQ(device.played().size(), 1u);
    EXPECT_EQ(device.played()[0].asset, "tick");
    EXPECT_TRUE(device.played()[0].loop);
    EXPECT_FLOAT_EQ(device.played()[0].volume, 1.0f);
    EXPECT_EQ(slotOf(device.played()[0]), -1) << "the tick is not a pool slot";

    // Far longer than the tick itself, so it is still playing only because it loops.
    now += 33;
    EXPECT_TRUE(manager->tickSource->isPlaying());
    // Acts on the source directly, so it takes effect while the tick is running and is kept after
    // a stop.
    SoundManager::SetTickSoundVolume(0.25f);
    EXPECT_FLOAT_EQ(manager->tickSource->volume(), 0.25f);
    SoundManager::StopTickSound();
    EXPECT_FALSE(manager->tickSource->isPlaying());

    SoundManager::PlayTickSound();
    ASSERT_EQ(device.played().size(), 2u);
    EXPECT_FLOAT_EQ(device.played()[1].volume, 0.25f) << "a restart keeps the volume set";
}

TEST_F(SoundManagerTest, TickVolumeAtStartFollowsTheSoundSwitch) {
    struct Case {
        std::optional<int> sound;
        float volume;
    };
    for (const Case& c : {Case{std::nullopt, 1.0f}, Case{1, 1.0f}, Case{0, 0.0f}}) {
        SCOPED_TRACE(c.sound ? std::to_string(*c.sound) : "missing");
        setSound(c.sound);
        // The tick's volume is set from the preference at start, so the new value needs a new
        // manager.
        restart();
        EXPECT_FLOAT_EQ(manager->tickSource->volume(), c.volume);
        // With the sound off the tick is not refused as an effect would be: it plays and is
        // recorded at volume 0.
        SoundManager::PlayTickSound();
        ASSERT_EQ(device.played().size(), 1u);
        EXPECT_FLOAT_EQ(device.played()[0].volume, c.volume);
    }
}

TEST_F(SoundManagerTest, FirstManagerToStartIsTheInstanceALaterOneIsDiscarded) {
    EXPECT_EQ(SoundManager::instance, manager.get());
    {
        LogCapture log;
        // The inner scope destroys the discarded manager before the instance is checked again,
        // proving that its end does not clear the instance.
        SoundManager later(device);
        EXPECT_FALSE(later.start());
        EXPECT_TRUE(later.discarded());
        // A discarded manager creates no players of its own.
        EXPECT_EQ(later.tickSource, nullptr);
        EXPECT_EQ(later.audioSources[0], nullptr);
        EXPECT_EQ(SoundManager::instance, manager.get());
        EXPECT_TRUE(log.containsText("discarded"));
    }
    EXPECT_EQ(SoundManager::instance, manager.get()) << "the discarded one leaves the instance alone";
    // Slot 1 shows that the first manager's index was not moved by the failed start.
    EXPECT_EQ(SoundManager::PlayClip(Clip::Click, 1), pool(1));

    // Destroying the manager that is the instance clears the pointer, which is what lets the next
    // one start.
    manager.reset();
    EXPECT_EQ(SoundManager::instance, nullptr);
    SoundManager next(device);
    EXPECT_TRUE(next.start()) << "with the instance gone the next one takes over";
    EXPECT_EQ(SoundManager::instance, &next);
}

}  // namespace
}  // namespace zorvex
