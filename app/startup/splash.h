#pragma once
// The start screen (scene "splash", assets/layouts/splash.json): the first scene of every run
// and the one loaded again after a logout or an expired sign-in. It shows the title, the version
// and the loading indicator, decides from the stored key whether the player is signed in, loads
// the player's record and the game feed, makes sure the account has a verified phone and a
// chosen user name, and then loads "main_menu" and unloads itself. Without a key it offers the
// sign-in routes: phone (the main one), user name and password, the social network. After any
// successful sign-in the start routine runs again.
//
// Parts below "SplashCanvas": "Title", "Version", "Loading", "Onboard" (the carousel's place),
// "PlayGroup" (with "GetStarted"), "LoginGroup" (with "Phone", "SignIn", "SignUp", "Social",
// "Help", "Terms"), "LoginUsername", "HelpLabel".
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/dialogs/popup_window_control.h"
#include "platform/event.h"
#include "platform/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {
struct Payload;
class Onboard;
}

namespace zorvex::startup {

class Splash : public scene::Behaviour {
public:
    static constexpr const char* SCENE = "splash";
    static constexpr const char* MENU_SCENE = "main_menu";
    static constexpr int FETCH_ATTEMPTS = 4;

    static Splash* instance;
    static void registerType();

    // True while the splash scene exists.
    static bool IsVisible() { return instance != nullptr; }
    static void errorDialog(const std::string& msg, Action callback = nullptr);
    static void errorDialogWithHelp(const std::string& msg);
    // A hook the carousel and the modal manager call; nothing to do here.
    static void ShowSkipButton() {}

    // Puts the carousel on the start screen (made on first use), fading in from `alpha`.
    Routine showOnboard(float alpha);

    // Bound to the buttons of the start screen.
    void GetStarted();
    void LoginOrSignup();
    void SkipOnboarding();
    void OpenHelp();
    void GetTerms();
    void gotosignup();
    void LoginWithUsername();
    void signIn();
    void fbLogIn();

    void showSplash(bool playSound);
    void ShowPlayButton(float alpha);

    // The state the tests read.
    int failedFetches() const { return count_; }
    bool payloadLoaded() const { return payloadLoaded_; }
    bool locked() const { return locked_; }
    scene::Node* onboard() const { return onboard_; }

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    Routine startSequence();
    void restart();
    Routine fetchPayload();
    void processFetchResponse(std::optional<Payload> data, const std::string& message);
    void gameOffline(const std::string& title, const std::string& message);
    void checkUsername(Action action);
    void usernameForm(Action action);
    void phoneLogin(Action action);
    void signup();
    void socialSignInAtStart();
    bool validateUserAndPassword(const std::string& username, const std::string& password);
    void login(const std::string& username, const std::string& password, Action action,
               std::function<void(const std::string&)> errorAction);
    void loadMenu();
    Routine loadMenuRoutine();
    void welcomed();
    void hidePopup();
    void showLoading(bool on);
    void setTitleEnabled(bool on);
    void bindButton(const char* path, std::function<void()> action);
    template <class F>
    auto guarded(F f);

    scene::Node* title_ = nullptr;
    scene::CanvasGroup* titleGroup_ = nullptr;
    scene::Node* loadingNode_ = nullptr;
    scene::CanvasGroup* loadingGroup_ = nullptr;
    scene::Node* onboard_ = nullptr;
    scene::Node* skipButton_ = nullptr;  // the carousel's
    scene::CanvasGroup* onboardGroup_ = nullptr;
    Onboard* carousel_ = nullptr;
    scene::Node* playNode_ = nullptr;  // null once the get-started group is forgotten
    scene::CanvasGroup* playGroup_ = nullptr;
    scene::Node* loginGroup_ = nullptr;
    scene::Node* loginUsername_ = nullptr;
    scene::Node* helpLabel_ = nullptr;
    scene::Text* versionLabel_ = nullptr;
    scene::Canvas* canvas_ = nullptr;

    bool initialized_ = false;
    int count_ = 0;
    bool payloadLoaded_ = false;
    bool logged_ = false;
    bool skip_ = false;
    bool locked_ = false;
    bool savingName_ = false;
    bool unloading_ = false;
    float initAlpha_ = 0;
    std::shared_ptr<scene::AsyncOperation> async_;
    DialogHandle form_;  // the choose-user-name, sign-in or sign-up dialog on screen
    RoutineId pendingHide_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    EventTokens events_;
    EventToken links_;
};

}  // namespace zorvex::startup
