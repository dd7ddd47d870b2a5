/*
 * Supplies volume clamping and an audio device that makes no sound. The device hands out assets
 * and players through the ordinary interfaces, so callers need no special case for missing audio.
 */
#include "platform/audio.h"

#include <cmath>

namespace zorvex {

// Brings a volume into 0 to 1: 1.5 becomes 1 and -0.2 becomes 0.
float clampVolume(float volume) {
    if (!(volume > 0.0f)) return 0.0f;  // also NaN
    return volume < 1.0f ? volume : 1.0f;
}

namespace {

// Keeps the name and the duration taken from the samples, but not the samples themselves.
class SilentAsset final : public AudioAsset {
public:
    SilentAsset(std::string name, double duration) : name_(std::move(name)), duration_(duration) {}
    const std::string& name() const override { return name_; }
    double duration() const override { return duration_; }

private:
    std::string name_;
    double duration_;
};

// Never reports playing, even right after play, yet remembers volume and loop so that they read
// back as set. A one-shot leaves the stored volume alone.
class SilentPlayer final : public AudioPlayer {
public:
    bool isPlaying() const override { return false; }
    void play(const AudioAssetPtr&, float volume) override { volume_ = clampVolume(volume); }
    void playOneShot(const AudioAssetPtr&, float) override {}
    void stop() override {}
    void setVolume(float volume) override { volume_ = clampVolume(volume); }
    float volume() const override { return volume_; }
    void setLoop(bool loop) override { loop_ = loop; }
    bool loop() const override { return loop_; }

private:
    float volume_ = 1.0f;
    bool loop_ = false;
};

class SilentDevice final : public AudioDevice {
public:
    AudioAssetPtr loadAsset(const std::string& name, const Pcm& pcm) override {
        return std::make_shared<SilentAsset>(name, pcm.duration());
    }
    std::unique_ptr<AudioPlayer> createPlayer() override { return std::make_unique<SilentPlayer>(); }
};

}  // namespace

std::unique_ptr<AudioDevice> makeSilentAudioDevice() { return std::make_unique<SilentDevice>(); }

}  // namespace zorvex
