#pragma once
// The launcher's sign-in screen (assets/layouts/sign_in.json), standing in for start-up until
// it exists: a phone sign-up with the code that arrives as a message, or the stored key; then
// the user record and the game feed go into the session and the game screen opens.
//
// Parts below "SignInCanvas": "Status" (what is happening).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/dialogs/popup_window_control.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {

struct ConnectionResponse;

namespace launcher {

class SignInControl : public scene::Behaviour {
public:
    static constexpr const char* SCENE = "sign_in";
    static constexpr const char* GAME_SCENE = "offline_game";
    static SignInControl* instance;
    static void registerType();

    bool signedIn() const { return signedIn_; }

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void signUp();
    void askForCode();
    void confirmCode(const std::string& code);
    void loadUser();
    void loadFeed();
    void setStatus(const std::string& text);
    void showError(const ConnectionResponse& response, const std::string& fallback, std::function<void()> retry);
    // Runs a retry after a failure, later each time the failure repeats (at once, then 1 s,
    // 2 s, 4 s ... up to 30 s), so a server that keeps failing is not asked in a loop; an
    // answer that is read starts the count again.
    void retryLater(std::function<void()> retry);
    void answered() { failures_ = 0; }
    template <class F>
    auto guarded(F f);
    std::function<void()> choice(std::function<void()> action);
    void awaitChoice(DialogHandle handle, std::function<void()> dismissed);

    scene::Text* status_ = nullptr;
    std::string phone_;
    bool signedIn_ = false;
    int failures_ = 0;  // failures in a row
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    DialogHandle choiceDialog_;
    std::function<void()> dismissed_;
};

}  // namespace launcher
}  // namespace zorvex
