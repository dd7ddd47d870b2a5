// The share sheet's test mode: headless it answers the scripted choice from the next frame on;
// in the window it is a chooser over the game that a tap answers.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/share_sheet.h"
#include "platform/sim/headless_ui.h"
#include "platform/sim/share/sandbox_share_sheet.h"

namespace zorvex {
namespace {

using sim::SandboxShareSheet;

// One entry is added per call of the done callback, so the list's size shows how often the sheet
// answered and its order shows which share was answered first.
struct Answer {
    ShareResult result;
    std::string target;
};

class ShareSheetTest : public ::testing::Test {
protected:
    void SetUp() override { ui.scenes().createScene("Game"); }
    SandboxShareSheet::Done record() {
        // The lambda writes into the fixture's list and copies the target string, so an answer can
        // be checked long after the callback has returned.
        return [this](ShareResult r, const std::string& t) { answers.push_back({r, t}); };
    }
    SimClock clock;
    // Built after the clock and before the UI, because each of these members takes a reference to
    // the one above it; keep this order.
    Engine engine{clock};
    sim::HeadlessUi ui{engine};
    std::vector<Answer> answers;
};

TEST_F(ShareSheetTest, HeadlessItAnswersTheScriptedChoiceAfterTheCall) {
    SandboxShareSheet sheet(engine, false);
    // An empty choice scripts a cancel and holds for one share only: the second share below sets
    // no script and completes.
    sheet.scriptChoice(std::nullopt);
    sheet.share({"Join me", "https://x.example/app/?invite=AB12CD"}, record());
    EXPECT_TRUE(answers.empty()) << "never inside share()";
    ui.automation().frames(2);
    sheet.share({"Join me", "https://x.example/app/?invite=AB12CD"}, record());
    ui.automation().frames(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].result, ShareResult::Cancelled);
    EXPECT_EQ(answers[1].result, ShareResult::Completed);
    EXPECT_EQ(answers[1].target, "Messages") << "unscripted, the first target";
    ASSERT_EQ(sheet.shared.size(), 2u);
    EXPECT_EQ(sheet.shared[1].content.url, "https://x.example/app/?invite=AB12CD");
    EXPECT_EQ(std::string(ShareResultName(ShareResult::Cancelled)), "Cancelled");
}

TEST_F(ShareSheetTest, ASecondShareCancelsTheOneStillOpen) {
    SandboxShareSheet sheet(engine, false);
    sheet.share({"first", "u1"}, record());
    // No frame runs between the two calls, so the first share is still unanswered here. It gets
    // Cancelled, then the second completes, and both stay listed in shared.
    sheet.share({"second", "u2"}, record());
    ui.automation().frames(3);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].result, ShareResult::Cancelled);
    EXPECT_EQ(answers[1].result, ShareResult::Completed);
    ASSERT_EQ(sheet.shared.size(), 2u);
    EXPECT_EQ(sheet.shared[0].content.text, "first");
    EXPECT_EQ(sheet.shared[1].content.text, "second");
}

TEST_F(ShareSheetTest, TheWindowsChooserIsAnsweredByATap) {
    SandboxShareSheet sheet(engine, true);
    scene::Automation& a = ui.automation();
    const std::string root = SandboxShareSheet::kRoot;
    struct Case {
        std::string tap;
        ShareResult result;
        std::string target;
    };
    // The target is compared only for Completed, so the text in the last row is just a note. That
    // row expects Cancelled because of the backdrop tap that follows the title tap.
    const Case cases[] = {{root + "/Panel/Targets/Copy Link", ShareResult::Completed, "Copy Link"},
                          {root + "/Panel/Cancel", ShareResult::Cancelled, ""},
                          {root + "/Panel/Title", ShareResult::Cancelled, "(none: the panel keeps it open)"}};
    for (const Case& c : cases) {
        answers.clear();
        sheet.share({"Join me", "https://x.example/app/?invite=AB12CD"}, record());
        a.frames(1);
        ASSERT_TRUE(sheet.chooserOpen());
        EXPECT_EQ(a.text(root + "/Panel/Url"), "https://x.example/app/?invite=AB12CD");
        a.tapAt(a.find(c.tap).worldRect().center());
        a.frames(2);
        if (c.tap.ends_with("/Title")) {
            EXPECT_TRUE(answers.empty()) << "a tap on the panel itself is no answer";
            ASSERT_TRUE(sheet.chooserOpen());
            // A tap on the dimmed backdrop, beside the panel, cancels.
            a.tapAt({20, 960});
            a.frames(2);
        }
        // The list is emptied at the start of each pass, so a share that answered twice would show
        // up here as 2.
        ASSERT_EQ(answers.size(), 1u) << c.tap;
        EXPECT_EQ(answers[0].result, c.result) << c.tap;
        if (c.result == ShareResult::Completed) {
            EXPECT_EQ(answers[0].target, c.target);
        }
        EXPECT_FALSE(sheet.chooserOpen());
        // chooserOpen() is the sheet's own view; this looks in the scene itself, so nodes left
        // behind are noticed too.
        EXPECT_EQ(a.findOptional(root), nullptr) << "the chooser is gone";
    }
    // Unlike answers, shared is not cleared between passes: three cases leave three entries,
    // cancelled ones included.
    EXPECT_EQ(sheet.shared.size(), 3u);
}

}  // namespace
}  // namespace zorvex
