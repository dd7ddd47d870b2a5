/*
 * Runs the SDL audio device against SDL's dummy driver, so no sound hardware is needed, and then
 * with a driver name that cannot open. Sounds play in real time here, so the tests sleep or poll
 * the player instead of moving a clock. Captured log lines show that normal use is quiet and that
 * a refused second device or missing sound is reported. The driver is chosen through an
 * environment variable, which has to be set before the device opens.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/sdl/audio/sdl_audio.h"

namespace zorvex {
namespace {

// Sets SDL_AUDIODRIVER for one test and puts the old value back.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous_ = old;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        // An empty optional means the variable was not set at all, so it is removed again instead
        // of being left as an empty string.
        if (previous_)
            setenv("SDL_AUDIODRIVER", previous_->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::optional<std::string> previous_;
};

// A sine wave at half of full scale. A length of 0.1 s gives 2205 samples at 22050 Hz.
Pcm tone(double seconds, double freq) {
    Pcm pcm;
    pcm.sampleRate = 22050;
    const auto n = static_cast<std::size_t>(seconds * pcm.sampleRate);
    for (std::size_t i = 0; i < n; ++i)
        pcm.samples.push_back(0.5f * static_cast<float>(std::sin(6.2831853 * freq * static_cast<double>(i) / pcm.sampleRate)));
    return pcm;
}

// Polls every 5 ms against a steady clock. Running out of time returns false, so a sound that
// never ends fails the test instead of blocking it.
bool waitUntilSilent(const AudioPlayer& player, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (player.isPlaying()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(SdlAudioTest, DummyDriverOpensAndPlaysSoundsToTheirEnd) {
    // Declared before the device, so it is destroyed after it and the variable is restored once
    // the device has closed.
    AudioDriver driver("dummy");
    LogCapture log;
    auto device = SdlAudioDevice::open();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->driver(), "dummy");
    EXPECT_GT(device->frequency(), 0);

    AudioAssetPtr beep = device->loadAsset("beep", tone(0.1, 880));
    AudioAssetPtr held = device->loadAsset("held", tone(10.0, 440));
    EXPECT_NEAR(beep->duration(), 0.1, 1e-3);

    auto player = device->createPlayer();
    auto other = device->createPlayer();
    player->play(beep, 0.8f);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(other->isPlaying()) << "players keep their own channels";
    EXPECT_TRUE(waitUntilSilent(*player, 5.0)) << "a short sound ends by itself";

    // One-shots over a busy player sound on spare channels and count as the player's own.
    player->play(held, 1.0f);
    // Asks for three more one-shots than there are spare channels. The surplus must cause no
    // warning or error, which the log checks at the end confirm.
    for (int i = 0; i < SdlAudioDevice::SPARE_CHANNELS + 3; ++i) player->playOneShot(held, 0.5f);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(other->isPlaying());
    // The held sound lasts ten seconds, so silence right after this call means the one-shots were
    // halted too.
    player->stop();
    EXPECT_FALSE(player->isPlaying());

    player->setLoop(true);
    player->play(beep, 1.0f);
    // Three times the length of the 0.1 s beep, so without the loop it would have ended by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(player->isPlaying()) << "a looping sound keeps playing past its length";
    player.reset();  // destroying a playing player halts its channels
    for (const auto& line : log.lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    for (const auto& line : log.lines()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;
}

TEST(SdlAudioTest, SecondDeviceIsRefusedWhileOneIsOpen) {
    AudioDriver driver("dummy");
    auto device = SdlAudioDevice::open();
    ASSERT_NE(device, nullptr);
    LogCapture log;
    EXPECT_EQ(SdlAudioDevice::open(), nullptr);
    EXPECT_TRUE(log.containsText("already open"));
    device.reset();
    EXPECT_NE(SdlAudioDevice::open(), nullptr) << "closing the device frees the mixer";
}

TEST(SdlAudioTest, WithoutADeviceTheGamePlaysSilently) {
    AudioDriver driver("no-such-driver");
    LogCapture log;
    EXPECT_EQ(SdlAudioDevice::open(), nullptr);
    // Unlike open(), which returned null just above, this call falls back to a device that can be
    // used without sound.
    auto device = openAudioDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(log.containsText("without sound"));

    AudioAssetPtr beep = device->loadAsset("beep", tone(0.5, 880));
    EXPECT_NEAR(beep->duration(), 0.5, 1e-3);
    auto player = device->createPlayer();
    player->play(beep, 0.4f);
    player->playOneShot(beep, 1.0f);
    // The silent player is never busy, yet it keeps the volume given to play(), and the one-shot's
    // 1.0 does not replace that 0.4.
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FLOAT_EQ(player->volume(), 0.4f);
}

}  // namespace
}  // namespace zorvex
