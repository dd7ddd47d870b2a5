// Screenshots of the onboarding screens, headless: every carousel page, the phone sign-in's
// number view (empty and typed), its code view (empty, typed, and a refused code), the
// leaderboard help, and a notification banner with a confirmation code.
//
//   zorvex-onboard-screens [--out DIR]      (default build/release/screens/onboard)
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "app/launcher/launch_options.h"
#include "app/launcher/launcher.h"
#include "app/launcher/run.h"
#include "app/onboard/code_notification.h"
#include "app/onboard/modal_manager.h"
#include "app/onboard/onboard.h"
#include "app/onboard/phone_login_modal.h"
#include "app/widgets/pattern_animation.h"
#include "platform/log.h"
#include "platform/scene/components.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/push/sandbox_push.h"
#include "tools/screens_session.h"

using namespace zorvex;
using namespace zorvex::launcher;

namespace {

// Builds a small scene by hand inside a headless launcher, drives it through the automation
// interface and saves a PNG after each state. One canvas carries everything in turn: the carousel,
// the phone sign-in, the help panel and the banner, with panels closed or hidden between stages. A
// failed save is kept in status, which becomes the exit code, and the run goes on to the next
// picture. The launcher lives in an inner block, so it is destroyed before its data folder is
// removed.
scene::Node* stretched(scene::Node* n) {
    n->transform().anchorMin = {0, 0};
    n->transform().anchorMax = {1, 1};
    n->transform().sizeDelta = {0, 0};
    return n;
}

// Stands in for the start screen above the carousel.
class StartScreen : public scene::Behaviour {
public:
    // No logic of its own: what it supplies is the registered name, set on the container before
    // the carousel is created there.
    StartScreen() { setRegisteredName("Splash"); }
};

}  // namespace

int main(int argc, char** argv) {
    std::string out = "build/release/screens/onboard";
    // The bound i + 1 < argc guarantees a value after the flag, so a trailing --out is ignored and
    // the default stays. If the flag is given twice, the last value wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--out") out = argv[i + 1];
    Log::setMinimumLevel(LogLevel::Error);
    const Printer print = tools::StdoutPrinter();
    const std::filesystem::path data = tools::ScratchDataFolder("zorvex-onboard-screens-");
    int status = 0;
    {
        std::vector<std::string> args{"zorvex", "--headless", "--data", data.string()};
        LaunchOptions o = tools::GameOptions(args);
        Launcher app(o, FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets"));
        if (!app.start()) {
            std::fprintf(stderr, "zorvex-onboard-screens: %s\n", app.error().c_str());
            return 1;
        }
        scene::Automation& ui = app.automation();
        auto shot = [&](const std::string& name) {
            const std::string file = out + "/" + name + ".png";
            if (SaveShot(app, file, print)) print("wrote " + file);
            else status = 1;
        };

        // A start screen: the backdrop, the carousel in its container, the modal manager.
        scene::Node* canvas = stretched(&app.scenes().createScene("onboard").createRoot("Canvas"));
        canvas->addComponent<scene::Canvas>();
        scene::Node* backdrop = stretched(canvas->addChild("Backdrop"));
        backdrop->addComponent<scene::Image>().color = scene::Color::rgba8(14, 58, 122, 255);
        scene::Node* container = stretched(canvas->addChild("OnboardContainer"));
        // Overrides the full stretch from the line above. With a zero sizeDelta the container now
        // spans 0.22 to 1 of the canvas height, 78% of it.
        container->transform().anchorMin = {0, 0.22f};
        container->addComponent<StartScreen>();
        Onboard* carousel = Onboard::Create(*container);
        scene::Resources::instantiate("Prefabs/ModalManager", canvas);
        ui.frame();
        // The modal manager is reached through its static instance, not through what instantiate
        // returned, so it is tested here before the calls below dereference it.
        if (!carousel || !ModalManager::instance) {
            print("zorvex-onboard-screens: the onboarding prefabs did not load");
            return 1;
        }
        for (int page = 1; page <= 10; ++page) {
            carousel->index = page;
            carousel->center = true;
            // Keeps the timer 60 s ahead of the clock. Only 2 s pass before the picture, so the
            // timer is still in the future when the page is shot, and it is pushed on again for
            // the next page.
            carousel->timer = app.clock().time() + 60;
            ui.advance(2.0);
            // Zero-padded so that the files sort in page order: page 9 gives carousel_09, page 10
            // gives carousel_10.
            shot("carousel_" + std::string(page < 10 ? "0" : "") + std::to_string(page));
        }

        const std::string phone = "Canvas/ModalManager/PhoneLogin";
        ModalManager::instance->CloseAll();
        auto request = ModalManager::instance->Open("PhoneLogin");
        // The handler just switches on the modal's error message, so the refusal in the picture
        // needs no server answer. It is set before the first key is tapped.
        request->SetButton2Callback([](scene::Node& n) {
            // Refused, as the server would refuse a wrong code.
            auto* m = n.getComponent<PhoneLoginModal>();
            m->errorMessage->node().setActive(true);
        });
        ui.advance(0.5);
        shot("phone_number_empty");
        // Digits are entered as taps on the on-screen keypad, each key being a node named after
        // its digit: '5' taps Keypad/Key5.
        for (char d : std::string("5551234567")) ui.tap(phone + "/Keypad/Key" + std::string(1, d));
        ui.advance(0.3);
        shot("phone_number_typed");
        ui.tap(phone + "/View1/NextButton");
        ui.advance(1.5);
        shot("phone_code_empty");
        for (char d : std::string("1234")) ui.tap(phone + "/Keypad/Key" + std::string(1, d));
        ui.advance(0.3);
        shot("phone_code_typed");
        // The code is typed in two parts: 1234 for the picture of a half-typed code, then 56 to
        // make six digits before the submit button is tapped.
        for (char d : std::string("56")) ui.tap(phone + "/Keypad/Key" + std::string(1, d));
        ui.tap(phone + "/View2/SubmitButton");
        ui.advance(0.3);
        shot("phone_code_wrong");

        // The leaderboard help over the menu: no challenge pages, opening at page 3.
        ModalManager::instance->CloseAll();
        container->setActive(false);
        scene::Node* help = scene::Resources::instantiate(Onboard::kHelpPrefab, canvas);
        // A prefab that did not load and one without a carousel inside both leave h null. Either
        // marks the run as failed but still lets the banner be shot.
        if (Onboard* h = help ? help->getComponentInChildren<Onboard>(true) : nullptr) {
            h->HideChallengePanels();
            h->SetInitialIndex(3);
            ui.advance(0.5);
            shot("help_leaderboard");
            help->setActive(false);
        } else {
            print("zorvex-onboard-screens: no help carousel");
            status = 1;
        }

        // A banner as the window shows it.
        auto banners = std::make_shared<sim::SandboxPush>(app.engine(), true);
        // Keeps what was installed before, so that it can be put back after the picture. The
        // sandbox is built on this launcher's engine and should not stay installed once the
        // launcher is gone.
        auto previous = PushNotifications::install(banners);
        banners->postDeviceNotification(CodeNotification::Make("5551234567", "482913"));
        ui.advance(0.3);
        shot("push_banner");
        PushNotifications::install(previous);
    }
    std::error_code ec;
    // The error_code form does not throw on a file system error, and ec is not read, so the
    // clean-up has no effect on the exit code.
    std::filesystem::remove_all(data, ec);
    return status;
}
