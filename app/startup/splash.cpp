/*
 * Drives the start screen from launch to the menu scene. startSequence looks at the stored user
 * key and the social token and leads to the carousel with its sign-in forms, to a social sign-in,
 * or to fetchPayload. A fetched record goes through SetPayload, the phone step and the username
 * step, and ends in loadMenu. A successful sign-in does not open the menu itself: it ends in
 * restart(), and the sequence runs again with the new state. Server and dialog callbacks that use
 * the screen are wrapped in guarded(), since an answer can come after the screen is gone.
 */
#include "app/startup/splash.h"

#include <algorithm>
#include <cmath>

#include "app/dialogs/popup_window.h"
#include "app/settings/app_settings.h"
#include "app/sound/sound_manager.h"
#include "app/startup/deep_link_invite.h"
#include "app/onboard/modal_manager.h"
#include "app/onboard/onboard.h"
#include "app/onboard/phone_login_modal.h"
#include "app/startup/set_payload.h"
#include "app/startup/signup_phone.h"
#include "app/utils/kelvo_utils.h"
#include "game/session/game.h"
#include "net/ads/ad_manager.h"
#include "net/ads/facebook_manager.h"
#include "net/connection/connection.h"
#include "net/connection/exchanges.h"
#include "net/iap/iap.h"
#include "net/iap/undo_offers.h"
#include "platform/deep_links.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/text/text.h"

namespace zorvex::startup {

// Set in awake and cleared in onDestroy, so it is null while no start screen exists.
Splash* Splash::instance = nullptr;

namespace {

using W = PopupWindowControl;

constexpr const char* MSG_SHORT_NAME = "Please enter a valid\nusername with a minimum\nof 3 characters.";
constexpr const char* MSG_SHORT_PASSWORD = "Please enter a valid\npassword with at least\n8 characters.";
constexpr const char* MSG_BAD_EMAIL = "Please enter a valid\ne-mail Address";
constexpr const char* MSG_PASSWORDS_DIFFER = "Your password and\nconfirmation password\ndo not match.";
constexpr const char* MSG_SOCIAL_FAILED = "Unable to login.\nPlease try again later.";
constexpr int kModalSorting = 60;  // the start screen is at 50, stacked dialogs from 100
constexpr const char* TITLE_ADD_PHONE = "Make your account more secure\n\nAdd a phone number to your account";

// Text of input field `i` of the dialog a request built ("" when it is gone).
std::string fieldText(const DialogHandle& handle, int i) {
    PopupWindow* w = handle.window();
    // When the handle has no window, the current one is read instead.
    if (!w) w = PopupWindow::instance;
    if (!w || !w->popupContent) return {};
    scene::InputField* f = w->popupContent->GetInputField(i);
    return f ? f->text() : std::string();
}

std::string trim(const std::string& s) { return std::string(trimmed(s)); }

// A mail address as a sign-up form takes it: one "@" between a local part and a dotted domain,
// no spaces.
bool isMailAddress(const std::string& s) {
    const auto at = s.find('@');
    if (at == std::string::npos || at == 0 || s.find('@', at + 1) != std::string::npos) return false;
    if (s.find_first_of(" \t\r\n,;<>()[]\\\"") != std::string::npos) return false;
    const std::string domain = s.substr(at + 1);
    const auto dot = domain.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < domain.size() && domain.find("..") == std::string::npos;
}

// Takes null, so nodes a layout does not have can be passed without a check.
void setVisible(scene::Node* n, bool on) {
    if (n) n->setActive(on);
}

// Raises a group's opacity by the frame time while its node is active and it is not opaque.
void fadeIn(scene::Node* node, scene::CanvasGroup* group) {
    // Adding the frame time takes a group from 0 to opaque in one second. A hidden node keeps its
    // opacity and starts to fade once it is shown.
    if (!node || !group || !node->activeInHierarchy() || group->alpha >= 1.f) return;
    group->alpha = std::min(1.f, group->alpha + static_cast<float>(scene::Behaviour::deltaTime()));
}

}  // namespace

void Splash::registerType() { scene::ComponentRegistry::addController<Splash>("Splash"); }

// Wraps a callback so that it does nothing once the screen is destroyed. It holds only a weak
// reference to alive_, which onDestroy releases. The check does not keep the screen alive during
// the call, so callbacks must run on the thread that destroys it.
template <class F>
auto Splash::guarded(F f) {
    std::weak_ptr<bool> alive = alive_;
    return [alive, f = std::move(f)](auto&&... args) {
        if (alive.expired()) return;
        f(std::forward<decltype(args)>(args)...);
    };
}

// ---------------------------------------------------------------- creation

void Splash::awake() {
    instance = this;
    scene::Node& root = node();
    canvas_ = root.getComponent<scene::Canvas>();
    // Nodes are looked up as optional and may stay null; the code that uses them later checks for
    // that.
    title_ = root.findOptional("Title");
    titleGroup_ = title_ ? title_->getComponent<scene::CanvasGroup>() : nullptr;
    loadingNode_ = root.findOptional("Loading");
    loadingGroup_ = loadingNode_ ? loadingNode_->getComponent<scene::CanvasGroup>() : nullptr;
    onboard_ = root.findOptional("Onboard");
    // The modal manager of the start screen (the phone sign-in opens in it), above the start
    // screen and below the dialogs stacked on top (an error while the keypad is up).
    if (!root.findOptional("ModalManager")) {
        if (scene::Node* modals = scene::Resources::instantiate("Prefabs/ModalManager", &root))
            if (auto* c = modals->getComponent<scene::Canvas>()) c->sortingOrder = kModalSorting;
    }
    playNode_ = root.findOptional("PlayGroup");
    playGroup_ = playNode_ ? playNode_->getComponent<scene::CanvasGroup>() : nullptr;
    loginGroup_ = root.findOptional("LoginGroup");
    loginUsername_ = root.findOptional("LoginUsername");
    helpLabel_ = root.findOptional("HelpLabel");
    if (scene::Node* v = root.findOptional("Version")) versionLabel_ = v->getComponent<scene::Text>();

    // 1. Everything starts hidden or transparent; the title shows only for a returning player.
    if (loadingGroup_) loadingGroup_->alpha = 0;
    if (titleGroup_) titleGroup_->alpha = 0;
    setTitleEnabled(Preferences::current().hasKey("welcomed"));
    for (scene::Node* n : {onboard_, playNode_, loginGroup_, helpLabel_, loginUsername_}) setVisible(n, false);

    // 2. The version label.
    const AppSettings& settings = Game::settings();
    if (versionLabel_) {
        // Only the last two digits of the build are shown: build 1234 appears as (34), build 1205
        // as (5).
        versionLabel_->setText("v" + settings.version + "<size=40%> </size><size=80%>(" + std::to_string(settings.build % 100) +
                               ")</size>");
    }

    // 3. Launches so far.
    Preferences& prefs = Preferences::current();
    prefs.setInt("LAUNCH_KEY", prefs.getInt("LAUNCH_KEY", 0) + 1);
    prefs.save();

    // 4. Links that open the app carry an invitation code.
    links_ = DeepLinks::current().listen([](const std::string& url) {
        const std::string code = InviteCodeFromLink(url);
        // The log tells whether the link had a code, not the code itself.
        Log::log("start-up: a link opened the game" + std::string(code.empty() ? "" : " with an invitation"));
        if (!code.empty()) Connection::ReferrerCode(code);
    });

    bindButton("PlayGroup/GetStarted", [this] { GetStarted(); });
    bindButton("LoginGroup/Phone", [this] { LoginOrSignup(); });
    bindButton("LoginGroup/SignIn", [this] {
        SoundManager::PlayClick();
        signIn();
    });
    bindButton("LoginGroup/SignUp", [this] { gotosignup(); });
    bindButton("LoginGroup/Social", [this] {
        SoundManager::PlayClick();
        fbLogIn();
    });
    bindButton("LoginGroup/Help", [this] { OpenHelp(); });
    bindButton("LoginGroup/Terms", [this] { GetTerms(); });
    bindButton("LoginUsername", [this] { LoginWithUsername(); });
}

// Connects a button by its path below this node. A missing node or button is passed over, and
// events_ holds the subscription.
void Splash::bindButton(const char* path, std::function<void()> action) {
    scene::Node* n = node().findOptional(path);
    scene::Button* b = n ? n->getComponent<scene::Button>() : nullptr;
    if (b) events_ += b->onClick.subscribe(std::move(action));
}

void Splash::start() { startRoutine(startSequence()); }

void Splash::onDestroy() {
    *alive_ = false;
    // Releasing the flag is what expires the weak references in guarded(), so callbacks still
    // waiting become no-ops from here on.
    alive_.reset();
    links_ = EventToken();
    // Another start screen may have put itself here in its awake, and its pointer must survive
    // this one's end.
    if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------- the start routine

void Splash::restart() {
    // Once the scene is on its way out a late answer must not begin the sequence again.
    if (unloading_) return;
    startRoutine(startSequence());
}

// Runs at start and again at each restart(). The first pass also warms up the dialog window and
// stays on to start the store; later passes end as soon as the path is chosen.
Routine Splash::startSequence() {
    // A restart frees the sign-in forms from a request that was still marked as running.
    locked_ = false;
    showLoading(true);
    if (initialized_) {
        // The window exists already on a restart, so only the short pause is needed.
        if (canvas_) canvas_->sortingOrder = 50;
        co_await seconds(0.5);
    } else {
        // The empty request makes the dialog service and its window; it ends once the window exists.
        DialogHandle first = W::ShowSimpleDialog(std::nullopt, std::nullopt, nullptr, std::nullopt, 0);
        co_await first;
        PopupWindow::Close();
        co_await seconds(1.0);
        if (canvas_) canvas_->sortingOrder = 50;
        co_await seconds(0.5);
    }

    // 4. Signed in or not.
    const std::string& key = Game::settings().userKey;
    // With a stored key the player's record is fetched. Without one, a social token from an
    // earlier step is tried, and with neither the start screen is shown.
    if (key.empty()) {
        if (!Game::fbAccessToken || Game::fbAccessToken->empty()) {
            ShowPlayButton(0);
            co_await showOnboard(0);
        } else {
            socialSignInAtStart();
        }
    } else {
        startRoutine(fetchPayload());
    }
    // Set at the end of the first pass, so a later restart does not run a second copy of the loop
    // below.
    if (initialized_) co_return;
    initialized_ = true;

    // 6. Once signed in with the feed's products, the store loads the undo packs' data.
    for (;;) {
        co_await endOfFrame();
        const Payload& p = Game::payload();
        // Checked again at every frame's end, because the key and the feed arrive through other
        // routines, perhaps only after a long stay on the sign-in forms.
        if (Game::settings().userKey.empty() || !p.game || !p.game->config || !p.game->config->products) continue;
        IAP::InitialRequestProductData(UndoProductIds(*p.game->config->products));
        co_return;
    }
}

// The carousel on the start screen, fading in from `alpha`.
Routine Splash::showOnboard(float alpha) {
    if (!onboard_) co_return;
    // The carousel and its opacity group are made on the first call and reused, so returning to
    // the start screen does not stack a second one.
    if (!carousel_) {
        carousel_ = Onboard::Create(*onboard_);
        if (carousel_) skipButton_ = carousel_->node().findOptional("Skip");
    }
    if (!onboardGroup_) onboardGroup_ = &onboard_->addComponent<scene::CanvasGroup>();
    // 0 lets update() fade the carousel in; 1 shows it at once, as when the player comes back from
    // a form.
    onboardGroup_->alpha = alpha;
    onboard_->setActive(true);
    showLoading(false);
    co_await nextFrame();
}

// ---------------------------------------------------------------- the player's record and the feed

Routine Splash::fetchPayload() {
    // The answer lives in shared memory owned by both this routine and the callback. If the
    // routine is stopped first, a late answer still has a valid place to go.
    auto user = std::make_shared<std::optional<ConnectionResponse>>();
    Connection::GetUserInfo([user](ConnectionResponse r) { *user = std::move(r); });
    const auto* userAnswer = user.get();
    co_await until([userAnswer] { return userAnswer->has_value(); });
    // Points into the stored response, which this routine's own reference keeps alive across the
    // waits below.
    const FullUserPayload* record = (*user)->dataAs<FullUserPayload>();
    if (!record) {
        processFetchResponse(std::nullopt, (*user)->message.value_or(Connection::MSG_CONNECTION));
        co_return;
    }
    Payload payload = Game::payload();
    payload.user = *record;
    // The session's payload was copied above, so a feed fetched by an earlier pass is kept and
    // only the record is asked for again.
    if (!payload.game) {
        auto feed = std::make_shared<std::optional<ConnectionResponse>>();
        Connection::GamePayload([feed](ConnectionResponse r) { *feed = std::move(r); });
        const auto* feedAnswer = feed.get();
        co_await until([feedAnswer] { return feedAnswer->has_value(); });
        // A failed feed request is not fatal: the payload goes on without a feed, and SetPayload
        // then leaves the stored one untouched.
        if (const GamePayload* game = (*feed)->dataAs<GamePayload>()) payload.game = *game;
    }
    processFetchResponse(std::move(payload), {});
}

// Takes either a payload or nothing with a message. Failures are retried at once until
// FETCH_ATTEMPTS is reached, and only then is the player told. Success installs the payload and
// moves on to the account steps.
void Splash::processFetchResponse(std::optional<Payload> data, const std::string& message) {
    if (!data) {
        ++count_;
        Log::warning("start-up: the player's record could not be fetched (attempt " + std::to_string(count_) + ")");
        if (count_ < FETCH_ATTEMPTS) {
            startRoutine(fetchPayload());
        } else {
            gameOffline("Sorry", message);
        }
        return;
    }
    // From now on GetStarted goes straight to the menu instead of the sign-in.
    payloadLoaded_ = true;
    SetPayload(*data);
    setTitleEnabled(true);
    const bool verified = data->user && data->user->phone_verified == "1";
    if (verified) SignupPhone::forget();  // the step is behind this account
    // skip_ remembers that the phone step was closed on this screen, so a restart does not ask
    // again.
    if (skip_ || verified) {
        checkUsername([this] { loadMenu(); });
    } else {
        // This action runs when the step is closed or cannot open. A confirmed code takes another
        // way: it restarts, and the record fetched then decides.
        phoneLogin([this] { checkUsername([this] { loadMenu(); }); });
    }
}

// Nothing quits on its own: the player tries again when the network is back.
void Splash::gameOffline(const std::string& title, const std::string& message) {
    showLoading(false);
    W::ShowSimpleDialog(title, message, guarded([this] {
                            SoundManager::PlayClick();
                            // The count must go back to 0, or the first failure after "Try again"
                            // would bring this dialog straight back.
                            count_ = 0;
                            restart();
                        }),
                        "Try again", W::NONE);
}

// ---------------------------------------------------------------- account steps

void Splash::checkUsername(Action action) {
    // Asks the server for the record again instead of reading the installed payload, so the name
    // compared below is the one the server holds now.
    Connection::GetUserInfo(guarded([this, action](ConnectionResponse r) {
        const FullUserPayload* record = r.dataAs<FullUserPayload>();
        if (!record) {
            errorDialogWithHelp(Connection::MSG_CONNECTION);
            return;
        }
        // Closes the modal only when it is the phone sign-in; any other modal stays.
        if (ModalManager::instance && ModalManager::instance->CurrentModal() == std::optional<std::string>("PhoneLogin"))
            ModalManager::instance->Close();
        setTitleEnabled(false);
        showLoading(false);
        // A name equal to the phone number means none has been chosen, so the form comes before
        // the action.
        if (record->username == record->phone_number) {
            usernameForm(action);
        } else if (action) {
            action();
        }
    }));
}

// Asks for a name and repeats until the server accepts one; only then does the action run. The
// extra button shown with it leads to LoginWithUsername, for players who already have an account.
void Splash::usernameForm(Action action) {
    setVisible(loginUsername_, true);
    auto save = guarded([this, action] {
        // A second press while the first request is running would send the name twice.
        if (savingName_) return;
        SoundManager::PlayClick();
        // form_ is read at the press, not when this callback is made, because it is assigned only
        // after the dialog call returns.
        const std::string name = fieldText(form_, 0);
        if (name.size() < 3) {
            errorDialog(MSG_SHORT_NAME);
            return;
        }
        savingName_ = true;
        // The way to the other account is blocked while the name is being saved, and opened again
        // by the answer, good or bad.
        if (scene::Button* b = loginUsername_ ? loginUsername_->getComponent<scene::Button>() : nullptr) b->interactable = false;
        showLoading(true);
        Connection::UpdateUsername(name, guarded([this, name, action](ConnectionResponse r) {
            savingName_ = false;
            if (scene::Button* b = loginUsername_ ? loginUsername_->getComponent<scene::Button>() : nullptr) b->interactable = true;
            showLoading(false);
            if (!r.hasData()) {
                errorDialog(r.message.value_or(Connection::MSG_USERNAME_PROBLEM));
                return;
            }
            // The session's record is changed too, so it agrees with the server, and AdoptUsername
            // drops a social name that differs from the new one.
            if (Game::payload().user) {
                Game::payload().user->username = name;
                startup::AdoptUsername(*Game::payload().user);
            } else {
                Game::setUsername(name);
            }
            PopupWindow::Close();
            setVisible(loginUsername_, false);
            if (action) action();
        }));
    });
    // Closed without a name, the form comes back: every account chooses one before the menu.
    form_ = W::ShowChooseUsername(save, guarded([this, action] { usernameForm(action); }), W::NONE);
}

// Lets a player who came in by phone sign in to an existing account with name and password, and
// merges the two. Closing the form leads back to the name form, with the menu as its next step.
void Splash::LoginWithUsername() {
    SoundManager::PlayClick();
    PopupWindow::Close();
    setVisible(loginUsername_, false);
    auto doLogin = guarded([this] {
        SoundManager::PlayClick();
        const std::string username = trim(fieldText(form_, 0));
        const std::string password = trim(fieldText(form_, 1));
        if (!validateUserAndPassword(username, password)) return;
        // Taken before the login so that the merge names the phone account's key; the second key
        // is read after the login has succeeded.
        const std::string phoneKey = Game::settings().userKey;
        login(username, password, guarded([this, phoneKey] {
                  Connection::MergeAccounts(phoneKey, Game::settings().userKey, guarded([this](ConnectionResponse r) {
                                                if (r.hasData()) restart();
                                            }));
              }),
              [](const std::string& message) { errorDialogWithHelp(message); });
    });
    form_ = W::ShowSignIn(doLogin, guarded([this] { usernameForm([this] { loadMenu(); }); }), W::NONE);
}

namespace {
PhoneLoginModal* phoneModal(scene::Node& node) { return node.getComponent<PhoneLoginModal>(); }
}  // namespace

// Opens the phone modal for two uses. With a user record in the session it adds a number to that
// account; without one it signs in or signs up by number. The action runs when the modal is closed
// or cannot be opened, while a confirmed code ends in restart() instead.
void Splash::phoneLogin(Action action) {
    showLoading(false);
    ModalManager* modals = ModalManager::instance;
    if (!modals) {
        Log::error("start-up: no modal manager for the phone sign-in; going on as if it was closed");
        // Marked as skipped so that the next pass of the sequence does not run into the same
        // missing modal.
        skip_ = true;
        if (action) action();
        return;
    }
    modals->CloseAll();
    std::shared_ptr<ModalInfo> info = modals->Open("PhoneLogin");
    if (!info) {
        skip_ = true;
        if (action) action();
        return;
    }
    info->Init([](scene::Node& node) {
            PhoneLoginModal* modal = phoneModal(node);
            // Without a record the modal is a plain sign-in and keeps its own title and back
            // button.
            if (!modal || !Game::payload().user) return;
            if (modal->title) modal->title->setText(TITLE_ADD_PHONE);
            modal->HideBackButtonAndOldSignin();
            // A number the account was made with a moment ago need not be typed again.
            modal->PrefillNumber(SignupPhone::prefillFor(*Game::payload().user));
        })
        .SetButtonCallback(guarded([this](scene::Node& node) {
            PhoneLoginModal* modal = phoneModal(node);
            if (!modal) return;
            Connection::StopAll();
            const std::string phone = modal->phoneNumber;
            // A signed-in account only has its number validated; the login and sign-up requests
            // below would concern a different account.
            if (Game::payload().user) {
                Connection::ValidatePhone(phone, nullptr);
                return;
            }
            Connection::NewLogin(phone, guarded([this, phone](ConnectionResponse r) {
                // Only a refusal with a text goes further; success or a silent failure ends here.
                if (r.hasData() || !r.message || r.message->empty()) return;
                std::string lower = *r.message;
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
                // Compared in lower case, so the server's capitals do not matter. An invalid
                // number must not lead to a sign-up.
                if (lower.find("not a valid phone") != std::string::npos) return;
                // Not registered yet: the number makes a new account.
                Connection::NewSignup(phone, guarded([this, phone](ConnectionResponse s) {
                    if (!s.hasData()) {
                        errorDialogWithHelp(s.message.value_or(Connection::MSG_SIGNUP_PROBLEM));
                        return;
                    }
                    // Kept before the restart, since the next pass shows the add-a-phone step,
                    // which asks prefillFor for this number.
                    SignupPhone::remember(phone);
                    setVisible(onboard_, false);
                    setVisible(loginGroup_, false);
                    restart();
                }));
            }));
        }))
        .SetButton2Callback(guarded([this](scene::Node& node) {
            PhoneLoginModal* modal = phoneModal(node);
            if (!modal) return;
            // The modal is locked and its button disabled while the code is checked; the answer
            // undoes both.
            modal->locked = true;
            modal->DisableSubmitButton();
            Connection::StopAll();
            // guarded() covers only the start screen. The modal can close on its own before the
            // answer, so it is reached through a handle and looked up again.
            scene::Node::Handle alive = node.handle();
            Connection::ConfirmCode(modal->phoneNumber, modal->code, guarded([this, alive](ConnectionResponse r) {
                PhoneLoginModal* m = alive ? phoneModal(*alive.get()) : nullptr;
                if (m) {
                    m->locked = false;
                    m->EnableSubmitButton();
                }
                const std::string* answer = r.dataAs<std::string>();
                if (!answer) {
                    if (m && m->errorMessage) m->errorMessage->node().setActive(true);
                    return;
                }
                SignupPhone::forget();
                // An answer of more than two characters is taken as the account's key and saved; a
                // shorter one confirms the code and leaves the current key alone.
                if (answer->size() > 2) {
                    AppSettings& settings = Game::settings();
                    settings.userKey = *answer;
                    settings.Save();
                }
                setVisible(loginGroup_, false);
                setVisible(onboard_, false);
                if (ModalManager::instance) ModalManager::instance->Close();
                // Runs the sequence with the key just saved, so the record is fetched afresh.
                restart();
            }));
        }))
        .SetButton3Callback(guarded([this](scene::Node&) {
            // Hidden, not closed: the modal remains current, and closing the sign-in form can
            // bring it back.
            if (ModalManager::instance) ModalManager::instance->Hide();
            signIn();
        }))
        .SetButton4Callback(guarded([this](scene::Node&) { fbLogIn(); }))
        .SetCloseCallback(guarded([this, action](scene::Node&) {
            SignupPhone::forget();  // skipped: the next launch asks afresh
            skip_ = true;
            if (action) action();
        }));
}

// Opens the name and password form over an emptied start screen. Success restarts the sequence;
// closing returns to wherever the player came from.
void Splash::signIn() {
    setTitleEnabled(false);
    setVisible(onboard_, false);
    setVisible(loginGroup_, false);
    auto doLogin = guarded([this] {
        SoundManager::PlayClick();
        const std::string username = trim(fieldText(form_, 0));
        const std::string password = trim(fieldText(form_, 1));
        if (!validateUserAndPassword(username, password)) return;
        login(username, password, guarded([this] {
                  // The mark of a social sign-in is removed, since this account was entered by
                  // password.
                  Preferences::current().deleteKey("FBLogin");
                  Preferences::current().save();
                  restart();
              }),
              [](const std::string& message) { errorDialogWithHelp(message); });
    });
    form_ = W::ShowSignIn(doLogin, guarded([this] {
                              setVisible(helpLabel_, false);
                              // A current modal here is the phone sign-in hidden on the way in;
                              // without one, the start screen's buttons return.
                              if (ModalManager::instance && ModalManager::instance->CurrentModal()) ModalManager::instance->Show();
                              else showSplash(false);
                          }),
                          W::NONE);
}

void Splash::gotosignup() {
    setTitleEnabled(false);
    setVisible(onboard_, false);
    setVisible(loginGroup_, false);
    SoundManager::PlayClick();
    // The three callbacks are sign up, switch to the sign-in form, and close, which returns to the
    // start screen.
    form_ = W::ShowSignUp(guarded([this] { signup(); }), guarded([this] {
                              SoundManager::PlayClick();
                              signIn();
                          }),
                          guarded([this] { showSplash(true); }), W::NONE);
    setVisible(helpLabel_, false);
}

void Splash::signup() {
    if (locked_) return;
    SoundManager::PlayClick();
    // The fields are read in the form's order: name, e-mail, password, confirmation. Checks stop
    // at the first failure, so one error shows at a time.
    const std::string username = fieldText(form_, 0);
    const std::string email = fieldText(form_, 1);
    const std::string password = fieldText(form_, 2);
    const std::string confirmation = fieldText(form_, 3);
    if (username.size() < 3) return errorDialog(MSG_SHORT_NAME);
    if (!isMailAddress(email)) return errorDialog(MSG_BAD_EMAIL);
    if (password.size() < 7) return errorDialog(MSG_SHORT_PASSWORD);
    if (password != confirmation) return errorDialog(MSG_PASSWORDS_DIFFER);
    showLoading(true);
    // The form is hidden only if the answer takes longer than a second, so a quick refusal does
    // not make it flicker. The screen is passed as a parameter because the lambda object is gone
    // after this statement, while the coroutine keeps its parameters.
    pendingHide_ = startRoutine([](Splash* self) -> Routine {
        co_await seconds(1.0);
        self->hidePopup();
    }(this));
    locked_ = true;
    Connection::Signup(username, password, email, guarded([this](ConnectionResponse r) {
        locked_ = false;
        // Stopped first, or the timer could hide the window after the answer has been dealt with.
        routines().stop(pendingHide_);
        if (r.hasData()) {
            PopupWindow::Close();
            // The new account is offered the phone step next; closing it restarts the sequence.
            phoneLogin([this] { restart(); });
            return;
        }
        // The form may have been hidden by the timer, so it is shown again before the error goes
        // on top.
        PopupWindow::Show(true);
        errorDialogWithHelp(r.message.value_or(Connection::MSG_SIGNUP_PROBLEM));
        showLoading(false);
    }));
}

void Splash::fbLogIn() {
    // The modal is only hidden, so a failed login can show it again.
    if (ModalManager::instance) ModalManager::instance->Hide();
    setTitleEnabled(false);
    setVisible(onboard_, false);
    setVisible(loginGroup_, false);
    FacebookManager::instance().Login(guarded([this] {
                                          Preferences::current().setInt("FBLogin", 1);
                                          Preferences::current().save();
                                          // The sequence decides from the user key and the token
                                          // what comes next; this callback starts no server login
                                          // of its own.
                                          restart();
                                      }),
                                      guarded([this] {
                                          errorDialog(MSG_SOCIAL_FAILED);
                                          if (ModalManager::instance && ModalManager::instance->CurrentModal())
                                              ModalManager::instance->Show();
                                          else showSplash(false);
                                      }));
}

// The network's access token goes to the server, which verifies it and signs in (or creates)
// the account bound to the verified social id.
void Splash::socialSignInAtStart() {
    const std::string token = Game::fbAccessToken.value_or("");
    // Puts the start screen back at full opacity, with no second fade-in.
    auto backToStart = guarded([this] {
        ShowPlayButton(1);
        showSplash(false);
        startRoutine(showOnboard(1));
    });
    // Without an e-mail address the token is not sent. It is dropped as well, or the next pass
    // would end up here again.
    if (FacebookManager::instance().Email().empty()) {
        Game::fbAccessToken.reset();
        showLoading(false);
        errorDialog(MSG_SOCIAL_FAILED, backToStart);
        return;
    }
    Connection::SocialLogin(token, guarded([this](ConnectionResponse r) {
        // The token is spent either way: a refused one is not sent again.
        Game::fbAccessToken.reset();
        if (const auto* signedIn = r.dataAs<exchange::SocialSignIn>()) {
            // A new account first gets the phone step, and closing that step restarts; a known
            // account restarts directly.
            if (signedIn->newAccount) {
                phoneLogin([this] { restart(); });
            } else {
                restart();
            }
            return;
        }
        ShowPlayButton(0);
        startRoutine(showOnboard(0));
        if (r.message) errorDialogWithHelp(*r.message);
    }));
}

// Shared by both sign-in forms. It shows the error itself, so a caller simply returns on false.
bool Splash::validateUserAndPassword(const std::string& username, const std::string& password) {
    if (username.size() < 3) {
        errorDialog(MSG_SHORT_NAME);
        return false;
    }
    if (password.size() <= 6) {
        errorDialog(MSG_SHORT_PASSWORD);
        return false;
    }
    return true;
}

void Splash::login(const std::string& username, const std::string& password, Action action,
                   std::function<void(const std::string&)> errorAction) {
    // One request at a time: locked_ is shared with signup, so neither can start while the other
    // waits.
    if (locked_) return;
    showLoading(true);
    // Noted now, because by the time the answer comes the timer below may have hidden the form.
    const bool dialogVisible = PopupWindow::IsVisible();
    if (dialogVisible) {
        // The same delayed hiding as in signup: only an answer slower than a second lets the form
        // disappear.
        pendingHide_ = startRoutine([](Splash* self) -> Routine {
            co_await seconds(1.0);
            self->hidePopup();
        }(this));
    }
    locked_ = true;
    Connection::Login(username, password, guarded([this, dialogVisible, action, errorAction](ConnectionResponse r) {
        locked_ = false;
        routines().stop(pendingHide_);
        if (r.hasData()) {
            PopupWindow::Close();
            setVisible(helpLabel_, false);
            if (action) action();
            return;
        }
        // The label is off on a first failure and after hidePopup, and then the form is shown
        // again together with it. If the label is still on, the last attempt failed so fast that
        // the form was never hidden.
        if (dialogVisible && helpLabel_ && !helpLabel_->activeSelf()) {
            PopupWindow::Show(true);
            setVisible(helpLabel_, true);
        }
        showLoading(false);
        if (errorAction) errorAction(r.message.value_or(Connection::MSG_LOGIN_PROBLEM));
    }));
}

// The help label goes with the form; login relies on this to tell that the form was hidden.
void Splash::hidePopup() {
    PopupWindow::Hide(0);
    setVisible(helpLabel_, false);
}

// ---------------------------------------------------------------- the start screen

void Splash::update() {
    scene::SceneManager& s = scenes();
    if (PopupWindow::IsVisible() && s.keyDownThisFrame(scene::Key::Back)) {
        // logged_ is true while the welcome dialog is up, so Back there counts as accepting it. On
        // the other dialogs Back returns to the start screen.
        if (logged_) welcomed();
        else showSplash(false);
    }
    // Run every frame; fadeIn passes over missing, hidden and opaque groups, so finished fades
    // cost next to nothing.
    fadeIn(playNode_, playGroup_);
    fadeIn(title_, titleGroup_);
    fadeIn(onboard_, onboardGroup_);
    fadeIn(loadingNode_, loadingGroup_);
}

// Goes to the menu if the player's record is already installed, otherwise opens the sign-in
// choices with the phone modal on top.
void Splash::GetStarted() {
    if (payloadLoaded_) {
        SoundManager::PlayClick();
        setTitleEnabled(false);
        setVisible(onboard_, false);
        loadMenu();
    } else {
        setVisible(loginGroup_, true);
        LoginOrSignup();
    }
    setVisible(playNode_, false);
    // With the pointers cleared, ShowPlayButton and the fade do nothing any more, so the button
    // does not return on this screen.
    playNode_ = nullptr;
    playGroup_ = nullptr;
}

void Splash::LoginOrSignup() {
    SoundManager::PlayClick();
    // Closing the modal brings back the sign-in choices and the carousel at full opacity.
    phoneLogin(guarded([this] {
        setVisible(loginGroup_, true);
        startRoutine(showOnboard(1));
    }));
}

void Splash::SkipOnboarding() {
    setVisible(skipButton_, false);
    Onboard::SkipOnboarding();
}

void Splash::OpenHelp() {
    SoundManager::PlayClick();
    // The lambda captures nothing, so the routine does not depend on the lambda object, which is
    // gone after this statement.
    startRoutine([]() -> Routine {
        co_await seconds(0.1);
        KelvoUtils::OpenWeb(Game::settings().website + "help.php");
    }());
}

void Splash::GetTerms() {
    SoundManager::PlayClick();
    startRoutine([]() -> Routine {
        co_await seconds(0.1);
        std::string server(trimmed(Game::settings().server));
        // The setting may come with or without a final slash; either way exactly one separates it
        // from the path.
        if (server.empty() || server.back() != '/') server += '/';
        KelvoUtils::OpenWeb(server + "actions/terms.php");
    }());
}

void Splash::showSplash(bool playSound) {
    if (playSound) SoundManager::PlayClick();
    setVisible(onboard_, true);
    setVisible(loginGroup_, true);
    setVisible(helpLabel_, false);
}

void Splash::ShowPlayButton(float alpha) {
    if (!playNode_) return;
    // After the first call initAlpha_ is 1 and wins over any lower value, so the button fades in
    // at most once and later appears opaque.
    if (playGroup_) playGroup_->alpha = std::max(initAlpha_, alpha);
    playNode_->setActive(true);
    initAlpha_ = 1;
}

void Splash::showLoading(bool on) {
    if (!loadingNode_) return;
    // Opacity restarts only when the sign goes from hidden to shown; repeated calls with true do
    // not interrupt a running fade.
    if (on && !loadingNode_->activeSelf() && loadingGroup_) loadingGroup_->alpha = 0;
    loadingNode_->setActive(on);
}

void Splash::setTitleEnabled(bool on) { setVisible(title_, on); }

// ---------------------------------------------------------------- the menu

void Splash::loadMenu() {
    // Several paths can ask for the menu, and a second load would add the scene twice.
    if (async_) return;  // already on its way
    startRoutine(loadMenuRoutine());
}

// Loads the menu next to the start screen and holds it back. A returning player gets it after a
// short pause; on a first run it waits for the welcome dialog, and welcomed() lets it in.
Routine Splash::loadMenuRoutine() {
    AdController::Init();
    async_ = scenes().loadSceneAsync(MENU_SCENE, scene::LoadMode::Additive);
    // Without this the menu could appear before the welcome has been answered.
    async_->allowSceneActivation = false;
    const scene::AsyncOperation* op = async_.get();  // kept by async_
    // A failed load ends the wait too; otherwise the routine would hang here.
    co_await until([op] { return op->progress() >= 0.9f || op->failed(); });
    if (Preferences::current().hasKey("welcomed")) {
        co_await seconds(0.5);
        showLoading(false);
        async_->allowSceneActivation = true;
        // The start screen stays for half a second after the menu is let in, so the two overlap.
        co_await seconds(0.5);
        // Set before the unload, so a late restart() or welcomed() does nothing.
        unloading_ = true;
        scenes().unloadScene(SCENE);
        co_return;
    }
    // First run on this device: the welcome, then the menu.
    setTitleEnabled(false);
    showLoading(false);
    SoundManager::PlayClip(Clip::Welcome, 1.f);
    // Tells update() that Back now means accepting the welcome.
    logged_ = true;
    DialogHandle welcome = W::ShowWelcome(guarded([this] { welcomed(); }), W::ALPHA_ZERO);
    co_await welcome;
    for (;;) {
        // Looked up again each frame, because the player can close the dialog during its
        // one-second fade.
        PopupWindow* w = welcome.window();
        if (!w || w->alpha() >= 1.f) break;
        w->setAlpha(std::min(1.f, w->alpha() + static_cast<float>(deltaTime())));
        co_await nextFrame();
    }
}

void Splash::welcomed() {
    // Reached from the dialog's button and from Back; after the first time the flag makes further
    // calls do nothing.
    if (unloading_) return;
    SoundManager::PlayClick();
    // Only the presence of this key is tested, here and in awake, so the stored text itself does
    // not matter.
    Preferences::current().setString("welcomed", "true");
    Preferences::current().save();
    logged_ = false;
    if (async_) async_->allowSceneActivation = true;
    unloading_ = true;
    // The scene manager is handed over as a parameter, so the routine does not lean on the
    // lambda's captures or on this screen's members.
    startRoutine([](scene::SceneManager& s) -> Routine {
        co_await seconds(0.5);
        s.unloadScene(SCENE);
    }(scenes()));
}

// ---------------------------------------------------------------- dialogs

void Splash::errorDialog(const std::string& msg, Action callback) {
    W::ShowSimpleDialog("Error", msg,
                        [callback] {
                            SoundManager::PlayClick();
                            // The callback is run as given, without guarded(), so a caller whose
                            // callback uses the screen must wrap it first, as socialSignInAtStart
                            // does.
                            if (callback) callback();
                        },
                        "Okay", W::NEW_INSTANCE);
}

void Splash::errorDialogWithHelp(const std::string& msg) {
    // Neither button touches the start screen, so these callbacks need no guard and remain valid
    // after it is gone.
    W::ShowDualDialog("Error", msg,
                      [] {
                          SoundManager::PlayClick();
                          KelvoUtils::OpenWeb(Game::settings().website + "help.php");
                      },
                      [] { SoundManager::PlayClick(); }, "Help", "Okay", W::NEW_INSTANCE);
}

}  // namespace zorvex::startup
