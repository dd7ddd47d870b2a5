#pragma once
// The game's sound effects: a pool of five players so effects can overlap, and one looping tick
// for speed play. Callers name effects by Clip and never touch audio data. Effects follow the
// sound switch (preference "sound", 1 = on) unless a call forces them.
//
// One manager plays: the first to start becomes `instance`; a later one is discarded.
#include <array>
#include <memory>

#include "app/sound/clip.h"
#include "platform/audio.h"

namespace zorvex {

class SoundManager {
public:
    static constexpr int MAX_SLOTS = 5;
    static SoundManager* instance;

    // Synthesizes and loads every sound on `device` and makes the tick player (looping, holding
    // the tick sound). Nothing plays before start().
    explicit SoundManager(AudioDevice& device);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Becomes `instance` and makes the five pool players, with the tick volume set from the sound
    // switch. When another manager is the instance already, this one lets go of its players and
    // sounds and stays inert; returns false then.
    bool start();
    bool discarded() const { return discarded_; }

    // Plays `clip` at `vol` (0..1) unless the sound switch is off. Returns the pool player that
    // started it, or null (switch off, no sound for the clip, overlapping on a busy player, or
    // no manager).
    static AudioPlayer* PlayClip(Clip clip, float vol);
    // Plays Click at volume 1; `forceToPlay` plays it even with the sound switch off.
    static void PlayClick(bool forceToPlay = false);
    static void PlayTickSound();
    static void StopTickSound();
    static void SetTickSoundVolume(float volume);

    // The pool slot playing `clip`, or -1.
    int FindPlayingClip(Clip clip) const;

    // The sound `clip` plays; null for None, Counter and an unassigned sound.
    AudioAssetPtr assetFor(Clip clip) const;

    // The sounds, one per effect (Counter has none).
    AudioAssetPtr tileSpin, win, winDaily, click, clipBoxSelect, clipBoxDeselect, clipBadAnswer, clipGameOver,
        clipHighlight, clipWelcomeIntro, clipNotification, clipMilestone, clipRocket, clipSummaryField,
        clipSummaryField2, clipSpeedPlay, clipSpeedPlayEnd, clipUndoSound, clipPoint, clipPointEnd, clipChalkDraw;
    // The speed-play tick, held by tickSource.
    AudioAssetPtr tickSound;

    std::array<Clip, MAX_SLOTS> audioClips{};  // what each pool slot last started
    std::array<std::unique_ptr<AudioPlayer>, MAX_SLOTS> audioSources;
    std::unique_ptr<AudioPlayer> tickSource;
    int index = 0;  // the pool slot used last

private:
    AudioPlayer* playClip(Clip clip, float vol, bool forceToPlay);
    static bool soundOn();

    AudioDevice& device_;
    bool discarded_ = false;
};

}  // namespace zorvex
