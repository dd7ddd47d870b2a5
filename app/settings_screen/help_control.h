#pragma once
// The help dialog: five pages ("Game Rules", "Questions & Support", "Replay Tutorial", "Terms &
// Conditions", "FAQ") and "Close". The web pages open through KelvoUtils::OpenWeb on the game's
// web site (AppSettings::WebPage: the game server in local mode).
#include <functional>
#include <string>

#include "platform/scene/behaviour.h"

namespace zorvex {

class HelpControl : public scene::Behaviour {
public:
    static constexpr const char* kGameRules = "game-rules.php";
    static constexpr const char* kSupport = "help.php";
    static constexpr const char* kTerms = "terms.php";
    static constexpr const char* kFaq = "faqs.php";
    static constexpr const char* kReplayMessage = "The gameplay tutorial will play during your next game.";

    // The controller on the persistent object "Help", made on first use (nullptr without a
    // scene manager).
    static HelpControl* instance();
    static void ShowGameHelp(std::function<void()> closeAction);

    void onDestroy() override;

    std::function<void()> closeCallback;

private:
    void after(std::function<void()> action);
    static void openPage(const char* page);
    static inline HelpControl* _instance = nullptr;
};

}  // namespace zorvex
