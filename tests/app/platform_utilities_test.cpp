// The shared platform helpers: the permission helpers ask the installed permission service, the log facade keeps only errors, and
// scaffolding objects leave a scene loaded beside another.
#include <gtest/gtest.h>

#include "app/utils/debugx.h"
#include "app/utils/disposable_scene_objects.h"
#include "app/utils/kelvo_utils.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/permissions.h"
#include "platform/sim/headless_ui.h"
#include "platform/sim/permissions/sandbox_permissions.h"

namespace zorvex {
namespace {

// Members are built in declaration order and torn down in reverse, and each takes the one before
// it by reference: the engine needs the clock, the user interface needs the engine.
class PlatformUtilities : public ::testing::Test {
protected:
    SimClock clock;
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
};

TEST_F(PlatformUtilities, PermissionHelpersAskTheDeviceAndTheDesktopGrantsAll) {
    // Asked before the test installs a device service, so this is the default answer: permission
    // is granted and there is nothing to explain.
    EXPECT_FALSE(KelvoUtils::ShouldShowRequestPermissionRationale(permission::READ_CONTACTS));
    EXPECT_TRUE(Permissions::current().granted(permission::READ_CONTACTS)) << "a desktop has no runtime permissions";

    auto device = std::make_shared<sim::SandboxPermissions>(engine);
    // The service is shared by the whole process. install hands back the one it replaces, which
    // the last line of the test puts in place again for later tests.
    auto previous = Permissions::install(device);
    // The scripted refusal serves both requests below. Each is followed by two frames before its
    // result is read.
    device->scriptAnswer(sim::SandboxPermissions::Answer::Deny);
    device->request(permission::READ_CONTACTS);
    ui.automation().frames(2);
    EXPECT_FALSE(device->granted(permission::READ_CONTACTS));
    EXPECT_TRUE(KelvoUtils::ShouldShowRequestPermissionRationale(permission::READ_CONTACTS)) << "refused once: explain";
    device->request(permission::READ_CONTACTS);  // refused again: for good
    ui.automation().frames(2);
    // The rationale is false at both ends: before the first request and after the final refusal.
    // It is true only between the two, so false alone does not tell whether the player was ever
    // asked.
    EXPECT_FALSE(KelvoUtils::ShouldShowRequestPermissionRationale(permission::READ_CONTACTS));
    // The settings screen is the way back.
    device->grantInSettings(permission::READ_CONTACTS);
    KelvoUtils::OpenAndroidSettings();
    ui.automation().frames(2);
    EXPECT_EQ(device->settingsOpened, 1);
    EXPECT_TRUE(device->granted(permission::READ_CONTACTS));
    Permissions::install(previous);
}

TEST_F(PlatformUtilities, DebugxKeepsOnlyErrors) {
    LogCapture logs;
    Debugx::Log("hello");
    Debugx::LogWarning("careful");
    Debugx::LogFormat("{0}", 1);
    Debugx::Assert(false, "never mind");
    Debugx::LogError("broken", "board");
    Debugx::LogException(std::runtime_error("thrown"));
    // Six calls were made and two lines remain, so the failed Assert neither threw nor logged.
    ASSERT_EQ(logs.lines().size(), 2u);
    EXPECT_EQ(logs.lines()[0].level, LogLevel::Error);
    // The second argument of LogError appears in brackets after the message.
    EXPECT_NE(logs.lines()[0].text.find("broken (board)"), std::string::npos);
    EXPECT_NE(logs.lines()[1].text.find("thrown"), std::string::npos);
}

TEST_F(PlatformUtilities, ScaffoldingGoesWhenItsSceneIsLoadedBesideAnother) {
    DisposableSceneObjects::registerType();
    // The scene's name decides its root, so "alone" yields aloneRoot with a Scaffold child, and
    // the two scenes can be told apart by path.
    ui.scenes().setSceneSource([](const std::string& name, scene::Scene& s) {
        scene::Node& root = s.createRoot(name + "Root");
        root.addChild("Scaffold")->addComponent<DisposableSceneObjects>();
        return true;
    });
    ui.scenes().loadScene("alone");
    ui.automation().frames(2);
    EXPECT_NE(ui.automation().findOptional("aloneRoot/Scaffold"), nullptr) << "a scene run on its own keeps it";
    ui.scenes().loadScene("beside", scene::LoadMode::Additive);
    ui.automation().frames(2);
    // The root is checked first: it shows that the scene did load, so the absent Scaffold below
    // was removed rather than never created.
    EXPECT_NE(ui.automation().findOptional("besideRoot"), nullptr);
    EXPECT_EQ(ui.automation().findOptional("besideRoot/Scaffold"), nullptr);
}

}  // namespace
}  // namespace zorvex
