#pragma once
// The process-wide session state: who is signed in, the downloaded data and the server game
// being played. Every member is static and lives for the whole process; the values other
// screens display announce their changes through parameterless events, raised synchronously
// inside the setters (a handler sees the new value). Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/app_settings.h"
#include "game/session/game_data.h"
#include "net/records/payload.h"
#include "platform/event.h"

namespace zorvex {

class Game {
public:
    Game() = delete;

    static inline std::int32_t userID = 0;  // 0 when nobody is signed in
    static inline std::optional<std::string> fbUserID;       // social-network account id
    static inline std::optional<std::string> fbAccessToken;  // that account's token; never logged
    static inline GameData data;                             // the current server game

    static inline Event<> OnNameUpdate;      // either name was set
    static inline Event<> OnPointsUpdate;    // the points were set
    static inline Event<> OnCoinsUpdate;     // the coins were set
    static inline Event<> OnUndoUpdate;      // the undo count changed
    static inline Event<> OnPortraitUpdate;  // the portrait was set

    // The downloaded data; an empty record (no user, no game) is created on first read, so
    // this never fails. Setting it raises OnUndoUpdate unless the old and the new record
    // both have a user with the same undo count.
    static Payload& payload();
    static void setPayload(Payload value);
    // A new leader of the day named by the server ("today_top"): when `userId` is not the
    // first of the feed's "today" list (0 when that list is empty), the list becomes that one
    // entry (user name "?", no portrait, that score). Returns whether the leader changed.
    static bool takeTodayTop(std::int32_t userId, std::int32_t score);

    // The bonus zones of the installed game feed (payload.game.config.zones), in the order
    // received (ascending thresholds); null while no feed with its configuration is installed.
    // The board's zone strip, the summary and the home screen's zone slider all read this list.
    // Valid until the payload is replaced.
    static const std::vector<BonusZone>* bonusZones();

    // A signed-in user's record is loaded (says nothing about the network).
    static bool online();

    // The settings record, loaded with AppSettings::LoadSettings on first use.
    static AppSettings& settings();
    static bool settingsLoaded() { return _settings.has_value(); }

    // The social-network display name when non-empty, otherwise the game name. Setting
    // writes the game name and raises OnNameUpdate.
    static std::string username();
    static void setUsername(std::string value);
    static const std::string& fbUsername() { return _fbname; }
    static void setFbUsername(std::string value);

    // Each write raises its event every time, changed or not.
    static std::int32_t userPoints() { return _points; }
    static void setUserPoints(std::int32_t value);
    static std::int32_t userCoins() { return _coins; }
    static void setUserCoins(std::int32_t value);
    static const std::string& userPortrait() { return _portraitURL; }
    static void setUserPortrait(std::string value);

    // The user's undo balance (0 without a user). Writing does nothing without a user and
    // raises OnUndoUpdate only when the count really changed.
    static std::int32_t userUndos();
    static void setUserUndos(std::int32_t value);

    // Saves the settings record when one is loaded.
    static void Save();
    // Log-out: deletes the stored settings and every preference (saved), then empties the
    // state. Raises none of the events.
    static void DeleteAll();

    // Empties the state without touching the preferences and without raising events (tests
    // start from a fresh process state with it). Subscriptions are left alone.
    static void ResetState();

private:
    static inline std::optional<Payload> _payload;
    static inline std::optional<AppSettings> _settings;
    static inline std::string _name;
    static inline std::string _fbname;
    static inline std::int32_t _points = 0;
    static inline std::int32_t _coins = 0;
    static inline std::string _portraitURL;
};

}  // namespace zorvex
