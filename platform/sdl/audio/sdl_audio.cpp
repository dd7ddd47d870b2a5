/*
 * Plays sounds through SDL_mixer behind the audio device, asset and player interfaces. open()
 * starts the mixer and makes one State, which the device, its assets and its players share, so the
 * mixer closes only when the last of them is gone. Samples are converted to the mixer's format at
 * load, and a player then starts them on its own channel or on a spare one. The owner table in
 * State records who started each channel last, and players consult it before they stop, query or
 * adjust one.
 */
#include "platform/sdl/audio/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/log.h"

namespace zorvex {

namespace {
bool deviceOpen = false;  // the mixer is process-wide: one device at a time

// SDL_mixer counts volume from 0 to MIX_MAX_VOLUME (128), so a clamped 0.5 becomes 64.
int mixerVolume(float volume) { return static_cast<int>(std::lround(clampVolume(volume) * MIX_MAX_VOLUME)); }
}  // namespace

struct SdlAudioDevice::State {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    std::string driver;
    // Both counters only go up, so neither a dedicated channel nor an id is handed to a second
    // player.
    int nextDedicated = 0;
    int nextPlayerId = 0;
    // For each mixer channel, the player that last started a sound on it (0: none).
    std::vector<int> owner;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // Runs when the last holder lets go. Channels halt first, then the mixer closes, then the
    // audio subsystem it runs on; only after that may open() succeed again.
    ~State() {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceOpen = false;
    }

    int totalChannels() const { return DEDICATED_CHANNELS + SPARE_CHANNELS; }

    // Starts `chunk` on a spare channel for `player`; the channel used, or -1.
    int playOnSpare(Mix_Chunk* chunk, int loops, float volume, int player) {
        int channel = -1;
        // A free spare is preferred; the group's oldest sound is cut only when all sixteen are
        // playing.
        for (int c = DEDICATED_CHANNELS; c < totalChannels(); ++c) {
            if (!Mix_Playing(c)) {
                channel = c;
                break;
            }
        }
        if (channel < 0) channel = Mix_GroupOldest(1);
        if (channel < 0) return -1;
        Mix_HaltChannel(channel);
        // Volume belongs to the channel and outlasts the sound, so it is set for each start,
        // before any samples are heard.
        Mix_Volume(channel, mixerVolume(volume));
        if (Mix_PlayChannel(channel, chunk, loops) < 0) {
            Log::warning(std::string("audio: cannot start a sound: ") + Mix_GetError());
            return -1;
        }
        // Written only once the sound has started. It replaces the previous owner, whose stop()
        // then leaves this sound alone.
        owner[static_cast<std::size_t>(channel)] = player;
        return channel;
    }
};

namespace {

class SdlAsset final : public AudioAsset {
public:
    SdlAsset(std::shared_ptr<SdlAudioDevice::State> state, std::string name, double duration,
             std::vector<Uint8> bytes)
        : state_(std::move(state)), name_(std::move(name)), duration_(duration), bytes_(std::move(bytes)) {
        // Mix_QuickLoad_RAW neither copies nor converts: the bytes must already be in the output
        // format, and bytes_ must stay unchanged while the chunk exists. Empty bytes leave chunk_
        // null, and playing such an asset makes no sound.
        if (!bytes_.empty()) chunk_ = Mix_QuickLoad_RAW(bytes_.data(), static_cast<Uint32>(bytes_.size()));
        if (!bytes_.empty() && !chunk_) Log::warning("audio: cannot load sound " + name_ + ": " + Mix_GetError());
    }
    ~SdlAsset() override {
        if (!chunk_) return;
        // The samples go with this object: nothing may still be reading them.
        for (int c = 0; c < state_->totalChannels(); ++c)
            if (Mix_GetChunk(c) == chunk_) Mix_HaltChannel(c);
        Mix_FreeChunk(chunk_);
    }
    SdlAsset(const SdlAsset&) = delete;
    SdlAsset& operator=(const SdlAsset&) = delete;

    const std::string& name() const override { return name_; }
    double duration() const override { return duration_; }
    Mix_Chunk* chunk() const { return chunk_; }

private:
    // Keeps the mixer open until the destructor has freed the chunk.
    std::shared_ptr<SdlAudioDevice::State> state_;
    std::string name_;
    double duration_;
    std::vector<Uint8> bytes_;
    Mix_Chunk* chunk_ = nullptr;
};

// Gives null for a null asset, for one made by another kind of device, and for one whose samples
// did not load; callers then play nothing.
Mix_Chunk* chunkOf(const AudioAssetPtr& asset) {
    const auto* sdl = dynamic_cast<const SdlAsset*>(asset.get());
    return sdl ? sdl->chunk() : nullptr;
}

class SdlPlayer final : public AudioPlayer {
public:
    SdlPlayer(std::shared_ptr<SdlAudioDevice::State> state, int id, int dedicated)
        : state_(std::move(state)), id_(id), dedicated_(dedicated) {}
    ~SdlPlayer() override { stop(); }
    SdlPlayer(const SdlPlayer&) = delete;
    SdlPlayer& operator=(const SdlPlayer&) = delete;

    // One-shots count too. The owner entry stays after a sound ends, so the mixer must also report
    // the channel as playing.
    bool isPlaying() const override {
        for (int c = 0; c < state_->totalChannels(); ++c)
            if (ownsChannel(c) && Mix_Playing(c)) return true;
        return false;
    }

    void play(const AudioAssetPtr& asset, float volume) override {
        // Ends this player's one-shots as well as its previous asset.
        stop();
        volume_ = clampVolume(volume);
        // Holding the asset keeps its samples alive while they play, even if the caller drops its
        // pointer.
        asset_ = asset;
        Mix_Chunk* chunk = chunkOf(asset);
        if (!chunk) return;
        // SDL_mixer repeats forever on -1 and plays once on 0. The flag is read here only, so
        // setLoop() takes effect at the next play().
        const int loops = loop_ ? -1 : 0;
        if (dedicated_ >= 0) {
            Mix_Volume(dedicated_, mixerVolume(volume_));
            if (Mix_PlayChannel(dedicated_, chunk, loops) < 0) {
                Log::warning(std::string("audio: cannot start a sound: ") + Mix_GetError());
                return;
            }
            state_->owner[static_cast<std::size_t>(dedicated_)] = id_;
            mainChannel_ = dedicated_;
        } else {
            mainChannel_ = state_->playOnSpare(chunk, loops, volume_, id_);
        }
    }

    void playOneShot(const AudioAssetPtr& asset, float volume) override {
        // The asset is not retained: if its last holder drops it, its destructor cuts the sound
        // short.
        if (Mix_Chunk* chunk = chunkOf(asset)) state_->playOnSpare(chunk, 0, volume, id_);
    }

    void stop() override {
        for (int c = 0; c < state_->totalChannels(); ++c)
            if (ownsChannel(c)) Mix_HaltChannel(c);
        mainChannel_ = -1;
    }

    void setVolume(float volume) override {
        volume_ = clampVolume(volume);
        // A spare channel may since have gone to another player, whose volume must not change.
        // One-shots on other channels keep the volume they started with.
        if (mainChannel_ >= 0 && ownsChannel(mainChannel_)) Mix_Volume(mainChannel_, mixerVolume(volume_));
    }
    float volume() const override { return volume_; }
    void setLoop(bool loop) override { loop_ = loop; }
    bool loop() const override { return loop_; }

private:
    bool ownsChannel(int channel) const { return state_->owner[static_cast<std::size_t>(channel)] == id_; }

    std::shared_ptr<SdlAudioDevice::State> state_;
    int id_;
    int dedicated_;         // this player's own channel, or -1
    int mainChannel_ = -1;  // where the player's asset was last started
    AudioAssetPtr asset_;
    float volume_ = 1.0f;
    bool loop_ = false;
};

// Mono float PCM to the mixer's output format.
std::vector<Uint8> convert(const Pcm& pcm, const SdlAudioDevice::State& state) {
    // Samples are limited to -1..1, and NaN or infinity becomes silence, before conversion.
    std::vector<float> samples(pcm.samples.size());
    std::transform(pcm.samples.begin(), pcm.samples.end(), samples.begin(),
                   [](float s) { return std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f; });
    std::vector<Uint8> out;
    if (samples.empty() || pcm.sampleRate <= 0) return out;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, 1, pcm.sampleRate, state.format,
                                                 static_cast<Uint8>(state.channels), state.frequency);
    if (!stream) {
        Log::warning(std::string("audio: cannot convert samples: ") + SDL_GetError());
        return out;
    }
    // Put and Get count in bytes, not samples. The flush releases what the resampler still holds;
    // without it the end of the sound could be missing.
    if (SDL_AudioStreamPut(stream, samples.data(), static_cast<int>(samples.size() * sizeof(float))) == 0 &&
        SDL_AudioStreamFlush(stream) == 0) {
        out.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)));
        const int got = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size()));
        // Trims to what was really delivered; an error, reported as a negative count, leaves the
        // result empty.
        out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    SDL_FreeAudioStream(stream);
    return out;
}

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open() {
    if (deviceOpen) {
        Log::warning("audio: the sound device is already open");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::warning(std::string("audio: no sound (") + SDL_GetError() + ")");
        return nullptr;
    }
    // The device may change the rate and the channel count but not the 16-bit format, so the real
    // values are read back with Mix_QuerySpec.
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
        Log::warning(std::string("audio: no sound device (") + Mix_GetError() + ")");
        // No State exists yet to undo the subsystem start, so it is done by hand.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // Made only once the mixer is open, since its destructor closes it.
    auto state = std::make_shared<State>();
    deviceOpen = true;
    Mix_QuerySpec(&state->frequency, &state->format, &state->channels);
    const char* driver = SDL_GetCurrentAudioDriver();
    state->driver = driver ? driver : "";
    Mix_AllocateChannels(state->totalChannels());
    Mix_ReserveChannels(DEDICATED_CHANNELS);
    // Channels 6 to 21 form group 1, which keeps Mix_GroupOldest(1) away from the dedicated ones.
    Mix_GroupChannels(DEDICATED_CHANNELS, state->totalChannels() - 1, 1);
    state->owner.assign(static_cast<std::size_t>(state->totalChannels()), 0);
    Log::log("audio: " + state->driver + " output at " + std::to_string(state->frequency) + " Hz");
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(std::move(state)));
}

SdlAudioDevice::SdlAudioDevice(std::shared_ptr<State> state) : state_(std::move(state)) {}

SdlAudioDevice::~SdlAudioDevice() = default;

AudioAssetPtr SdlAudioDevice::loadAsset(const std::string& name, const Pcm& pcm) {
    // The duration comes from the source samples, so it holds even if conversion yields nothing.
    return std::make_shared<SdlAsset>(state_, name, pcm.duration(), convert(pcm, *state_));
}

std::unique_ptr<AudioPlayer> SdlAudioDevice::createPlayer() {
    const int dedicated = state_->nextDedicated < DEDICATED_CHANNELS ? state_->nextDedicated++ : -1;
    // Ids start at 1 because 0 in the owner table means nobody.
    return std::make_unique<SdlPlayer>(state_, ++state_->nextPlayerId, dedicated);
}

int SdlAudioDevice::frequency() const { return state_->frequency; }

std::string SdlAudioDevice::driver() const { return state_->driver; }

std::unique_ptr<AudioDevice> openAudioDevice() {
    if (auto device = SdlAudioDevice::open()) return device;
    Log::warning("audio: playing without sound");
    return makeSilentAudioDevice();
}

}  // namespace zorvex
