/*
 * Stands in for real sound output by logging plays and working out from durations whether a player
 * would still be busy. The device and its players share one State holding the time source, the log
 * and the player counter, so a player keeps working after the device is gone. Nothing runs in the
 * background: isPlaying() compares stored start and end times with the current time whenever it is
 * asked.
 */
#include "platform/sim/audio/recording_audio.h"

#include <algorithm>
#include <utility>

namespace zorvex {

struct RecordingAudioDevice::State {
    TimeSource now;
    std::vector<PlayedSound> played;
    int players = 0;

    // Without a time source the time stays at 0, so a sound of any real length never ends by
    // itself.
    double time() const { return now ? now() : 0.0; }
};

namespace {

// Game time is a sum of frame steps, so a sound that ends on a frame boundary can be a rounding
// short of it: within this margin it counts as over.
constexpr double TIME_MARGIN = 1e-9;

class RecordedAsset final : public AudioAsset {
public:
    RecordedAsset(std::string name, double duration) : name_(std::move(name)), duration_(duration) {}
    const std::string& name() const override { return name_; }
    double duration() const override { return duration_; }

private:
    std::string name_;
    double duration_;
};

class RecordingPlayer final : public AudioPlayer {
public:
    RecordingPlayer(std::shared_ptr<RecordingAudioDevice::State> state, int id)
        : state_(std::move(state)), id_(id) {}

    bool isPlaying() const override {
        // Ten steps of 0.1 add up to 0.9999999999999999, so without the margin a 1 second sound
        // would still seem to play on its last frame.
        const double now = state_->time() + TIME_MARGIN;
        if (asset_ && (playingLoop_ || now < startedAt_ + asset_->duration())) return true;
        return std::any_of(oneShotEnds_.begin(), oneShotEnds_.end(), [now](double end) { return now < end; });
    }

    void play(const AudioAssetPtr& asset, float volume) override {
        // This also cuts off one-shots still sounding. A null asset therefore acts as a stop that
        // sets the volume and logs nothing.
        stop();
        volume_ = clampVolume(volume);
        if (!asset) return;
        asset_ = asset;
        startedAt_ = state_->time();
        // The flag is copied at the start, so setLoop() during playback affects only the next
        // play().
        playingLoop_ = loop_;
        state_->played.push_back({asset->name(), volume_, false, loop_, startedAt_, id_});
    }

    void playOneShot(const AudioAssetPtr& asset, float volume) override {
        if (!asset) return;
        const double now = state_->time();
        // One-shots overlap freely, so ended ones are dropped here to keep the list from growing.
        std::erase_if(oneShotEnds_, [now](double end) { return end <= now; });
        oneShotEnds_.push_back(now + asset->duration());
        state_->played.push_back({asset->name(), clampVolume(volume), true, false, now, id_});
    }

    void stop() override {
        asset_.reset();
        playingLoop_ = false;
        oneShotEnds_.clear();
    }

    void setVolume(float volume) override { volume_ = clampVolume(volume); }
    float volume() const override { return volume_; }
    void setLoop(bool loop) override { loop_ = loop; }
    bool loop() const override { return loop_; }
    int id() const { return id_; }

private:
    std::shared_ptr<RecordingAudioDevice::State> state_;
    int id_;
    AudioAssetPtr asset_;
    double startedAt_ = 0;
    bool playingLoop_ = false;
    std::vector<double> oneShotEnds_;
    float volume_ = 1.0f;
    bool loop_ = false;
};

}  // namespace

RecordingAudioDevice::RecordingAudioDevice(TimeSource now) : state_(std::make_shared<State>()) {
    state_->now = std::move(now);
}

RecordingAudioDevice::RecordingAudioDevice(const Clock& clock)
    : RecordingAudioDevice([&clock] { return clock.time(); }) {}

RecordingAudioDevice::~RecordingAudioDevice() = default;

AudioAssetPtr RecordingAudioDevice::loadAsset(const std::string& name, const Pcm& pcm) {
    return std::make_shared<RecordedAsset>(name, pcm.duration());
}

std::unique_ptr<AudioPlayer> RecordingAudioDevice::createPlayer() {
    // Counting up first makes the first player 1, which leaves 0 free for playerNumber() to mean a
    // foreign player.
    return std::make_unique<RecordingPlayer>(state_, ++state_->players);
}

const std::vector<PlayedSound>& RecordingAudioDevice::played() const { return state_->played; }

void RecordingAudioDevice::clearPlayed() { state_->played.clear(); }

int RecordingAudioDevice::playerNumber(const AudioPlayer& player) {
    const auto* recording = dynamic_cast<const RecordingPlayer*>(&player);
    return recording ? recording->id() : 0;
}

}  // namespace zorvex
