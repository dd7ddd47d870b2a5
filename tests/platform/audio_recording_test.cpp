/*
 * Checks the recording audio device, which keeps a log of what was played and works out from a
 * clock whether a player is still busy. The fixture's tests move time by changing a plain number
 * that the device reads through a callback, and one test drives the device from a SimClock
 * instead. Each sound is silence of a known length, since only its duration matters here.
 */
#include <gtest/gtest.h>

#include "platform/sim/audio/recording_audio.h"

namespace zorvex {
namespace {

// At 1000 samples per second the lengths used here give whole sample counts: 0.25 s is 250
// samples.
Pcm silence(double seconds) {
    Pcm pcm;
    pcm.sampleRate = 1000;
    pcm.samples.assign(static_cast<std::size_t>(seconds * pcm.sampleRate), 0.0f);
    return pcm;
}

class RecordingAudioTest : public ::testing::Test {
protected:
    // Members are initialised in the order declared: the time must exist before the device that
    // reads it, and the device before the sounds it loads.
    double now = 10.0;
    RecordingAudioDevice device{[this] { return now; }};
    AudioAssetPtr longSound = device.loadAsset("long", silence(1.0));
    AudioAssetPtr shortSound = device.loadAsset("short", silence(0.25));
};

TEST_F(RecordingAudioTest, PlayerIsBusyForTheSoundsDurationAsTimeAdvances) {
    auto player = device.createPlayer();
    EXPECT_DOUBLE_EQ(longSound->duration(), 1.0);
    EXPECT_FALSE(player->isPlaying());
    player->play(longSound, 0.5f);
    EXPECT_TRUE(player->isPlaying());
    // The sound runs from 10.0 to 11.0. This step reaches 10.999, still busy, and the next one
    // 11.001, just past the end.
    now += 0.999;
    EXPECT_TRUE(player->isPlaying());
    now += 0.002;
    EXPECT_FALSE(player->isPlaying());

    ASSERT_EQ(device.played().size(), 1u);
    const PlayedSound& played = device.played()[0];
    EXPECT_EQ(played.asset, "long");
    EXPECT_FLOAT_EQ(played.volume, 0.5f);
    EXPECT_FALSE(played.oneShot);
    EXPECT_DOUBLE_EQ(played.time, 10.0);
    EXPECT_EQ(played.player, 1);
}

TEST_F(RecordingAudioTest, OneShotOverlapsAndKeepsThePlayerBusyUntilItEnds) {
    auto player = device.createPlayer();
    player->play(shortSound, 1.0f);
    now += 0.1;
    player->playOneShot(longSound, 0.3f);  // ends at 11.1, after the short sound
    EXPECT_FLOAT_EQ(player->volume(), 1.0f) << "a one-shot leaves the player's own volume alone";
    // Time is now 10.6. The short sound ended at 10.25, so only the one-shot keeps the player
    // busy, and the next step to 11.2 passes its end.
    now += 0.5;
    EXPECT_TRUE(player->isPlaying());
    now += 0.6;
    EXPECT_FALSE(player->isPlaying());

    ASSERT_EQ(device.played().size(), 2u);
    EXPECT_TRUE(device.played()[1].oneShot);
    EXPECT_FLOAT_EQ(device.played()[1].volume, 0.3f);
    EXPECT_DOUBLE_EQ(device.played()[1].time, 10.1);
}

TEST_F(RecordingAudioTest, LoopPlaysUntilStoppedAndStopSilencesOneShotsToo) {
    auto player = device.createPlayer();
    player->setLoop(true);
    player->play(shortSound, 1.0f);
    player->playOneShot(longSound, 1.0f);
    // At 110 the one-shot is long over, so the looping sound alone accounts for the busy player.
    now += 100;
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(device.played()[0].loop);
    player->stop();
    EXPECT_FALSE(player->isPlaying());

    // This goes back to 10.5, inside the one-shot's span of 10 to 11.
    now -= 99.5;  // the one-shot would still sound here had it not been stopped
    EXPECT_FALSE(player->isPlaying());
}

TEST(RecordingAudioClockTest, FollowsTheEngineClockFrameByFrame) {
    SimClock clock;
    RecordingAudioDevice device(clock);
    AudioAssetPtr sound = device.loadAsset("half", silence(0.5));
    auto player = device.createPlayer();
    player->play(sound, 1.0f);
    int frames = 0;
    // The bound of 100 frames turns a player that never falls silent into a failed check instead
    // of an endless loop.
    while (player->isPlaying() && frames < 100) {
        clock.beginFrame(1.0 / 60);
        ++frames;
    }
    EXPECT_EQ(frames, 30) << "busy for half a second of 60 Hz frames";
}

TEST_F(RecordingAudioTest, VolumesAreClampedAndPlayersAreNumberedInOrder) {
    auto first = device.createPlayer();
    auto second = device.createPlayer();
    // The second player plays first, which shows that numbers follow creation and not use. The
    // volumes 7 and -1 are recorded as 1 and 0.
    second->play(shortSound, 7.0f);
    first->playOneShot(shortSound, -1.0f);
    ASSERT_EQ(device.played().size(), 2u);
    EXPECT_EQ(device.played()[0].player, 2);
    EXPECT_FLOAT_EQ(device.played()[0].volume, 1.0f);
    EXPECT_EQ(device.played()[1].player, 1);
    EXPECT_FLOAT_EQ(device.played()[1].volume, 0.0f);
    device.clearPlayed();
    EXPECT_TRUE(device.played().empty());
}

}  // namespace
}  // namespace zorvex
