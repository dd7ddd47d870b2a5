#pragma once
// The dialog service every screen calls. A request waits while another dialog is visible
// (unless it asks for a NEW_INSTANCE copy on top), then builds its template in the window and
// wires its texts and callbacks. Each request returns at once with a handle that completes
// when the dialog has been built (not when it is closed). Once per frame, after all other
// work, the back key closes the topmost dialog.
//
//   PopupWindowControl::ShowSimpleDialog("Sorry", "There appears to be a problem with your connection.",
//                                        [] { retry(); }, "Okay", PopupWindowControl::NONE);
#include <functional>
#include <memory>
#include <string>

#include "app/dialogs/popup_types.h"
#include "app/dialogs/popup_window.h"
#include "platform/engine.h"
#include "platform/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {

using Action = std::function<void()>;

// The handle of a request: done once the dialog is built. `co_await handle;` in a routine.
class DialogHandle {
public:
    struct State {
        bool built = false;
        scene::Node::Handle window;
        PopupWindow* popup = nullptr;
    };
    DialogHandle() = default;
    explicit DialogHandle(std::shared_ptr<State> state, RoutineId id) : state_(std::move(state)), id_(id) {}

    bool IsDone() const { return state_ && state_->built; }
    // The window the dialog was built in (null before it is built or once it is gone).
    PopupWindow* window() const { return state_ && state_->window ? state_->popup : nullptr; }
    RoutineId id() const { return id_; }
    UntilWait operator co_await() const {
        std::shared_ptr<State> s = state_;
        return untilOwning([s] { return !s || s->built; });
    }

private:
    std::shared_ptr<State> state_;
    RoutineId id_ = 0;
};

class PopupWindowControl : public scene::Behaviour {
public:
    static constexpr int NONE = 0;
    static constexpr int DONT_CLOSE = 1;
    static constexpr int DONT_RESET = 2;
    static constexpr int SOLID_BACKGROUND = 4;
    static constexpr int SHOW_CLOSEBUTTON = 8;
    static constexpr int ALPHA_ZERO = 16;
    static constexpr int NEW_INSTANCE = 64;

    static int stars;
    static bool DisableEscapeEvent;

    // The service, made on first use: a persistent object "PopupWindowControl" that starts
    // loading the scene "popup_window" in the background.
    static PopupWindowControl& instance();
    static PopupWindowControl* existing() { return _instance; }

    static bool IsPopUpVisible(int param);
    // Ends once the persistent window exists and no dialog is visible, checking once per frame.
    static Routine WaitForTurn();

    // --- generic dialogs ---
    static DialogHandle ShowSimpleDialog(OptText title, OptText message, Action action, OptText btnText, int param);
    static DialogHandle ShowDualDialog(OptText title, OptText message, Action action1, Action action2, OptText btn1Text,
                                       OptText btn2Text, int param);
    static DialogHandle ShowTripleDialog(OptText title, OptText message, Action action1, Action action2, Action action3,
                                         OptText btn1Text, OptText btn2Text, OptText btn3Text, int param);

    // --- named dialogs ---
    static DialogHandle ShowWelcome(Action action, int param);
    static DialogHandle ShowNotification(Action action, int param);
    static DialogHandle ShowChooseUsername(Action saveAction, Action closeAction, int param);
    static DialogHandle ShowSignIn(Action signInAction, Action closeAction, int param);
    static DialogHandle ShowSignUp(Action signUpAction, Action signInAction, Action closeAction, int param);
    static DialogHandle ShowUndoAlert(OptText msg, Action action, Action action2, OptText btnLabel, OptText btnLabel2, int param);
    static DialogHandle ShowUndoAlert(OptText msg, Action action, Action action2, Action action3, OptText btnLabel,
                                      OptText btnLabel2, OptText btnLabel3, int param);
    static DialogHandle ShowUndoTutorial(Action action, bool setFirstLabel, int param);
    static DialogHandle ShowUndoInvite(Action action, Action closeAction, int param);
    static DialogHandle ShowChallengeList(int count, Action challengeAction, int param);
    static DialogHandle ShowChallengeAlert(std::string img, OptText name, OptText message, int undoWager, Action action1,
                                           Action action2, OptText btn1Text, OptText btn2Text, int param);
    static DialogHandle ShowChallengeSetup(Action challengeAction, Action buttonUp, Action buttonDown, int param);
    static DialogHandle ShowChallengePlay(Action challengeAction, int param);
    static DialogHandle ShowTodayHighscore(Action action, int param);
    static DialogHandle ShowTodayWinner(OptText message, Action action, int param);
    static DialogHandle ShowRateUs(std::function<void(int)> action, int param);
    static DialogHandle ShowTutorial(int verticalPosition, OptText message, int messageHeight, bool instant, Action action,
                                     Action closeAction, bool title, int param);
    static DialogHandle ShowHelp(Action btn1Action, Action btn2Action, Action btn3Action, Action btn4Action, Action btn5Action,
                                 Action cancelAction, int param);
    static DialogHandle ShowOfferwall(OptText message, Action action1, Action action2, OptText btn1Text, OptText btn2Text,
                                      int param);

    // Builds any template with its default texts (the gallery and tests of the templates).
    static DialogHandle ShowTemplate(PopupType type, int param);

    // The star count a tap at `fraction` of the rating picture gives (0: the tap picks none).
    static int StarsAt(scene::Vec2 fraction);

    void awake() override;
    void onDestroy() override;

private:
    using Fill = std::function<void(PopupWindow&)>;
    static DialogHandle request(PopupType type, int param, Fill fill);
    static Routine requestRoutine(PopupType type, int param, Fill fill, std::shared_ptr<DialogHandle::State> state);
    void handleBackKey();

    static PopupWindowControl* _instance;
    PassToken backKey_;
    std::shared_ptr<scene::AsyncOperation> loading_;
};

}  // namespace zorvex
