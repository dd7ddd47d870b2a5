#pragma once
// The desktop audio device on SDL2_mixer. The first six players get a mixer channel of their
// own (the five effect players and the tick); one-shots laid over a busy player, and the plays of
// any further players, take spare channels, the oldest spare being cut when all are in use.
//
// One device per process: the mixer is process-wide.
#include <memory>
#include <string>

#include "platform/audio.h"

namespace zorvex {

class SdlAudioDevice final : public AudioDevice {
public:
    static constexpr int DEDICATED_CHANNELS = 6;
    static constexpr int SPARE_CHANNELS = 16;

    // Opens the default output device of the current SDL audio driver (SDL_AUDIODRIVER picks
    // it; "dummy" works without a sound card). Null, with a warning logged, when none opens or
    // another SdlAudioDevice is open.
    static std::unique_ptr<SdlAudioDevice> open();
    ~SdlAudioDevice() override;

    AudioAssetPtr loadAsset(const std::string& name, const Pcm& pcm) override;
    std::unique_ptr<AudioPlayer> createPlayer() override;

    int frequency() const;       // output samples per second
    std::string driver() const;  // the SDL audio driver in use

    struct State;

private:
    explicit SdlAudioDevice(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// The SDL device when one opens, else a silent one (the reason is logged): the game plays on
// without sound.
std::unique_ptr<AudioDevice> openAudioDevice();

}  // namespace zorvex
