#pragma once
// The headless audio device: nothing is heard, everything is written down. Each play is recorded
// with the asset's name, volume, kind and time, and a player stays busy for its asset's duration
// as the given time source advances (a looping asset until it is stopped).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"

namespace zorvex {

struct PlayedSound {
    std::string asset;   // the asset's name
    float volume = 0;    // as played, 0..1
    bool oneShot = false;
    bool loop = false;   // play() with the player's loop flag set
    double time = 0;     // the time source's value when it started
    int player = 0;      // which player: 1, 2, ... in creation order
};

class RecordingAudioDevice final : public AudioDevice {
public:
    using TimeSource = std::function<double()>;  // seconds, never decreasing

    explicit RecordingAudioDevice(TimeSource now);
    // Follows the game time of `clock`, which must outlive the device and its players.
    explicit RecordingAudioDevice(const Clock& clock);
    ~RecordingAudioDevice() override;

    AudioAssetPtr loadAsset(const std::string& name, const Pcm& pcm) override;
    std::unique_ptr<AudioPlayer> createPlayer() override;

    // Every play so far, oldest first.
    const std::vector<PlayedSound>& played() const;
    void clearPlayed();

    // The number PlayedSound::player gives `player` (0 when it is not one of this kind).
    static int playerNumber(const AudioPlayer& player);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace zorvex
