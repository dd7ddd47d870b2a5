/*
 * Keeps the session's state in static members and raises events as displayed values are set.
 * bonusZones, takeTodayTop, online and the undo accessors reach the downloaded record through
 * payload(), which creates an empty one if needed, so they test only its optional parts. Setters
 * store first and raise afterwards, so a handler can read the new value back. DeleteAll clears
 * stored data and then uses ResetState for the values in memory.
 */
#include "game/session/game.h"

#include "platform/preferences.h"

namespace zorvex {

Payload& Game::payload() {
    if (!_payload) _payload.emplace();
    return *_payload;
}

const std::vector<BonusZone>* Game::bonusZones() {
    const Payload& p = payload();
    if (!p.game || !p.game->config) return nullptr;
    return &p.game->config->zones;
}

bool Game::takeTodayTop(std::int32_t userId, std::int32_t score) {
    Payload& p = payload();
    std::int32_t current = 0;
    if (p.game && p.game->leaderboards && !p.game->leaderboards->today.empty()) {
        const auto& first = p.game->leaderboards->today.front();
        // A first entry without a user counts as id 0, the same as an empty list.
        current = first.user ? first.user->id : 0;
    }
    if (userId == current) return false;
    if (p.game) {
        if (!p.game->leaderboards) p.game->leaderboards.emplace();
        LeaderboardEntryPayload leader;
        leader.user = UserPayload{};
        leader.user->id = userId;
        leader.user->username = "?";
        leader.user->profile_image = "";
        leader.score = score;
        p.game->leaderboards->today = {leader};
    }
    return true;
}

void Game::setPayload(Payload value) {
    // Has to be worked out before the move below, which replaces the old record and hands over the
    // new one's contents.
    const bool sameUndos = _payload && _payload->user && value.user &&
                           _payload->user->undo_buttons == value.user->undo_buttons;
    _payload = std::move(value);
    if (!sameUndos) OnUndoUpdate.raise();
}

bool Game::online() { return payload().user.has_value(); }

AppSettings& Game::settings() {
    if (!_settings) _settings = AppSettings::LoadSettings();
    return *_settings;
}

std::string Game::username() { return _fbname.empty() ? _name : _fbname; }

void Game::setUsername(std::string value) {
    // While a social-network name is set, username() keeps returning that one, though the event is
    // still raised.
    _name = std::move(value);
    OnNameUpdate.raise();
}

void Game::setFbUsername(std::string value) {
    _fbname = std::move(value);
    OnNameUpdate.raise();
}

void Game::setUserPoints(std::int32_t value) {
    _points = value;
    OnPointsUpdate.raise();
}

void Game::setUserCoins(std::int32_t value) {
    _coins = value;
    OnCoinsUpdate.raise();
}

void Game::setUserPortrait(std::string value) {
    _portraitURL = std::move(value);
    OnPortraitUpdate.raise();
}

std::int32_t Game::userUndos() {
    const Payload& p = payload();
    return p.user ? p.user->undo_buttons : 0;
}

void Game::setUserUndos(std::int32_t value) {
    Payload& p = payload();
    if (!p.user) return;
    if (p.user->SetUndo(value)) OnUndoUpdate.raise();
}

void Game::Save() {
    if (_settings) _settings->Save();
}

void Game::DeleteAll() {
    // The settings object deletes its stored data here, before ResetState destroys it.
    if (_settings) _settings->Delete();
    Preferences& preferences = Preferences::current();
    preferences.deleteAll();
    preferences.save();
    ResetState();
}

void Game::ResetState() {
    // Emptying these two optionals makes the next settings() call load afresh and the next
    // payload() call create an empty record.
    _settings.reset();
    _payload.reset();
    userID = 0;
    fbUserID.reset();
    fbAccessToken.reset();
    data = GameData{};
    _points = 0;
    _coins = 0;
    _portraitURL.clear();
    _name.clear();
    _fbname.clear();
}

}  // namespace zorvex
