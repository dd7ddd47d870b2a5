/*
 * Takes the player from no account, or a stored key, to the game screen through a chain of server
 * calls. Without a key the chain is signUp, askForCode and confirmCode, which joins the stored-key
 * path at loadUser; loadFeed then opens the game. Each step starts the next from its reply, and a
 * failed one goes through showError, which offers a retry. At most one choice dialog is tracked at
 * a time, in choiceDialog_ and dismissed_, and update watches it for being closed unanswered.
 * Replies are wrapped in guarded, since they may come after the screen is gone.
 */
#include "app/launcher/sign_in_control.h"

#include <algorithm>
#include <cmath>

#include "app/signin/code_inbox.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "net/iap/iap.h"
#include "net/iap/undo_offers.h"
#include "net/connection/connection.h"
#include "net/connection/connection_effects.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::launcher {

SignInControl* SignInControl::instance = nullptr;

namespace {
// A phone number for a new account: ten digits, not starting with 0 or 1.
std::string newPhoneNumber() {
    // The upper bound has to be exclusive: a 10 here would make the number eleven digits long.
    std::string phone = std::to_string(Random::shared().range(2, 10));
    for (int i = 0; i < 9; ++i) phone += static_cast<char>('0' + Random::shared().range(0, 10));
    return phone;
}
}  // namespace

void SignInControl::registerType() {
    scene::ComponentRegistry::addController<SignInControl>("SignInControl");
}

// Wraps a callback so that it does nothing once onDestroy has released alive_. The wrapper holds
// only a weak pointer; a shared one would keep the flag alive and the check would never trip.
template <class F>
auto SignInControl::guarded(F f) {
    std::weak_ptr<bool> alive = alive_;
    return [alive, f = std::move(f)](auto&&... args) {
        if (alive.expired()) return;
        f(std::forward<decltype(args)>(args)...);
    };
}

// Wraps a button's action so that the dialog counts as answered. The tracking is cleared before
// the action runs, because the action may open the next dialog, whose own tracking would otherwise
// be wiped.
std::function<void()> SignInControl::choice(std::function<void()> action) {
    return guarded([this, action = std::move(action)] {
        dismissed_ = nullptr;
        choiceDialog_ = DialogHandle();
        if (action) action();
    });
}

// Remembers an open dialog and what to do if it closes without its button being pressed.
void SignInControl::awaitChoice(DialogHandle handle, std::function<void()> dismissed) {
    choiceDialog_ = std::move(handle);
    dismissed_ = std::move(dismissed);
}

void SignInControl::awake() {
    instance = this;
    status_ = node().find("Status").getComponent<scene::Text>();
}

void SignInControl::start() {
    setStatus("Signing in...");
    // The key is saved once a sign-up is confirmed, so later starts skip straight to loadUser.
    if (Game::settings().userKey.empty()) signUp();
    else loadUser();
}

void SignInControl::onDestroy() {
    *alive_ = false;
    // Expires the weak pointers held by guarded callbacks still waiting for a reply.
    alive_.reset();
    // Another screen may have registered itself already; its entry must stay.
    if (instance == this) instance = nullptr;
}

void SignInControl::update() {
    // A choice dialog that went away without an answer (the back key) still needs one.
    if (dismissed_ && choiceDialog_.IsDone() && !PopupWindow::IsVisible()) {
        // Moved out and cleared first: the fallback may open a new dialog and set dismissed_
        // again.
        std::function<void()> fallback = std::move(dismissed_);
        dismissed_ = nullptr;
        choiceDialog_ = DialogHandle();
        fallback();
    }
}

void SignInControl::setStatus(const std::string& text) {
    if (status_) status_->setText(text);
}

// Each attempt draws a new number, including the retry after a failed ValidatePhone. The number
// stays in phone_ because fetching and confirming the code need the same one.
void SignInControl::signUp() {
    phone_ = newPhoneNumber();
    setStatus("Creating your account...");
    Log::log("sign-in: signing up by phone");
    Connection::NewSignup(phone_, guarded([this](ConnectionResponse r) {
        if (!r.hasData()) {
            showError(r, Connection::MSG_SIGNUP_PROBLEM, [this] { signUp(); });
            return;
        }
        Connection::ValidatePhone(phone_, guarded([this](ConnectionResponse v) {
            if (!v.hasData()) {
                showError(v, Connection::MSG_CONNECTION, [this] { signUp(); });
                return;
            }
            askForCode();
        }));
    }));
}

void SignInControl::askForCode() {
    setStatus("Waiting for the confirmation code...");
    startRoutine(CodeInbox::current().fetch(phone_, guarded([this](std::optional<std::string> code) {
        if (!code) {
            awaitChoice(PopupWindowControl::ShowSimpleDialog("Sorry", "No confirmation code has arrived yet.",
                                                             choice([this] { askForCode(); }), "Try again",
                                                             PopupWindowControl::NONE),
                        [this] { askForCode(); });
            return;
        }
        // The code arrives like a text message; the player confirms with it.
        SoundManager::PlayClip(Clip::Notification, 1.f);
        const std::string c = *code;
        // Put away unread, the message is still there: it shows again.
        awaitChoice(PopupWindowControl::ShowSimpleDialog("New message", "Zorvex: your code is\n<size=140%><b>" + c + "</b></size>",
                                                         choice([this, c] { confirmCode(c); }), "Use code",
                                                         PopupWindowControl::NONE),
                    [this] { askForCode(); });
    })));
}

void SignInControl::confirmCode(const std::string& code) {
    setStatus("Confirming your phone...");
    Connection::ConfirmCode(phone_, code, guarded([this](ConnectionResponse r) {
        const std::string* key = r.dataAs<std::string>();
        if (!key) {
            showError(r, "That code was not accepted.", [this] { askForCode(); });
            return;
        }
        // Any other reply is the user key, saved before loading so that the next start finds it. A
        // plain "OK" carries no key and leaves the settings as they are.
        if (*key != "OK") {
            AppSettings& settings = Game::settings();
            settings.userKey = *key;
            settings.Save();
        }
        loadUser();
    }));
}

void SignInControl::loadUser() {
    setStatus("Loading your account...");
    // An expired key is handled by the client: the player is told, the preferences are cleared
    // and start-up (this screen) loads again, signing up afresh.
    Connection::GetUserInfo(guarded([this](ConnectionResponse r) {
        const FullUserPayload* user = r.dataAs<FullUserPayload>();
        if (!user) {
            showError(r, Connection::MSG_CONNECTION, [this] { loadUser(); });
            return;
        }
        answered();
        // The payload is copied, changed in one part and set again, so the parts loaded by other
        // steps are kept.
        Payload payload = Game::payload();
        payload.user = *user;
        ConnectionEffects::current().SetPayload(payload);
        Game::userID = user->id;
        Game::setUsername(user->username);
        Game::setUserPortrait(user->profile_image);
        loadFeed();
    }));
}

void SignInControl::loadFeed() {
    setStatus("Loading today's board...");
    Connection::GamePayload(guarded([this](ConnectionResponse r) {
        const GamePayload* game = r.dataAs<GamePayload>();
        if (!game) {
            showError(r, Connection::MSG_CONNECTION, [this] { loadFeed(); });
            return;
        }
        answered();
        Payload payload = Game::payload();
        payload.game = *game;
        ConnectionEffects::current().SetPayload(payload);
        // The store's details of the undo packs, for the shop (start-up's step, until it exists).
        IAP::InitialRequestProductData(UndoProductIds(*game));
        // Set only when both the user and the feed are in the session, just before the screen
        // changes.
        signedIn_ = true;
        setStatus("");
        ConnectionEffects::current().LoadScene(GAME_SCENE);
    }));
}

void SignInControl::retryLater(std::function<void()> retry) {
    // The first failure gives 0, so the retry runs at once. The second gives 2^0 = 1 s, the fourth
    // 2^2 = 4 s, and the seventh 2^5 = 32, cut to 30 s.
    const double wait = failures_ <= 1 ? 0.0 : std::min(30.0, std::ldexp(1.0, failures_ - 2));
    if (wait <= 0) {
        retry();
        return;
    }
    setStatus("Trying again in " + std::to_string(static_cast<int>(wait)) + " s...");
    startRoutine([](double delay, std::function<void()> then) -> Routine {
        co_await seconds(delay);
        then();
    }(wait, std::move(retry)));
}

void SignInControl::showError(const ConnectionResponse& r, const std::string& fallback, std::function<void()> retry) {
    // Counted before the dialog opens, so the wait worked out when the player answers includes
    // this failure.
    ++failures_;
    retry = [this, retry = std::move(retry)] { retryLater(retry); };
    // A failure without a message was shown by the client already (or is silent).
    const std::string message = r.message.value_or(fallback);
    // Closed without the button, the retry still comes: nothing else moves the screen on.
    awaitChoice(PopupWindowControl::ShowSimpleDialog("Error", message, choice(retry), "Try again", PopupWindowControl::NONE),
                guarded(retry));
}

}  // namespace zorvex::launcher
