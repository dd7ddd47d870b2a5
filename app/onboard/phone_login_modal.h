#pragma once
// Phone sign-in (prefab "Prefabs/PhoneLogin", opened through the ModalManager as "PhoneLogin"):
// two views over one on-screen keypad. View 1 takes a 10-digit phone number, shown formatted
// as " (abc) def-ghij"; its next button runs btn1Callback (the opener sends the number). View 2
// takes the 6-digit code in six boxes; its submit button runs btn2Callback (the opener sets
// `locked`, sends the code, and on the answer unlocks, enables the submit button again and
// shows `errorMessage` when the code was refused). btn3Callback is the user-name sign-in link,
// btn4Callback the social sign-in; closeCallback runs after the modal closed (back or skip on
// view 1, Close()).
//
// The screen only collects input and shows state; the opener's callbacks talk to the server.
// While it is shown, tapping a code notification for the number on view 2 types its code in.
#include <array>
#include <string>
#include <string_view>

#include "app/onboard/base_modal.h"
#include "platform/event.h"
#include "platform/scene/components.h"

namespace zorvex {

class PhoneLoginModal : public BaseModal {
public:
    static constexpr int MAX_DIGITS = 6;          // code length
    static constexpr int kPhoneDigits = 10;       // phone number length

    static constexpr scene::BoundChild kBack{"BackButton", "Button"};
    static constexpr scene::BoundChild kView1{"View1"};
    static constexpr scene::BoundChild kTitle{"View1/Title", "Text"};
    static constexpr scene::BoundChild kInput{"View1/Number/Text", "Text"};
    static constexpr scene::BoundChild kSkip{"View1/SkipButton", "Button"};
    static constexpr scene::BoundChild kNext{"View1/NextButton", "Button"};
    static constexpr scene::BoundChild kOldSignIn{"View1/OldSignIn", "Button"};
    static constexpr scene::BoundChild kSocial{"View1/SocialButton", "Button", true};
    static constexpr scene::BoundChild kView2{"View2"};
    static constexpr scene::BoundChild kDigits{"View2/Digits", "CanvasGroup"};
    static constexpr scene::BoundChild kError{"View2/ErrorMessage", "Text"};
    static constexpr scene::BoundChild kSubmit{"View2/SubmitButton", "Button"};
    static constexpr scene::BoundChild kKeypad{"Keypad"};
    static constexpr scene::BoundChild kDelete{"Keypad/Delete", "Button"};
    static constexpr scene::BoundChild kClose{"CloseButton", "Button", true};
    static constexpr std::array kBoundChildren{kBack,  kView1,  kTitle, kInput,  kSkip,   kNext,   kOldSignIn, kSocial,
                                               kView2, kDigits, kError, kSubmit, kKeypad, kDelete, kClose};
    // Digit keys are "Keypad/Key0" to "Keypad/Key9".

    static void registerType();

    // " (abc) def-ghij" for ten digits, " (abc) de" for five; empty text for none.
    static std::string FormatNumber(std::string_view digits);

    // Reading and steering, for the opener's callbacks.
    void HideBackButtonAndOldSignin();
    void EnableSubmitButton();
    void DisableSubmitButton();
    void ShowSkipButton();
    void HideSkipButton();

    // Bound to the buttons.
    void KeyPad(int value);
    void KeyPadDelete();
    void NextButton();
    void SubmitButton();
    void BackButton();
    void SkipButton();
    void SignInWithUsername();
    void LoginWithFacebook();
    void Close();

    // Puts a known number into view 1 (the number the account was just made with), ready for the
    // next button; ignored unless it is a whole number of digits and view 1 is showing.
    bool PrefillNumber(const std::string& digits);

    // Types a whole code into view 2 (a tapped code notification); ignored while locked, on
    // view 1, or for anything but six digits. True when it was taken.
    bool FillCode(const std::string& value);

    void Init() override;
    void onEnable() override;
    void onDisable() override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    bool nextEnabled() const;
    bool submitEnabled() const;
    bool errorShown() const;
    std::string displayedNumber() const;

    scene::Button* backButton = nullptr;
    scene::Node* view1 = nullptr;
    scene::Text* title = nullptr;
    scene::Text* inputField = nullptr;
    scene::Button* skipButton = nullptr;
    scene::Button* nextButton = nullptr;
    scene::Button* oldSignIn = nullptr;
    scene::Node* view2 = nullptr;
    scene::Node* digitsContainer = nullptr;
    scene::Text* errorMessage = nullptr;
    scene::Button* submitButton = nullptr;
    bool locked = false;
    std::string phoneNumber;
    std::string code;
    bool backButtonActive = true;
    bool showSkipButton = false;
    scene::CanvasGroup* digitsCanvas = nullptr;
    std::array<scene::Node*, MAX_DIGITS> dotImgs{};
    std::array<scene::Text*, MAX_DIGITS> digitTxts{};
    float shift = 0;
    bool view1Active = true;

private:
    void refreshNumber();
    void refreshDigits();
    void click();
    EventTokens events_;
    EventToken codeTaps_;
};

}  // namespace zorvex
