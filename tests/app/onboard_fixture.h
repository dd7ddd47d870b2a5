#pragma once
// The onboarding screens headless: the modal manager prefab in a scene (with the phone sign-in
// it makes on demand), the carousel prefabs, and the push sandbox installed as the device's.
#include "app/onboard/modal_manager.h"
#include "app/onboard/onboard.h"
#include "app/onboard/phone_login_modal.h"
#include "platform/push.h"
#include "platform/sim/push/sandbox_push.h"
#include "tests/app/dialog_fixture.h"

namespace zorvex::dialog_test {

inline const std::string kManager = "Canvas/ModalManager";
inline const std::string kPhone = "Canvas/ModalManager/PhoneLogin";

class OnboardTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        RegisterDialogControllers();
        RegisterOnboardControllers();
        previousPush = PushNotifications::install(push);
        canvas = &scenes.activeScene().createRoot("Canvas");
        canvas->transform().anchorMin = {0, 0};
        canvas->transform().anchorMax = {1, 1};
        canvas->transform().sizeDelta = {0, 0};
        canvas->addComponent<scene::Canvas>();
        ASSERT_NE(scene::Resources::instantiate("Prefabs/ModalManager", canvas), nullptr);
        ui.frame();
        ASSERT_NE(ModalManager::instance, nullptr);
    }
    void TearDown() override {
        PushNotifications::install(previousPush);
        DialogTest::TearDown();
    }

    // Opens the phone sign-in as the start-up does and lets it initialise.
    PhoneLoginModal& openPhone(std::shared_ptr<ModalInfo>* request = nullptr) {
        ModalManager::instance->CloseAll();
        auto info = ModalManager::instance->Open("PhoneLogin");
        EXPECT_NE(info, nullptr);
        if (request) *request = info;
        ui.frames(2);
        return *ui.find(kPhone).getComponent<PhoneLoginModal>();
    }
    PhoneLoginModal& phone() { return *ui.find(kPhone).getComponent<PhoneLoginModal>(); }
    void key(char digit) { ASSERT_TRUE(ui.tap(kPhone + "/Keypad/Key" + std::string(1, digit))) << ui.lastError(); }
    void keys(const std::string& digits) {
        for (char d : digits) key(d);
    }
    void del() { ASSERT_TRUE(ui.tap(kPhone + "/Keypad/Delete")) << ui.lastError(); }
    bool tapPhone(const std::string& part) { return ui.tap(kPhone + "/" + part); }
    // Types a whole number and moves on to the code view.
    void toCodeView(const std::string& number = "5551234567") {
        keys(number);
        ASSERT_TRUE(tapPhone("View1/NextButton")) << ui.lastError();
        ui.advance(1.0);  // the views slide over
    }

    std::shared_ptr<sim::SandboxPush> push = std::make_shared<sim::SandboxPush>(engine);
    std::shared_ptr<PushNotifications> previousPush;
    scene::Node* canvas = nullptr;
};

}  // namespace zorvex::dialog_test
