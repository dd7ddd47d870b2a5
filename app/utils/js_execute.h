#pragma once
// The bridge from the prize payment-method page back to the game: the page's message closes the
// in-app browser and, when it names a payment method the claim page offers, that method is kept
// (user record, payload, preference "payment_method") and shown on the label of this node as
// "Pay me via ...". Anything else the page sends is refused: nothing is stored or shown, and the
// label never interprets markup.
#include <optional>
#include <string>
#include <string_view>

#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {

class JSExecute : public scene::Behaviour {
public:
    static void registerType();

    // The methods the claim page sends back, as the user record carries them.
    static constexpr std::string_view kMethods[] = {"PayPal", "Bank", "Check"};
    // The method `text` names ("%20" read as a space), or nullopt when it is none the page offers.
    static std::optional<std::string> AcceptedMethod(std::string_view text);
    // "Pay me via " and the method as a player reads it ("Bank" is "ACH Bank Transfer").
    static std::string Explanation(const std::string& method);

    scene::Text* winnings_explanation = nullptr;

    void OnMessage(const std::string& message);
    void UpdatePay();

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;

private:
    EventToken bridge_;
};

}  // namespace zorvex
