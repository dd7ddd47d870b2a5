/*
 * Plays the game's effects through five pooled players and a separate looping tick player. The
 * constructor synthesizes the sounds from their recipes, and start() then claims the static
 * instance and makes the pool, so the static calls do nothing until a manager has started. Effects
 * ask the sound preference at each play, whereas the tick keeps running and is silenced by its
 * volume, which has to be set whenever the switch changes.
 */
#include "app/sound/sound_manager.h"

#include <string>
#include <utility>

#include "app/sound/sound_synth.h"
#include "app/settings/preference_keys.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace zorvex {

// A plain pointer that owns nothing: start() sets it and the destructor clears it, so whoever made
// the manager must keep it alive.
SoundManager* SoundManager::instance = nullptr;

namespace {

// Every sound the manager holds, by recipe name.
constexpr std::pair<const char*, AudioAssetPtr SoundManager::*> SOUNDS[] = {
    {"tileSpin", &SoundManager::tileSpin},
    {"win", &SoundManager::win},
    {"winDaily", &SoundManager::winDaily},
    {"click", &SoundManager::click},
    {"clipBoxSelect", &SoundManager::clipBoxSelect},
    {"clipBoxDeselect", &SoundManager::clipBoxDeselect},
    {"clipBadAnswer", &SoundManager::clipBadAnswer},
    {"clipGameOver", &SoundManager::clipGameOver},
    {"clipHighlight", &SoundManager::clipHighlight},
    {"clipWelcomeIntro", &SoundManager::clipWelcomeIntro},
    {"clipNotification", &SoundManager::clipNotification},
    {"clipMilestone", &SoundManager::clipMilestone},
    {"clipRocket", &SoundManager::clipRocket},
    {"clipSummaryField", &SoundManager::clipSummaryField},
    {"clipSummaryField2", &SoundManager::clipSummaryField2},
    {"clipSpeedPlay", &SoundManager::clipSpeedPlay},
    {"clipSpeedPlayEnd", &SoundManager::clipSpeedPlayEnd},
    {"clipUndoSound", &SoundManager::clipUndoSound},
    {"clipPoint", &SoundManager::clipPoint},
    {"clipPointEnd", &SoundManager::clipPointEnd},
    {"clipChalkDraw", &SoundManager::clipChalkDraw},
    {"tick", &SoundManager::tickSound},
};

}  // namespace

SoundManager::SoundManager(AudioDevice& device) : device_(device) {
    std::string missing;
    // The names must match the recipe names exactly. Names without a recipe are gathered into one
    // warning, and their fields stay null, which playClip() treats as no sound.
    for (const auto& [name, field] : SOUNDS) {
        if (const SoundRecipe* recipe = findSoundRecipe(name))
            this->*field = device.loadAsset(name, synthesize(*recipe));
        else
            missing += std::string(missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty()) Log::warning("sound: no recipe for " + missing + "; those stay silent");

    tickSource = device.createPlayer();
    tickSource->setLoop(true);
}

SoundManager::~SoundManager() {
    if (instance == this) instance = nullptr;
}

bool SoundManager::start() {
    if (instance == this) return true;
    // Being discarded is final: a manager turned away once is refused again even after the running
    // one is gone.
    if (instance || discarded_) {
        Log::log("sound: a sound manager is running already; this one is discarded");
        discarded_ = true;
        for (auto& source : audioSources) source.reset();
        tickSource.reset();
        for (const auto& sound : SOUNDS) (this->*sound.second).reset();
        return false;
    }
    instance = this;
    for (auto& source : audioSources) source = device_.createPlayer();
    // The tick gets its volume here because, unlike the effects, it does not ask the preference
    // when it is played.
    tickSource->setVolume(soundOn() ? 1.0f : 0.0f);
    return true;
}

bool SoundManager::soundOn() { return prefs::soundOn(Preferences::current()); }

AudioAssetPtr SoundManager::assetFor(Clip clip) const {
    switch (clip) {
        case Clip::None: return nullptr;
        case Clip::TileSpin: return tileSpin;
        case Clip::Win: return win;
        case Clip::WinDaily: return winDaily;
        case Clip::Click: return click;
        case Clip::TileSelect: return clipBoxSelect;
        case Clip::TileDeselect: return clipBoxDeselect;
        case Clip::BadAnswer: return clipBadAnswer;
        case Clip::GameOver: return clipGameOver;
        case Clip::Highlight: return clipHighlight;
        case Clip::Welcome: return clipWelcomeIntro;
        case Clip::Notification: return clipNotification;
        case Clip::Milestone: return clipMilestone;
        case Clip::Rocket: return clipRocket;
        case Clip::SummaryField: return clipSummaryField;
        case Clip::SummaryField2: return clipSummaryField2;
        case Clip::Counter: return nullptr;
        case Clip::SpeedPlayAlert: return clipSpeedPlay;
        case Clip::SpeedPlayEnd: return clipSpeedPlayEnd;
        case Clip::UndoSound: return clipUndoSound;
        case Clip::Point: return clipPoint;
        case Clip::PointEnd: return clipPointEnd;
        case Clip::ChalkDraw: return clipChalkDraw;
    }
    // Reached for a number outside the enum, which a cast can produce. The switch has no default,
    // so a compiler can warn about a clip that was added without a case.
    return nullptr;
}

AudioPlayer* SoundManager::playClip(Clip clip, float vol, bool forceToPlay) {
    if (discarded_ || instance != this) return nullptr;
    // The preference is read on each call, so a changed switch counts from the next effect on.
    if (!forceToPlay && !soundOn()) return nullptr;

    // Round-robin from the slot after the last one used, taking the first idle player; when all
    // are busy the fifth tried (the last one used) takes the sound on top of what it plays.
    for (int tries = 0; tries < MAX_SLOTS; ++tries) {
        // With index 3 the slots are tried in the order 4, 0, 1, 2, 3, so five busy players bring
        // it back to 3. The index starts at 0, so the first effect goes to slot 1.
        index = (index + 1) % MAX_SLOTS;
        if (!audioSources[static_cast<std::size_t>(index)]->isPlaying()) break;
    }

    const AudioAssetPtr asset = assetFor(clip);
    if (!asset) return nullptr;

    AudioPlayer* player = audioSources[static_cast<std::size_t>(index)].get();
    // The sound is laid over the running one, and null is returned because the player was not
    // started for this clip. The slot's entry in audioClips keeps naming the clip it was started
    // with.
    if (player->isPlaying()) {
        player->playOneShot(asset, vol);
        return nullptr;
    }
    audioClips[static_cast<std::size_t>(index)] = clip;
    player->play(asset, vol);
    return player;
}

AudioPlayer* SoundManager::PlayClip(Clip clip, float vol) {
    return instance ? instance->playClip(clip, vol, false) : nullptr;
}

void SoundManager::PlayClick(bool forceToPlay) {
    if (instance) instance->playClip(Clip::Click, 1.0f, forceToPlay);
}

void SoundManager::PlayTickSound() {
    // A tick that is already running is not restarted, so repeated calls keep its rhythm. Passing
    // the player's own volume keeps a muted tick running silently, and SetTickSoundVolume() can
    // make it heard midway.
    if (instance && instance->tickSource && !instance->tickSource->isPlaying())
        instance->tickSource->play(instance->tickSound, instance->tickSource->volume());
}

void SoundManager::StopTickSound() {
    if (instance && instance->tickSource) instance->tickSource->stop();
}

void SoundManager::SetTickSoundVolume(float volume) {
    if (instance && instance->tickSource) instance->tickSource->setVolume(volume);
}

int SoundManager::FindPlayingClip(Clip clip) const {
    for (int slot = 0; slot < MAX_SLOTS; ++slot) {
        const auto& source = audioSources[static_cast<std::size_t>(slot)];
        // audioClips still names a clip after it has ended, so the player must be playing as well.
        // The pool players are null until start(). A clip laid over a busy player is not recorded
        // and so is not found by its own name.
        if (audioClips[static_cast<std::size_t>(slot)] == clip && source && source->isPlaying()) return slot;
    }
    return -1;
}

}  // namespace zorvex
