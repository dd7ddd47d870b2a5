/*
 * Queues dialog requests and builds them one after another in a shared popup window. A static Show
 * call packs its texts and callbacks into a fill function and passes it to request(), which starts
 * a routine on the persistent service object and returns a handle at once. The routine waits for
 * its turn, rebuilds the window from the template for the type, runs the fill, lays the window out
 * and marks the handle done. Because the fill runs later, the lambdas capture their arguments by
 * copy. A late pass in each frame lets the back key close the last dialog.
 */
#include "app/dialogs/popup_window_control.h"

#include "app/dialogs/dialog_effects.h"
#include "app/dialogs/dialog_registry.h"
#include "app/dialogs/tutorial_flag.h"
#include "app/sound/sound_manager.h"
#include "platform/log.h"

namespace zorvex {

using namespace popup_colors;
using ContentType = scene::InputField::ContentType;

PopupWindowControl* PopupWindowControl::_instance = nullptr;
// Last star count picked in the rating dialog, 0 for none. It is static, so rating dialogs share
// it.
int PopupWindowControl::stars = 0;
// While this is true the back key closes no dialog from here; other code sets and clears it.
bool PopupWindowControl::DisableEscapeEvent = false;

namespace {
// The server client shows its dialogs through this service from the start.
[[maybe_unused]] const bool kEffectsInstalled = (InstallDialogEffects(), true);

constexpr int kCallbackFlags = ButtonControl::NONE;  // every generic button closes its dialog first

// The result may refer to a temporary fallback such as "Okay", which lives until the end of the
// calling expression. Use it there and don't bind it to a named reference.
const std::string& orDefault(const OptText& text, const std::string& fallback) { return text ? *text : fallback; }
}  // namespace

PopupWindowControl& PopupWindowControl::instance() {
    if (_instance) return *_instance;
    // The controller types are registered before the popup scene starts loading, since its layout
    // may attach them.
    RegisterDialogControllers();
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (!scenes) throw scene::SceneError("PopupWindowControl: no scene manager is running");
    // The holder lives in the scene that survives scene changes, so waiting requests and the back
    // key pass are not lost when a screen is replaced.
    scene::Node& holder = scenes->dontDestroyOnLoadScene().createRoot("PopupWindowControl");
    auto& control = holder.addComponent<PopupWindowControl>();
    control.setRegisteredName("PopupWindowControl");
    _instance = &control;
    // The load is additive, which leaves the current screen in place, and is skipped when a window
    // already exists. It finishes later, so callers can't count on PopupWindow::instance being set
    // when this returns.
    if (!PopupWindow::instance) control.loading_ = scenes->loadSceneAsync("popup_window", scene::LoadMode::Additive);
    return control;
}

void PopupWindowControl::awake() {
    // The first control to wake becomes the service; a later one does not replace it.
    if (!_instance) _instance = this;
    // After every other pass of the late update: screens that look at the back key this
    // frame have seen the dialog still open.
    backKey_ = Engine::current().addPass(Phase::LateUpdate, [this](double) { handleBackKey(); }, 1000);
}

void PopupWindowControl::onDestroy() {
    // The pass captures this, so it has to be removed before the object goes away.
    backKey_.reset();
    // A second control being destroyed must not clear the pointer to the one in use.
    if (_instance == this) _instance = nullptr;
}

void PopupWindowControl::handleBackKey() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (!scenes || DisableEscapeEvent) return;
    // CloseLast() runs only on the frame the key goes down, and the click sounds only if it
    // reports that it closed something.
    if (scenes->keyDownThisFrame(scene::Key::Back) && PopupWindow::CloseLast()) SoundManager::PlayClick(false);
}

// Tells whether a request with these flags has to wait. NEW_INSTANCE never counts as blocked,
// because it gets its own copy. A window that has not loaded yet counts as visible, so that an
// early request waits for it instead of using a null pointer.
bool PopupWindowControl::IsPopUpVisible(int param) {
    if (param & NEW_INSTANCE) return false;
    if (!PopupWindow::instance) return true;
    return PopupWindow::IsVisible();
}

Routine PopupWindowControl::WaitForTurn() {
    co_await until([] { return PopupWindow::instance != nullptr && !PopupWindow::IsVisible(); });
}

DialogHandle PopupWindowControl::request(PopupType type, int param, Fill fill) {
    PopupWindowControl& self = instance();
    // The handle and the routine share this state, so a caller may drop its handle while the
    // request is still waiting, and a kept handle stays valid after the routine ends.
    auto state = std::make_shared<DialogHandle::State>();
    const RoutineId id = self.startRoutine(requestRoutine(type, param, std::move(fill), state));
    return DialogHandle(state, id);
}

Routine PopupWindowControl::requestRoutine(PopupType type, int param, Fill fill, std::shared_ptr<DialogHandle::State> state) {
    if (IsPopUpVisible(param)) co_await WaitForTurn();
    // A copy is made from the persistent window, so even a request that does not wait for its
    // turn waits for the window to be there.
    if (!PopupWindow::instance) co_await until([] { return PopupWindow::instance != nullptr; });
    // From here to the end nothing suspends, so the dialog is built, filled and laid out in one
    // go, with no other routine running in between.
    PopupWindow* window = PopupWindow::instance->rebuild(type, param);
    // The fill comes before arrange() and the layout rebuild, so that both work with the final
    // texts and hidden buttons. ShowTemplate passes an empty fill, which is skipped.
    if (fill) fill(*window);
    window->arrange();
    scene::rebuildLayout(window->node());
    state->popup = window;
    state->window = window->node().handle();
    // Set last, because waiters on the handle look at this flag and then expect the window pointer
    // to be there.
    state->built = true;
}

// --- generic dialogs ---

DialogHandle PopupWindowControl::ShowSimpleDialog(OptText title, OptText message, Action action, OptText btnText, int param) {
    return request(PopupType::Simple, param, [=](PopupWindow& w) {
        // A missing title or message leaves the template's own text in place; the button texts
        // fall back to the words given here.
        if (title) w.titleLabel.setText(*title);
        if (message) w.popupContent->messageLabel.setText(*message);
        w.button1->setText(orDefault(btnText, "Okay"));
        w.button1->SetAction(action, kCallbackFlags);
    });
}

DialogHandle PopupWindowControl::ShowDualDialog(OptText title, OptText message, Action action1, Action action2, OptText btn1Text,
                                                OptText btn2Text, int param) {
    return request(PopupType::Dual, param, [=](PopupWindow& w) {
        if (title) w.titleLabel.setText(*title);
        if (message) w.popupContent->messageLabel.setText(*message);
        w.button1->setText(orDefault(btn1Text, "Yes"));
        w.button2->setText(orDefault(btn2Text, "No"));
        w.button1->SetAction(action1, kCallbackFlags);
        w.button2->SetAction(action2, kCallbackFlags);
    });
}

DialogHandle PopupWindowControl::ShowTripleDialog(OptText title, OptText message, Action action1, Action action2, Action action3,
                                                  OptText btn1Text, OptText btn2Text, OptText btn3Text, int param) {
    return request(PopupType::Triple, param, [=](PopupWindow& w) {
        if (title) w.titleLabel.setText(*title);
        if (message) w.popupContent->messageLabel.setText(*message);
        // The numbering is shifted by one in this template: the first choice sits on button0, the
        // second on button1 and the third on button2.
        w.button0->setText(orDefault(btn1Text, "Okay"));
        // The first button has a default text, but a second or third choice without a text is
        // hidden. Its action is still set below, which has no effect while the button can't be
        // tapped.
        if (btn2Text) w.button1->setText(*btn2Text);
        else w.HideButton1();
        if (btn3Text) w.button2->setText(*btn3Text);
        else w.HideButton2();
        w.button0->SetAction(action1, kCallbackFlags);
        w.button1->SetAction(action2, kCallbackFlags);
        w.button2->SetAction(action3, kCallbackFlags);
    });
}

DialogHandle PopupWindowControl::ShowTemplate(PopupType type, int param) { return request(type, param, {}); }

// --- named dialogs ---

DialogHandle PopupWindowControl::ShowWelcome(Action action, int param) {
    // The whole param is handed on as the button's flags here, unlike ShowTodayHighscore, which
    // masks it down to DONT_CLOSE.
    return request(PopupType::Welcome, param, [=](PopupWindow& w) { w.button1->SetAction(action, param); });
}

DialogHandle PopupWindowControl::ShowNotification(Action action, int param) {
    return request(PopupType::Notification, param, [=](PopupWindow& w) { w.button1->SetAction(action, param); });
}

DialogHandle PopupWindowControl::ShowChooseUsername(Action saveAction, Action closeAction, int param) {
    return request(PopupType::UserName, param, [=](PopupWindow& w) {
        w.popupContent->SetInputField(0, "Username", ContentType::Name);
        // The window stays open after a tap, so the entered name is still on screen while
        // saveAction deals with it. Closing it is left to the action.
        w.button1->SetAction(saveAction, ButtonControl::DONT_CLOSE);
        // The close button pointer can be null, so each dialog that wires it checks first.
        if (w.closeButton) w.closeButton->SetAction(closeAction, ButtonControl::NONE);
    });
}

DialogHandle PopupWindowControl::ShowSignIn(Action signInAction, Action closeAction, int param) {
    return request(PopupType::SignIn, param, [=](PopupWindow& w) {
        // Just the password field is set up here; field 0 stays as the template has it.
        w.popupContent->SetInputField(1, "Password", ContentType::Password);
        w.button1->SetAction(signInAction, ButtonControl::DONT_CLOSE);
        if (w.closeButton) w.closeButton->SetAction(closeAction, ButtonControl::NONE);
    });
}

DialogHandle PopupWindowControl::ShowSignUp(Action signUpAction, Action signInAction, Action closeAction, int param) {
    return request(PopupType::SignUp, param, [=](PopupWindow& w) {
        PopupContent& c = *w.popupContent;
        c.SetInputField(0, "Username", ContentType::Alphanumeric);
        c.SetInputField(1, "Email Address", ContentType::EmailAddress);
        c.SetInputField(2, "Create Password", ContentType::Password);
        c.SetInputField(3, "Confirm Password", ContentType::Password);
        // The sign-up button belongs to the content, not the window, and leaves the dialog open.
        // The window's button1 is the switch to signing in, which closes this dialog.
        c.SetButtonAction(0, signUpAction, ButtonControl::DONT_CLOSE);
        w.button1->SetAction(signInAction, ButtonControl::NONE);
        if (w.closeButton) w.closeButton->SetAction(closeAction, ButtonControl::NONE);
    });
}

DialogHandle PopupWindowControl::ShowUndoAlert(OptText msg, Action action, Action action2, OptText btnLabel, OptText btnLabel2,
                                               int param) {
    return request(PopupType::UndoAlert, param, [=](PopupWindow& w) {
        if (msg) w.popupContent->SetMessage(*msg, scene::Color::white());
        if (btnLabel) w.button1->setText(*btnLabel);
        if (btnLabel2) w.button2->setText(*btnLabel2);
        w.popupContent->SetActiveTapToContinue(false);
        w.button1->setColor(BUTTONCOLOR_ORANGE);  // stands out on the green window
        w.button1->SetActive(true);
        w.button1->SetAction(action, ButtonControl::NONE);
        // Without a second action, button2 is not touched beyond its label and keeps the state the
        // template gave it.
        if (action2) {
            w.button2->setColor(BUTTONCOLOR_CYAN);
            w.button2->SetActive(true);
            w.button2->SetAction(action2, ButtonControl::NONE);
        }
    });
}

DialogHandle PopupWindowControl::ShowUndoAlert(OptText msg, Action action, Action action2, Action action3, OptText btnLabel,
                                               OptText btnLabel2, OptText btnLabel3, int param) {
    return request(PopupType::UndoAlert2, param, [=](PopupWindow& w) {
        if (msg) w.popupContent->SetMessage(*msg, scene::Color::white());
        if (btnLabel) w.button0->setText(*btnLabel);
        if (btnLabel2) w.button1->setText(*btnLabel2);
        if (btnLabel3) w.button2->setText(*btnLabel3);
        w.popupContent->SetActiveTapToContinue(false);
        // The top row carries the first choice in the window's orange.
        w.button0->setColor(BUTTONCOLOR_ORANGE);
        w.button0->SetActive(true);
        // The button's parent node is switched on as well, since a node under an inactive parent
        // would not show. Either pointer may be null.
        if (w.button0->trans && w.button0->trans->parent()) w.button0->trans->parent()->setActive(true);
        w.button0->SetAction(action, ButtonControl::NONE);
        // Unlike the two-choice version above, a missing second or third action hides its button
        // explicitly.
        if (action2) {
            w.button1->SetActive(true);
            w.button1->setColor(BUTTONCOLOR_GREEN);
            w.button1->SetAction(action2, ButtonControl::NONE);
        } else {
            w.HideButton1();
        }
        w.button2->setColor(BUTTONCOLOR_CYAN);
        if (action3) {
            w.button2->SetActive(true);
            w.button2->SetAction(action3, ButtonControl::NONE);
        } else {
            w.HideButton2();
        }
    });
}

namespace {

// The pages of the undo lesson: a tap anywhere turns the page; the last one closes the lesson.
struct UndoTutorialState {
    // Run once the last page has been closed; may be empty.
    Action action;
    int param = 0;
    // The page now on screen, which decides what the next tap does.
    PopupType page = PopupType::UndoTutorial1;
    // Raw pointer, to be used only while the handle below still reports the node as alive.
    PopupWindow* window = nullptr;
    scene::Node::Handle handle;
};

// Moves the lesson one step per tap: page 1 to 2, 2 to 3, and from 3 it closes the window and runs
// the action.
void turnUndoTutorialPage(const std::shared_ptr<UndoTutorialState>& s) {
    SoundManager::PlayClick(false);
    // The window may have been destroyed since the page was shown, in which case the tap does
    // nothing more than click.
    PopupWindow* w = s->handle ? s->window : nullptr;
    if (!w) return;
    if (s->page == PopupType::UndoTutorial3) {
        w->close();
        if (s->action) s->action();
        return;
    }
    s->page = s->page == PopupType::UndoTutorial1 ? PopupType::UndoTutorial2 : PopupType::UndoTutorial3;
    // Later pages reuse the window in hand, so NEW_INSTANCE is cleared to avoid asking for another
    // copy, and DONT_RESET is added. A param of 72 (64 + 8) becomes 8, then 10.
    w->rebuild(s->page, (s->param & ~PopupWindowControl::NEW_INSTANCE) | PopupWindowControl::DONT_RESET);
}

}  // namespace

DialogHandle PopupWindowControl::ShowUndoTutorial(Action action, bool setFirstLabel, int param) {
    // The flag is read when the lesson is requested, not when it is built, so a wait in between
    // does not change the starting page. Starting on page 3 means the first tap ends the lesson.
    const PopupType first = TutorialFlag::IsActive() ? PopupType::UndoTutorial3 : PopupType::UndoTutorial1;
    return request(first, param, [=](PopupWindow& w) {
        auto state = std::make_shared<UndoTutorialState>();
        state->action = action;
        state->param = param;
        state->page = first;
        state->window = &w;
        state->handle = w.node().handle();
        if (setFirstLabel) w.button1->setText("Learn How");
        w.HideButton1();
        // The button must not close the window itself, because turnUndoTutorialPage() decides
        // between turning the page and closing.
        w.button1->SetAction([state] { turnUndoTutorialPage(state); }, ButtonControl::DONT_CLOSE);
    });
}

DialogHandle PopupWindowControl::ShowUndoInvite(Action action, Action closeAction, int param) {
    return request(PopupType::UndoInvite, param, [=](PopupWindow& w) {
        w.button1->SetAction(action, ButtonControl::NONE);
        if (w.closeButton) w.closeButton->SetAction(closeAction, ButtonControl::NONE);
    });
}

DialogHandle PopupWindowControl::ShowChallengeList(int count, Action challengeAction, int param) {
    return request(PopupType::ChallengeList, param, [=](PopupWindow& w) {
        w.popupContent->SetChallengeMode(PopupType::ChallengeList, count);
        w.button1->SetAction(challengeAction, ButtonControl::NONE);
    });
}

DialogHandle PopupWindowControl::ShowChallengeAlert(std::string img, OptText name, OptText message, int undoWager, Action action1,
                                                    Action action2, OptText btn1Text, OptText btn2Text, int param) {
    return request(PopupType::ChallengeAlert, param, [=](PopupWindow& w) {
        // There are two titles here: the window's is fixed, while the challenger's name goes to
        // the title inside the content.
        w.titleLabel.setText("NEW CHALLENGE");
        if (w.popupIcon) w.popupIcon->SetImage(img);
        if (name) w.popupContent->titleLabel.setText(*name);
        if (message) w.popupContent->messageLabel.setText(*message);
        w.challengeUndosLabel.setInteger(undoWager);
        if (btn1Text) w.button1->setText(*btn1Text);
        if (btn2Text) w.button2->setText(*btn2Text);
        w.button1->SetAction(action1, ButtonControl::NONE);
        w.button2->SetAction(action2, ButtonControl::NONE);
    });
}

DialogHandle PopupWindowControl::ShowChallengeSetup(Action challengeAction, Action buttonUp, Action buttonDown, int param) {
    return request(PopupType::ChallengeSetup, param, [=](PopupWindow& w) {
        w.popupContent->SetChallengeButtons(buttonUp, buttonDown);
        w.button1->SetAction(challengeAction, ButtonControl::NONE);
    });
}

DialogHandle PopupWindowControl::ShowChallengePlay(Action challengeAction, int param) {
    return request(PopupType::ChallengePlay, param, [=](PopupWindow& w) { w.button1->SetAction(challengeAction, ButtonControl::NONE); });
}

DialogHandle PopupWindowControl::ShowTodayHighscore(Action action, int param) {
    // Keeps just the DONT_CLOSE bit, so window flags don't reach the button: a param of 9 gives 1,
    // and 8 gives 0.
    return request(PopupType::DailyHighest, param,
                   [=](PopupWindow& w) { w.button1->SetAction(action, param & DONT_CLOSE); });
}

DialogHandle PopupWindowControl::ShowTodayWinner(OptText message, Action action, int param) {
    return request(PopupType::DailyWon, param, [=](PopupWindow& w) {
        if (message) w.popupContent->messageLabel.setText(*message);
        w.button1->SetAction(action, param & DONT_CLOSE);
    });
}

// Takes fractions of the picture. A y of 0.45 or more picks nothing; below that, x falls into
// bands 0.128 wide between 0.306 and 0.69. The tests run from the right, so the first match wins:
// x = 0.5 fails 0.562, passes 0.434 and gives 3. A value exactly on a border gets the lower count,
// and anything up to 0.306 gives 1.
int PopupWindowControl::StarsAt(scene::Vec2 p) {
    if (p.y >= 0.45f) return 0;
    if (p.x > 0.69f) return 5;
    if (p.x > 0.562f) return 4;
    if (p.x > 0.434f) return 3;
    if (p.x > 0.306f) return 2;
    return 1;
}

DialogHandle PopupWindowControl::ShowRateUs(std::function<void(int)> action, int param) {
    // Cleared when the dialog is asked for, so a pick from an earlier rating does not carry over.
    stars = 0;
    return request(PopupType::RateUs, param, [=](PopupWindow& w) {
        PopupWindow* window = &w;
        w.popupContent->SetImageAction(
            [window](scene::Vec2 p) {
                const int picked = StarsAt(p);
                // A tap outside the stars keeps the earlier pick. It also means that RATE is
                // indexed with 1 to 5 here, so the table must reach index 5.
                if (picked == 0) return;
                stars = picked;
                window->popupContent->SetFillAmount(PopupWindow::RATE[static_cast<std::size_t>(stars)]);
                window->SetButton1("Rate Us!", BUTTONCOLOR_GREEN);
            },
            PopupContent::DONTCLOSE);
        w.button1->SetAction(
            [action] {
                // Reads the count at the moment of the tap, so the latest pick is passed on, or 0
                // if no star was chosen.
                if (action) action(stars);
            },
            ButtonControl::NONE);
    });
}

DialogHandle PopupWindowControl::ShowTutorial(int verticalPosition, OptText message, int messageHeight, bool instant, Action action,
                                              Action closeAction, bool title, int param) {
    return request(PopupType::Tutorial, param, [=](PopupWindow& w) {
        w.SetVerticalPosition(static_cast<float>(verticalPosition), instant);
        if (!title) w.popupContent->HideTitle();
        // The window is 600 taller than its message area: a messageHeight of 200 gives a window of
        // 800 and, below, a content height of 200.
        w.SetHeight(static_cast<float>(messageHeight + 600));
        if (message) w.popupContent->SetMessage(*message);
        w.popupContent->setHeight(static_cast<float>(messageHeight));
        w.button1->SetAction(action, param & DONT_CLOSE);
        // The close button does not close the window by itself here; closeAction has to see to
        // that.
        if (w.closeButton) w.closeButton->SetAction(closeAction, ButtonControl::DONT_CLOSE);
    });
}

DialogHandle PopupWindowControl::ShowHelp(Action btn1Action, Action btn2Action, Action btn3Action, Action btn4Action, Action btn5Action,
                                          Action cancelAction, int param) {
    return request(PopupType::Help, param, [=](PopupWindow& w) {
        const Action actions[] = {btn1Action, btn2Action, btn3Action, btn4Action, btn5Action};
        // The bound comes from PopupContent while the array has five entries, so MAX_BUTTONS must
        // not grow past 5 without more actions here.
        for (int i = 0; i < PopupContent::MAX_BUTTONS; ++i)
            w.popupContent->SetButtonAction(i, actions[i], ButtonControl::NONE);
        w.button1->SetAction(cancelAction, ButtonControl::NONE);
    });
}

DialogHandle PopupWindowControl::ShowOfferwall(OptText message, Action action1, Action action2, OptText btn1Text, OptText btn2Text,
                                               int param) {
    return request(PopupType::Offerwall, param, [=](PopupWindow& w) {
        if (message) w.popupContent->messageLabel.setText(*message);
        if (btn1Text) w.button1->setText(*btn1Text);
        if (btn2Text) w.button2->setText(*btn2Text);
        w.button1->SetAction(action1, ButtonControl::NONE);
        w.button2->SetAction(action2, ButtonControl::NONE);
    });
}

}  // namespace zorvex
