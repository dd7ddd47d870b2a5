#pragma once
// Audio output: a device that loads sound assets from PCM and makes players. A player plays one
// asset at a time (optionally looping) and can lay short one-shots over whatever it is playing.
//
// Backends: platform/sdl/audio (SDL2_mixer), platform/sim/audio (records what played, for
// tests and headless runs) and the silent device below (no sound hardware).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zorvex {

// Mono PCM in [-1, 1] at `sampleRate` samples per second.
struct Pcm {
    int sampleRate = 44100;
    std::vector<float> samples;

    double duration() const {
        return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
    }
};

// A loaded sound. Handles are shared: a player keeps what it plays alive.
class AudioAsset {
public:
    virtual ~AudioAsset() = default;
    virtual const std::string& name() const = 0;
    virtual double duration() const = 0;  // seconds
};
using AudioAssetPtr = std::shared_ptr<const AudioAsset>;

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    // True while anything this player started is still sounding (its asset or a one-shot).
    virtual bool isPlaying() const = 0;
    // Replaces what the player is playing with `asset` at `volume` (0..1), which becomes the
    // player's volume. A null asset stops the player.
    virtual void play(const AudioAssetPtr& asset, float volume) = 0;
    // Plays `asset` once at `volume` on top of what the player is already playing; the
    // player's own asset and volume are left as they are.
    virtual void playOneShot(const AudioAssetPtr& asset, float volume) = 0;
    // Silences the player's asset and its one-shots.
    virtual void stop() = 0;
    virtual void setVolume(float volume) = 0;  // applies at once to the playing asset
    virtual float volume() const = 0;
    virtual void setLoop(bool loop) = 0;  // applies from the next play()
    virtual bool loop() const = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Loads a sound under `name`. Never null: a device that cannot play keeps the duration.
    virtual AudioAssetPtr loadAsset(const std::string& name, const Pcm& pcm) = 0;
    virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
};

// A device without output: assets load, players accept every call and never play.
std::unique_ptr<AudioDevice> makeSilentAudioDevice();

// Clamps a volume to 0..1 (NaN counts as 0).
float clampVolume(float volume);

}  // namespace zorvex
