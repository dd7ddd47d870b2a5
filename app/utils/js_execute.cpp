/*
 * Takes messages from the in-app browser while the node is enabled, filters them through a fixed
 * list of payment methods and keeps the accepted one. The preference is written last and then read
 * back by UpdatePay, which sets the label, so a fresh choice and one restored at start take the
 * same path.
 */
#include "app/utils/js_execute.h"

#include <algorithm>

#include "app/settings/preference_keys.h"
#include "app/startup/set_payload.h"
#include "game/session/game.h"
#include "platform/in_app_browser.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene/layout_file.h"

namespace zorvex {

void JSExecute::registerType() { scene::ComponentRegistry::addController<JSExecute>("JSExecute"); }

std::optional<std::string> JSExecute::AcceptedMethod(std::string_view text) {
    std::string method(text);
    // Each pass shortens the text by two characters, so the loop ends.
    for (std::size_t at; (at = method.find("%20")) != std::string::npos;) method.replace(at, 3, " ");
    // The match is exact, including case: "Bank" passes, while "bank" and "Bank%20" (read as "Bank
    // ") are refused.
    if (std::find(std::begin(kMethods), std::end(kMethods), method) == std::end(kMethods)) return std::nullopt;
    return method;
}

std::string JSExecute::Explanation(const std::string& method) {
    return "Pay me via " + std::string(method == "Bank" ? "ACH Bank Transfer" : method);
}

void JSExecute::awake() {
    winnings_explanation = node().getComponent<scene::Text>();
    if (!winnings_explanation) throw scene::SceneError("JSExecute: the node has no label");
    // The method comes from a web page: shown as it is, never as markup.
    winnings_explanation->setRichText(false);
}

void JSExecute::start() {
    if (Preferences::current().hasKey(prefs::PAYMENT_METHOD)) UpdatePay();
}

void JSExecute::onEnable() {
    bridge_ = InAppBrowser::current().messageEvent.subscribe([this](const std::string& m) { OnMessage(m); });
}

void JSExecute::onDisable() { bridge_ = EventToken(); }

void JSExecute::OnMessage(const std::string& message) {
    // Closing comes before the message is examined, so an empty, "home" or refused message also
    // brings the player back to the game.
    InAppBrowser::current().close();
    if (message.empty() || message == "home") return;
    const std::optional<std::string> method = AcceptedMethod(message);
    if (!method) {
        // What the page sent is not shown here either: only how long it was.
        Log::warning("payment page: refused a message of " + std::to_string(message.size()) + " bytes that names no payment method");
        return;
    }
    if (Game::payload().user) {
        // The change is made on a copy, which then goes through SetPayload as a whole.
        Payload payload = Game::payload();
        payload.user->payment_method = *method;
        startup::SetPayload(payload);
    }
    Preferences& prefs = Preferences::current();
    prefs.setString(prefs::PAYMENT_METHOD, *method);
    prefs.save();
    UpdatePay();
}

void JSExecute::UpdatePay() {
    std::string stored = Preferences::current().getString(prefs::PAYMENT_METHOD, "");
    // The preference wins; the user record is asked only when the preference is empty.
    if (stored.empty() && Game::payload().user) stored = Game::payload().user->payment_method;
    // Stored text passes the same filter as a page message, so an unknown value leaves the label
    // unchanged.
    const std::optional<std::string> method = AcceptedMethod(stored);
    if (!method || method->size() <= 2) return;
    winnings_explanation->setText(Explanation(*method));
}

}  // namespace zorvex
