/*
 * Runs a two-step phone sign-in: a pane for the number, then a pane for the code. view1Active
 * decides which of the two the keypad edits, which way Back leads and where update() slides the
 * panes. Each edit is followed by a refresh that writes the text and sets whether the button of
 * that step can be clicked. The buttons do no sign-in work themselves but run the callbacks of the
 * current request. Init() puts everything back to an empty number pane.
 */
#include "app/onboard/phone_login_modal.h"

#include <algorithm>
#include <cmath>

#include "app/onboard/code_notification.h"
#include "app/onboard/modal_manager.h"
#include "app/sound/sound_manager.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"

namespace zorvex {

namespace {
// A button that cannot be clicked also looks so (dimmed through its own opacity group).
void setClickable(scene::Button* button, bool clickable) {
    button->interactable = clickable;
    if (auto* group = button->node().getComponent<scene::CanvasGroup>()) group->alpha = clickable ? 1.f : 0.45f;
}
}  // namespace

void PhoneLoginModal::registerType() { scene::ComponentRegistry::addController<PhoneLoginModal>("PhoneLoginModal"); }

std::string PhoneLoginModal::FormatNumber(std::string_view digits) {
    // " (abc) def-ghij": the area code in brackets, the dash from the seventh digit on.
    if (digits.empty()) return {};
    const std::string_view a = digits.substr(0, 3);
    // substr() throws when the start lies past the end, hence the size checks; a count that is too
    // large is merely cut. "12" gives " (12) ", "1234" gives " (123) 4" and "1234567" gives "
    // (123) 456-7".
    const std::string_view b = digits.size() > 3 ? digits.substr(3, 3) : std::string_view();
    const std::string_view c = digits.size() > 6 ? digits.substr(6, 4) : std::string_view();
    std::string out = " (" + std::string(a) + ") " + std::string(b);
    if (digits.size() >= 7) out += "-";
    out += c;
    return out;
}

void PhoneLoginModal::awake() {
    backButton = bindChild(kBack)->getComponent<scene::Button>();
    view1 = bindChild(kView1);
    title = bindChild(kTitle)->getComponent<scene::Text>();
    inputField = bindChild(kInput)->getComponent<scene::Text>();
    skipButton = bindChild(kSkip)->getComponent<scene::Button>();
    nextButton = bindChild(kNext)->getComponent<scene::Button>();
    oldSignIn = bindChild(kOldSignIn)->getComponent<scene::Button>();
    view2 = bindChild(kView2);
    scene::Node* digits = bindChild(kDigits);
    digitsContainer = digits;
    digitsCanvas = digits->getComponent<scene::CanvasGroup>();
    errorMessage = bindChild(kError)->getComponent<scene::Text>();
    submitButton = bindChild(kSubmit)->getComponent<scene::Button>();
    // Remembers whether the layout shows the button, for ShowSkipButton().
    showSkipButton = skipButton->node().activeSelf();

    // Box 0 is the container's first child; five copies make boxes 1 to 5.
    if (digitsContainer->childCount() == 0) throw scene::SceneError(digitsContainer->path() + ": no code box to copy");
    scene::Node* first = digitsContainer->child(0);
    while (digitsContainer->childCount() > 1) digitsContainer->child(digitsContainer->childCount() - 1)->destroy();
    for (int i = 1; i < MAX_DIGITS; ++i) scene::instantiate(*first, digitsContainer).setName("Box" + std::to_string(i));
    first->setName("Box0");
    // Child order is digit order: box i shows character i of the code.
    for (int i = 0; i < MAX_DIGITS; ++i) {
        scene::Node* box = digitsContainer->child(static_cast<std::size_t>(i));
        dotImgs[static_cast<std::size_t>(i)] = &box->find("Dot");
        digitTxts[static_cast<std::size_t>(i)] = box->getComponentInChildren<scene::Text>(true);
        if (!digitTxts[static_cast<std::size_t>(i)]) throw scene::SceneError(box->path() + ": a code box needs a text");
    }
    // Both panes stay active, and only their x position decides which one is in view.
    view1->setActive(true);
    view2->setActive(true);

    events_ += backButton->onClick.subscribe([this] { BackButton(); });
    events_ += skipButton->onClick.subscribe([this] { SkipButton(); });
    events_ += nextButton->onClick.subscribe([this] { NextButton(); });
    events_ += oldSignIn->onClick.subscribe([this] { SignInWithUsername(); });
    if (scene::Node* social = bindChild(kSocial))
        events_ += social->getComponent<scene::Button>()->onClick.subscribe([this] { LoginWithFacebook(); });
    if (scene::Node* close = bindChild(kClose))
        events_ += close->getComponent<scene::Button>()->onClick.subscribe([this] { Close(); });
    events_ += submitButton->onClick.subscribe([this] { SubmitButton(); });
    scene::Node* keypad = bindChild(kKeypad);
    for (int d = 0; d <= 9; ++d) {
        scene::Node& key = keypad->find("Key" + std::to_string(d));
        auto* button = key.getComponent<scene::Button>();
        if (!button) throw scene::SceneError(key.path() + ": a key needs a Button");
        // d is captured by value, so each key keeps its own digit after the loop has moved on.
        events_ += button->onClick.subscribe([this, d] { KeyPad(d); });
    }
    events_ += bindChild(kDelete)->getComponent<scene::Button>()->onClick.subscribe([this] { KeyPadDelete(); });
}

void PhoneLoginModal::start() {
    const scene::Node* parent = node().parent();
    const float width = parent ? parent->size().x : node().size().x;
    // One and a half widths put a pane fully out of view. A parent 1080 wide gives 1620, and so
    // does one without a width.
    shift = 1.5f * (width > 0 ? width : 1080.f);
    view2->transform().anchoredPosition.x = view1Active ? shift : 0.f;
}

void PhoneLoginModal::onDestroy() { events_.clear(); }

void PhoneLoginModal::onEnable() {
    BaseModal::onEnable();
    codeTaps_ = PushNotifications::current().notificationOpenedEvent.subscribe([this](const PushNotification& n) {
        const auto parts = CodeNotification::Read(n);
        // A code is taken only when it was sent for the number entered here.
        if (parts && parts->phone == phoneNumber) FillCode(parts->code);
    });
}

void PhoneLoginModal::onDisable() {
    // The subscription lasts only while the modal is enabled, so a hidden one does not react to
    // notifications.
    codeTaps_.reset();
    BaseModal::onDisable();
}

bool PhoneLoginModal::FillCode(const std::string& value) {
    // Refused input leaves everything as it was. An accepted code is only filled in; sending it
    // still takes the submit button.
    if (locked || view1Active || value.size() != static_cast<std::size_t>(MAX_DIGITS)) return false;
    for (char c : value)
        if (c < '0' || c > '9') return false;
    code = value;
    refreshDigits();
    EnableSubmitButton();
    errorMessage->node().setActive(false);
    return true;
}

bool PhoneLoginModal::PrefillNumber(const std::string& digits) {
    // Works only on the number pane and with a complete number. It makes the next button clickable
    // through refreshNumber() but does not change panes.
    if (locked || !view1Active || digits.size() != static_cast<std::size_t>(kPhoneDigits)) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    phoneNumber = digits;
    refreshNumber();
    return true;
}

void PhoneLoginModal::Init() {
    // Init() may come before start() has measured the width; without a shift both panes would lie
    // on top of each other at x 0.
    if (shift <= 0) start();
    backButton->node().setActive(backButtonActive);
    phoneNumber.clear();
    code.clear();
    refreshNumber();
    view1Active = true;
    // The positions are set directly, so a modal that is opened again does not slide back from the
    // code pane.
    view1->transform().anchoredPosition.x = 0;
    view2->transform().anchoredPosition.x = shift;
    errorMessage->node().setActive(false);
    locked = false;
    setClickable(submitButton, false);
    digitsCanvas->alpha = 1;
    refreshDigits();
}

void PhoneLoginModal::click() { SoundManager::PlayClick(); }

void PhoneLoginModal::refreshNumber() {
    inputField->setText(FormatNumber(phoneNumber));
    setClickable(nextButton, phoneNumber.size() == kPhoneDigits);
}

void PhoneLoginModal::refreshDigits() {
    for (std::size_t i = 0; i < MAX_DIGITS; ++i) {
        // With the code "12", boxes 0 and 1 show their digits and the others their dots.
        const bool empty = i >= code.size();
        dotImgs[i]->setActive(empty);
        digitTxts[i]->setText(empty ? std::string() : std::string(1, code[i]));
    }
}

void PhoneLoginModal::KeyPad(int value) {
    if (locked || value < 0 || value > 9) return;
    click();
    const char digit = static_cast<char>('0' + value);
    if (view1Active) {
        // A digit beyond the full length is dropped, though the key still clicks.
        if (phoneNumber.size() < kPhoneDigits) phoneNumber += digit;
        refreshNumber();
    } else {
        if (code.size() < MAX_DIGITS) code += digit;
        refreshDigits();
        setClickable(submitButton, code.size() == MAX_DIGITS);
    }
}

void PhoneLoginModal::KeyPadDelete() {
    if (locked) return;
    click();
    if (view1Active) {
        if (!phoneNumber.empty()) phoneNumber.pop_back();
        refreshNumber();
    } else if (!code.empty()) {
        code.pop_back();
        refreshDigits();
        // After a deletion the code is always short of a digit, so it cannot be submitted. The
        // error goes too, since it concerned the code now being changed.
        DisableSubmitButton();
        errorMessage->node().setActive(false);
    }
}

void PhoneLoginModal::NextButton() {
    // The button is clickable only with a whole number; a stray call does nothing either.
    if (locked || phoneNumber.size() != kPhoneDigits) return;
    click();
    // The pane changes before the callback runs, so the callback already finds the modal on the
    // code step.
    view1Active = false;
    run(&ModalInfo::btn1Callback);
    // A code left from an earlier pass is removed, so going back and then on again starts with
    // empty boxes.
    code.clear();
    DisableSubmitButton();
    refreshDigits();
    // Shown here even when the number pane hides it, because on this pane it leads back to the
    // number.
    backButton->node().setActive(true);
}

void PhoneLoginModal::SubmitButton() {
    if (locked || code.size() != MAX_DIGITS) return;
    click();
    run(&ModalInfo::btn2Callback);
}

void PhoneLoginModal::BackButton() {
    if (locked) return;
    click();
    errorMessage->node().setActive(false);
    if (view1Active) {
        Close();
        return;
    }
    // The number is kept, so it can be corrected instead of typed again.
    view1Active = true;
    backButton->node().setActive(backButtonActive);
}

void PhoneLoginModal::SkipButton() {
    click();
    Close();
}

void PhoneLoginModal::SignInWithUsername() {
    click();
    // The modal stays open here; closing it is left to the callback.
    run(&ModalInfo::btn3Callback);
}

void PhoneLoginModal::LoginWithFacebook() {
    click();
    run(&ModalInfo::btn4Callback);
}

void PhoneLoginModal::Close() {
    // The close callback belongs to the request being closed, even if closing shows the next.
    const std::shared_ptr<ModalInfo> request = info;
    if (ModalManager::instance) {
        ModalManager::instance->Close();
    } else {
        node().setActive(false);
    }
    // The saved pointer is needed because the manager may have put a next request of the same name
    // into info by now. It also keeps the callback alive while it runs.
    if (request && request->closeCallback) request->closeCallback(node());
}

void PhoneLoginModal::HideBackButtonAndOldSignin() {
    backButtonActive = false;
    backButton->node().setActive(false);
    oldSignIn->node().setActive(false);
}

void PhoneLoginModal::EnableSubmitButton() {
    setClickable(submitButton, true);
    // The pulse in update() may have stopped at any opacity, so the boxes are made opaque again.
    digitsCanvas->alpha = 1;
}

void PhoneLoginModal::DisableSubmitButton() { setClickable(submitButton, false); }

void PhoneLoginModal::ShowSkipButton() {
    // If the layout hides the button, the first call leaves it hidden and only sets the flag;
    // later calls show it.
    if (showSkipButton) skipButton->node().setActive(true);
    showSkipButton = true;
}

void PhoneLoginModal::HideSkipButton() { skipButton->node().setActive(false); }

bool PhoneLoginModal::nextEnabled() const { return nextButton->interactable; }
bool PhoneLoginModal::submitEnabled() const { return submitButton->interactable; }
bool PhoneLoginModal::errorShown() const { return errorMessage->node().activeSelf(); }
std::string PhoneLoginModal::displayedNumber() const { return inputField->text(); }

void PhoneLoginModal::update() {
    BaseModal::update();
    const float dt = static_cast<float>(deltaTime());
    // Each frame covers a share of the remaining way; the limit lets a frame longer than 0.125 s
    // land on the target instead of passing it.
    const float k = std::clamp(8.f * dt, 0.f, 1.f);
    float& x1 = view1->transform().anchoredPosition.x;
    float& x2 = view2->transform().anchoredPosition.x;
    // The number pane leaves to the left and the code pane comes in from the right; going back
    // reverses both.
    x1 += ((view1Active ? 0.f : -shift) - x1) * k;
    x2 += ((view1Active ? shift : 0.f) - x2) * k;
    // HideBackButtonAndOldSignin() clears this flag, which also stops this line from turning the
    // old sign-in button on again.
    if (backButtonActive) oldSignIn->node().setActive(view1Active);
    // Verifying: the boxes pulse between 0.25 and 1 every 0.75 s.
    if (code.size() == MAX_DIGITS && !submitButton->interactable) {
        // A full code with a disabled submit button counts as being verified. At time 0.5 s t is
        // 1.0 and ping 0.5, giving an opacity of 0.75; the peak is at t 0.75, where it reaches 1.
        const double t = std::fmod(2.0 * time(), 1.5);
        const double ping = t < 0.75 ? t : 1.5 - t;
        digitsCanvas->alpha = static_cast<float>(0.25 + ping);
    }
}

}  // namespace zorvex
