/*
 * Spreads a downloaded payload over the stored preferences and the running session. SetPayload
 * stores the feed, hands the payload to Game, and then copies the user record's values, leaving
 * the choice between server name and social name to AdoptUsername.
 */
#include "app/startup/set_payload.h"

#include "app/settings/preference_keys.h"
#include "app/utils/kelvo_utils.h"
#include "game/session/game.h"
#include "platform/json/mapper.h"
#include "platform/preferences.h"

namespace zorvex::startup {

void SetPayload(const Payload& payload) {
    Preferences& prefs = Preferences::current();
    if (payload.game) {
        prefs.setString(prefs::GAME_PAYLOAD, JsonMapper::toText(*payload.game));
        // Saved here as well as below, because a payload without a user record returns before the
        // second save.
        prefs.save();
    }
    Game::setPayload(payload);
    if (!payload.user) return;
    const FullUserPayload& user = *payload.user;
    prefs.setString(prefs::USERNAME, user.username);
    prefs.setInt(prefs::USER_ID, user.id);
    prefs.setInt(prefs::REVIEW_PROMPT, KelvoUtils::ConvertToInt(user.review_prompt));
    prefs.setString(prefs::VERSION, user.version);
    prefs.setString(prefs::USER_EMAIL, user.email_address);
    prefs.setString(prefs::VERSION_UPDATES, user.updates);
    prefs.setInt(prefs::UNDO_BUTTONS, KelvoUtils::ConvertToInt(user.undo_buttons));
    prefs.setInt(prefs::GRANTED_FREE_UNDOS, KelvoUtils::ConvertToInt(user.granted_free_undos));
    // An empty method leaves the stored one in place instead of wiping it.
    if (!user.payment_method.empty()) prefs.setString(prefs::PAYMENT_METHOD, user.payment_method);
    prefs.save();
    Game::userID = user.id;
    AdoptUsername(user);
    Game::setUserPoints(KelvoUtils::ConvertToInt(user.player_high_score));
    Game::setUserPortrait(user.profile_image);
}

void AdoptUsername(const FullUserPayload& user) {
    Game::setUsername(user.username);
    // A username equal to the phone number is the placeholder of an account that has not chosen a
    // name, so it must not displace the social name.
    const bool chosen = !user.username.empty() && user.username != user.phone_number;
    const std::string social = Game::fbUsername();
    if (chosen && !social.empty() && social != user.username) Game::setFbUsername("");
}

}  // namespace zorvex::startup
