// The 26 templates: their sizes, texts and colours, a layout check of every one of them as it
// is drawn (texts fit their boxes, buttons are big enough and do not overlap, the window is on
// screen), and a picture of each in the build folder (gallery/NN-Type.png).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs/dialog_gallery.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_renderer.h"

#include <SDL2/SDL.h>
#include "tests/app/dialog_fixture.h"

namespace zorvex::dialog_test {
namespace {

using W = PopupWindowControl;
using namespace popup_colors;

struct TemplateCase {
    PopupType type;
    float width, height;
    const char* title;  // nullptr: no window title
    const char* button1;
    scene::Color button1Color;
    const char* button2;  // nullptr: hidden
    float y;
};

const TemplateCase kTemplates[] = {
    {PopupType::Simple, 1150, 1020, "Title", "Okay", BUTTONCOLOR_GREEN, nullptr, 162},
    {PopupType::Dual, 1150, 1020, "Title", "Yes", BUTTONCOLOR_GREEN, "No", 162},
    {PopupType::Triple, 1150, 1120, "Title", "Yes", BUTTONCOLOR_GREEN, "No", 162},
    {PopupType::Notification, 1100, 1020, nullptr, "Okay", BUTTONCOLOR_ORANGE, nullptr, 162},
    {PopupType::SignUp, 1100, 1590, "Sign Up", "Login", BUTTONCOLOR_ORANGE, nullptr, 125},
    {PopupType::SignIn, 1100, 1020, "Login", "Login", BUTTONCOLOR_GREEN, nullptr, 132},
    {PopupType::UserName, 1100, 1000, "New Player", "Save", BUTTONCOLOR_ORANGE, nullptr, 132},
    {PopupType::Help, 1220, 1630, "Help", "Close", BUTTONCOLOR_ORANGE, nullptr, -35},
    {PopupType::Highscore, 1100, 1020, "New High Score", "Send", BUTTONCOLOR_GREEN, nullptr, 162},
    {PopupType::RateUs, 1100, 1080, "Rate Us", "Not Now", BUTTONCOLOR_CYAN, nullptr, 120},
    {PopupType::DailyHighest, 1140, 860, nullptr, "Okay", BUTTONCOLOR_ORANGE, nullptr, -30},
    {PopupType::DailyWon, 1140, 860, nullptr, "Claim My Prize", BUTTONCOLOR_GREEN, nullptr, -10},
    {PopupType::Welcome, 1140, 820, nullptr, "Play", BUTTONCOLOR_GREEN, nullptr, -10},
    {PopupType::Warning, 1140, 1020, "<b><size=80>Someone Beat\n\n</size><size=160>Your Score</size></b>", "Play Again",
     BUTTONCOLOR_GREEN, nullptr, 70},
    {PopupType::UndoInvite, 1190, 1230,
     "<size=160>Undo</size><size=40>\n\n</size><size=80>Get 1 Undo For Every Friend You Invite!</size>", "Invite By Text Msg",
     BUTTONCOLOR_ORANGE, nullptr, -5},
    {PopupType::ChallengeList, 1100, 1160, "Challenge\n<size=90>This User?</size>", "Select", BUTTONCOLOR_GREEN, nullptr, 110},
    {PopupType::ChallengeAlert, 1100, 1390, "Challenge", "Accept", BUTTONCOLOR_GREEN, "Decline", 110},
    {PopupType::ChallengeSetup, 1100, 1390, "Challenge\n<size=90>This User?</size>", "Challenge", BUTTONCOLOR_GREEN, nullptr, 110},
    {PopupType::ChallengePlay, 1160, 1490, nullptr, "Play", BUTTONCOLOR_GREEN, nullptr, 110},
    {PopupType::Offerwall, 1000, 1020, nullptr, "Accept", BUTTONCOLOR_GREEN, "Skip", 162},
};

TEST_F(DialogTest, EveryTemplateHasItsSizeTitleButtonsAndPlace) {
    openService();
    for (const TemplateCase& c : kTemplates) {
        SCOPED_TRACE(std::string(popupTypeName(c.type)));
        W::ShowTemplate(c.type, W::NONE);
        ui.frame();
        PopupWindow& w = persistent();
        EXPECT_EQ(w._type, c.type);
        EXPECT_EQ(w.panelSize(), (scene::Vec2{c.width, c.height}));
        EXPECT_FLOAT_EQ(w.panelY(), c.y);
        EXPECT_EQ(ui.isActive(kPanel + "/Title"), c.title != nullptr);
        if (c.title) {
            EXPECT_EQ(ui.text(kPanel + "/Title"), c.title);
        }
        EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button1"), c.button1);
        EXPECT_EQ(w.button1->color(), c.button1Color);
        EXPECT_EQ(ui.isActive(kPanel + "/Buttons/Bottom/Button2"), c.button2 != nullptr);
        if (c.button2) {
            EXPECT_EQ(ui.text(kPanel + "/Buttons/Bottom/Button2"), c.button2);
        }
        EXPECT_EQ(w.window->color, isUndoType(c.type) ? WINDOWCOLOR_GREEN : WINDOWCOLOR_CYAN);
        PopupWindow::Close();
    }
}

TEST_F(DialogTest, TheUndoFamilyIsGreenExceptDuringTheTutorial) {
    openService();
    const PopupType undo[] = {PopupType::UndoAlert, PopupType::UndoAlert2, PopupType::UndoTutorial1, PopupType::UndoTutorial2,
                              PopupType::UndoTutorial3, PopupType::UndoInvite};
    for (bool tutorial : {false, true}) {
        TutorialFlag::SetStub(tutorial);
        for (PopupType t : undo) {
            SCOPED_TRACE(std::string(popupTypeName(t)) + (tutorial ? " in the tutorial" : ""));
            W::ShowTemplate(t, W::NONE);
            EXPECT_EQ(persistent().window->color, tutorial ? WINDOWCOLOR_CYAN : WINDOWCOLOR_GREEN);
            if (t != PopupType::UndoInvite) {
                EXPECT_EQ(persistent().popupContent->frame->sprite, tutorial ? "frame_blue" : "frame_green");
                EXPECT_TRUE(ui.isActive(kPanel + "/Content/Frame/TapToContinue"));
                EXPECT_EQ(ui.text(kPanel + "/Title"), "<size=160>Undo</size>");
            }
            EXPECT_EQ(persistent().titleLabel.shadow()->color, LABELCOLOR_GREEN);
            PopupWindow::Close();
        }
    }
    // Built again as an ordinary dialog, the window is cyan.
    W::ShowTemplate(PopupType::Simple, W::NONE);
    EXPECT_EQ(persistent().window->color, WINDOWCOLOR_CYAN);
}

TEST_F(DialogTest, DailyWonNamesTodayWithoutTheWeekday) {
    EXPECT_EQ(afterFirstComma("Tuesday, December 23, 2026"), " December 23, 2026");
    EXPECT_EQ(afterFirstComma("no comma"), "no comma");
    openService();
    clock.setUtc(std::chrono::sys_days{std::chrono::year{2026} / 6 / 3} + std::chrono::hours{15});
    W::ShowTemplate(PopupType::DailyWon, W::NONE);
    const std::string text = ui.text(kPanel + "/Content/Frame/Message/Text");
    EXPECT_EQ(text, "<b>Congratulations!\nYou won the Daily High Score for June 3, 2026</b>");
    EXPECT_NE(text.find("June 3, 2026"), std::string::npos) << text;
    EXPECT_EQ(text.find("  "), std::string::npos) << text;
    EXPECT_EQ(text.find("Wednesday"), std::string::npos) << text;
}

TEST_F(DialogTest, ContentSettersIgnoreIndexesPastTheirPartsAndAnEmptyFrameIsTransparent) {
    openService();
    W::ShowTemplate(PopupType::SignIn, W::NONE);
    PopupContent& c = *persistent().popupContent;
    std::vector<std::string> before;
    for (int i = 0; i < PopupContent::MAX_INPUTFIELDS; ++i) before.push_back(c.GetInputField(i)->placeholder());
    c.SetInputField(4, "Extra", scene::InputField::ContentType::Password);
    c.SetInputField(-1, "Extra", scene::InputField::ContentType::Password);
    for (int i = 0; i < PopupContent::MAX_INPUTFIELDS; ++i) EXPECT_EQ(c.GetInputField(i)->placeholder(), before[static_cast<std::size_t>(i)]);
    EXPECT_EQ(c.GetInputField(4), nullptr);

    PopupWindow::Close();
    W::ShowTemplate(PopupType::Help, W::NONE);
    c.SetButton(5, "Sixth", BUTTONCOLOR_GREEN);
    c.SetButtonAction(5, [] { FAIL(); }, 0);
    for (int i = 0; i < PopupContent::MAX_BUTTONS; ++i) EXPECT_NE(c.GetButton(i)->text(), "Sixth");
    EXPECT_EQ(c.GetButton(5), nullptr);
    EXPECT_EQ(ui.text(kPanel + "/Content/Frame/Buttons/[Button5]"), "FAQ");

    PopupWindow::Close();
    W::ShowTemplate(PopupType::ChallengeList, W::NONE);  // frame none
    EXPECT_TRUE(ui.isActive(kPanel + "/Content/Frame"));
    EXPECT_EQ(c.frame->color, scene::Color::clear());
    c.SetFrameImage("no_such_picture");
    EXPECT_EQ(c.frame->color, scene::Color::clear());
    c.SetFrameImage("frame_white");
    EXPECT_EQ(c.frame->color, scene::Color::white());
}

TEST_F(DialogTest, HeaderIconsShowOnlyWhereThereIsAChildOrAPicture) {
    openService();
    W::ShowTemplate(PopupType::Notification, W::NONE);
    PopupHeader& h = *persistent().popupIcon;
    EXPECT_TRUE(h.node().activeSelf());
    EXPECT_EQ(h.image->sprite, "icon_notification");
    EXPECT_TRUE(h.image->node().activeSelf());

    PopupWindow::Close();
    W::ShowTemplate(PopupType::ChallengeAlert, W::NONE);
    EXPECT_TRUE(ui.isActive(kPanel + "/Header/Portrait"));
    EXPECT_FALSE(h.image->node().activeSelf());

    // Without the child of its name, the portrait (which has no picture) hides the header.
    scene::Node& bare = scenes.activeScene().createRoot("BareHeader");
    bare.addChild("Undo");
    auto& header = bare.addComponent<PopupHeader>();
    header.SetActive(false);
    header.SetIcon(PopupHeaderType::Portrait, 90);
    EXPECT_FALSE(bare.activeSelf());
    header.SetIcon(PopupHeaderType::Undo, 0);
    EXPECT_TRUE(bare.activeSelf());
    EXPECT_TRUE(bare.find("Undo").activeSelf());
    header.SetActive(false);
    header.SetIcon(static_cast<PopupHeaderType>(42), 90);
    EXPECT_FALSE(bare.activeSelf());
}

// What a player would call a broken dialog: text spilling out of its box, buttons too small to
// hit or on top of each other, a window off the screen.
void expectSoundLayout(scene::SceneManager& scenes, const PopupWindow& w) {
    const scene::Rect canvas{0, 0, scene::kReferenceWidth, scene::kReferenceHeight};
    const scene::Rect panel = w.windowTrans->worldRect();
    EXPECT_GE(panel.xMin(), canvas.xMin() - 1);
    EXPECT_LE(panel.xMax(), canvas.xMax() + 1);
    EXPECT_GE(panel.yMin(), canvas.yMin() - 1);
    EXPECT_LE(panel.yMax(), canvas.yMax() + 1);
    std::vector<scene::Rect> buttons;
    for (const scene::DrawItem& item : scenes.drawList()) {
        if (item.node->root() != &w.node()) continue;
        if (item.text && !item.text->text().empty() && item.alpha > 0) {
            EXPECT_TRUE(item.text->fitsBox()) << item.node->path() << ": \"" << item.text->text() << "\" does not fit "
                                              << item.node->size().x << " x " << item.node->size().y;
        }
        if (item.image && item.node->getComponent<scene::Button>() && item.node->name().rfind("Button", 0) == 0 &&
            item.node->name() != "ButtonUp" && item.node->name() != "ButtonDown") {
            EXPECT_GE(item.world.height, 120.f) << item.node->path() << " is too small to tap";
            for (const scene::Rect& other : buttons)
                EXPECT_FALSE(other.overlaps(item.world)) << item.node->path() << " overlaps another button";
            buttons.push_back(item.world);
        }
    }
}

TEST_F(DialogTest, WindowTitlesAndTheScoreKeepTheLargestSizeThatFits) {
    openService();
    // A title one line long a little past the panel's width is drawn a little smaller on one
    // line, not wrapped and shrunk to a caption.
    for (const char* title : {"Return To Main Menu", "Not Enough Undos", "Sorry"}) {
        SCOPED_TRACE(title);
        W::ShowDualDialog(title, "m", {}, {}, std::nullopt, std::nullopt, W::NONE);
        settle();
        scene::Node& t = ui.find(kPanel + "/Title");
        EXPECT_GE(t.transform().localScale.x, 0.85f);
        EXPECT_LE(t.transform().localScale.x, 1.f);
        const scene::Text& text = *t.getComponent<scene::Text>();
        EXPECT_EQ(text.layout().lineCount, 1);
        EXPECT_TRUE(text.fitsBox());
        PopupWindow::Close();
    }
    // A title that cannot fit at full size still fits its box.
    W::ShowDualDialog("A title far too long to be read on one line of this dialog window at all", "m", {}, {}, std::nullopt,
                      std::nullopt, W::NONE);
    settle();
    EXPECT_TRUE(ui.find(kPanel + "/Title").getComponent<scene::Text>()->fitsBox());
    PopupWindow::Close();

    // The score, alone in its frame, is drawn at its own size (not shrunk to the frame's
    // height) in the frame's middle, and a long one shrinks to the frame's width.
    W::ShowTemplate(PopupType::Highscore, W::NONE);
    PopupContent& c = *persistent().popupContent;
    struct Score {
        const char* text;
        float atLeast;  // the font size it is drawn at, at least (shrunk to its height: 172)
    };
    for (const Score& score : {Score{"0", 350}, Score{"12,480", 240}, Score{"1,234,567,890", 30}}) {
        SCOPED_TRACE(score.text);
        c.titleLabel.setText(score.text);
        settle();
        const scene::Text& text = *c.titleLabel._textPro;
        const scene::Rect frame = c.frame->node().worldRect();
        const scene::Rect label = c.titleLabel.trans->worldRect();
        EXPECT_NEAR(label.y + label.height / 2, frame.y + frame.height / 2, 1.f);
        EXPECT_TRUE(text.fitsBox());
        EXPECT_GE(text.effectiveFontSize(), score.atLeast);
        EXPECT_LE(text.effectiveFontSize(), 350.f);
        EXPECT_LE(label.width, frame.width);
    }
}

// WCAG's contrast ratio of two colours (1 to 21).
float contrast(std::array<int, 3> a, std::array<int, 3> b) {
    auto luminance = [](std::array<int, 3> c) {
        float out = 0;
        const float weight[] = {0.2126f, 0.7152f, 0.0722f};
        for (int i = 0; i < 3; ++i) {
            const float v = static_cast<float>(c[static_cast<std::size_t>(i)]) / 255.f;
            out += weight[i] * (v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f));
        }
        return out;
    };
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST_F(DialogTest, ContentTextsStandOutFromTheirFrame) {
    // The frame as drawn beside its texts, against the colour of each text on it: the score in
    // gold on a gold frame or white words on a pale green one cannot be read at a glance.
    scenes.activeScene();
    AddGalleryBackdrop(scenes);
    openService();
    for (int t = 0; t < kPopupTypeCount; ++t) {
        const auto type = static_cast<PopupType>(t);
        for (bool tutorial : {false, true}) {
            SCOPED_TRACE(GalleryName(type) + (tutorial ? " (tutorial)" : ""));
            TutorialFlag::SetStub(tutorial);
            ASSERT_TRUE(ShowGallerySample(type).IsDone());
            ui.advance(0.4);
            PopupContent& c = *persistent().popupContent;
            if (c.frame->color.a == 0 || !c.frame->node().activeInHierarchy()) continue;
            SDL_Surface* s = sdl::renderToSurface(scenes, 540, 960);
            ASSERT_NE(s, nullptr);
            const sdl::SceneRenderer::View v = sdl::SceneRenderer::fit(540, 960);
            const scene::Rect f = c.frame->node().worldRect();
            // Inside the frame's left edge, halfway up: clear of its corner stars and its texts.
            const int x = static_cast<int>(v.offsetX + (f.x + 30) * v.scale);
            const int y = static_cast<int>((scene::kReferenceHeight - (f.y + f.height / 2)) * v.scale);
            Uint8 r, g, b, a;
            SDL_GetRGBA(static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b, &a);
            SDL_FreeSurface(s);
            const std::array<int, 3> behind{r, g, b};
            // Body text wants 3:1; a content title is big and bold and reads at 2:1 (the palette's
            // title blue on white is 2.3:1).
            for (auto [label, least] : {std::pair{&c.titleLabel, 2.f}, std::pair{&c.messageLabel, 3.f}}) {
                if (!label->trans->activeInHierarchy() || label->text().empty()) continue;
                const scene::Color k = label->color();
                const std::array<int, 3> ink{static_cast<int>(k.r * 255), static_cast<int>(k.g * 255), static_cast<int>(k.b * 255)};
                EXPECT_GE(contrast(ink, behind), least) << label->trans->path() << " \"" << label->text() << "\" on rgb(" << behind[0]
                                                       << ", " << behind[1] << ", " << behind[2] << ")";
            }
        }
    }
    TutorialFlag::SetStub(false);
}

TEST_F(DialogTest, ButtonsStandOutFromTheWindowTheySitOn) {
    // A button's edge as drawn, against the window just beside it: a green button on the green
    // undo window, or a cyan one on a cyan window, must still show where it is.
    scenes.activeScene();
    AddGalleryBackdrop(scenes);
    openService();
    const int width = static_cast<int>(scene::kReferenceWidth), height = static_cast<int>(scene::kReferenceHeight);
    int checked = 0;
    for (int t = 0; t < kPopupTypeCount; ++t) {
        const auto type = static_cast<PopupType>(t);
        SCOPED_TRACE(GalleryName(type));
        ASSERT_TRUE(ShowGallerySample(type).IsDone());
        ui.advance(0.4);
        SDL_Surface* s = sdl::renderToSurface(scenes, width, height);
        ASSERT_NE(s, nullptr);
        auto pixel = [s](float x, float y) {
            Uint8 r, g, b, a;
            const int px = static_cast<int>(x), py = static_cast<int>(scene::kReferenceHeight - y);
            SDL_GetRGBA(static_cast<Uint32*>(s->pixels)[py * (s->pitch / 4) + px], s->format, &r, &g, &b, &a);
            return std::array<int, 3>{r, g, b};
        };
        for (const scene::DrawItem& item : scenes.drawList()) {
            if (item.node->root() != &persistent().node() || !item.image || !item.node->getComponent<scene::Button>()) continue;
            if (item.node->parent() && item.node->parent()->name() == "Buttons") continue;  // on the white frame
            const std::string& name = item.node->name();
            if (name.rfind("Button", 0) != 0 || name == "ButtonUp" || name == "ButtonDown") continue;
            // The edge: the band of the button's first 16 units that stands out most.
            const float y = item.world.y + item.world.height / 2;
            const auto window = pixel(item.world.x - 24, y);
            std::array<int, 3> edge = pixel(item.world.x, y);
            for (float dx = 1; dx < 16; ++dx)
                if (const auto p = pixel(item.world.x + dx, y); contrast(p, window) > contrast(edge, window)) edge = p;
            EXPECT_GE(contrast(edge, window), 2.5f) << item.node->path() << ": edge rgb(" << edge[0] << ", " << edge[1] << ", "
                                                    << edge[2] << ") beside rgb(" << window[0] << ", " << window[1] << ", "
                                                    << window[2] << ")";
            ++checked;
        }
        SDL_FreeSurface(s);
    }
    EXPECT_GE(checked, 30);
}

TEST_F(DialogTest, EveryButtonOfEveryDialogAnswersWithTheClick) {
    // Each button a player can tap on any template, as the game shows it: the tap plays the
    // click sound, whatever the button then does (close, page, pick a star, count up).
    openService();
    int buttons = 0;
    for (int t = 0; t < kPopupTypeCount; ++t) {
        const auto type = static_cast<PopupType>(t);
        SCOPED_TRACE(GalleryName(type));
        ASSERT_TRUE(ShowGallerySample(type).IsDone());
        settle();
        std::vector<std::string> paths;
        for (const scene::DrawItem& item : scenes.drawList()) {
            if (item.node->root() != &persistent().node() || !item.hittable) continue;
            const auto* b = item.node->getComponent<scene::Button>();
            if (!b || !b->interactable) continue;
            // The content picture is a button only where a tap on it does something.
            if (item.node == &persistent().popupContent->image->node() && !persistent().popupContent->imageButtonAction) continue;
            paths.push_back(item.node->path());
        }
        for (const std::string& path : paths) {
            SCOPED_TRACE(path);
            ASSERT_TRUE(ShowGallerySample(type).IsDone());
            settle();
            const int before = clicks();
            ASSERT_TRUE(ui.tap(path)) << ui.lastError();
            ui.frame();
            EXPECT_GE(clicks(), before + 1);
            ++buttons;
        }
    }
    EXPECT_GE(buttons, 40);  // the close buttons, bottom rows, help's five, the wager's arrows ...
}

TEST_F(DialogTest, WindowFrameHasNoSeamsWhereItsSlicesMeet) {
    // The window is a nine-slice picture whose piece edges fall between pixels at 540 x 960.
    // A column down its left border, clear of everything drawn on it, changes colour smoothly:
    // a seam is a sudden step between two neighbouring pixels.
    openService();
    ASSERT_TRUE(ShowGallerySample(PopupType::SignUp).IsDone());
    ui.advance(0.4);
    SDL_Surface* s = sdl::renderToSurface(scenes, 540, 960);
    ASSERT_NE(s, nullptr);
    const sdl::SceneRenderer::View v = sdl::SceneRenderer::fit(540, 960);
    const scene::Rect panel = ui.find(part(persistent(), "")).worldRect();
    const int x = static_cast<int>(v.offsetX + (panel.x + 16) * v.scale);
    const int top = static_cast<int>((scene::kReferenceHeight - (panel.yMax() - 90)) * v.scale);
    const int bottom = static_cast<int>((scene::kReferenceHeight - (panel.y + 40)) * v.scale);
    auto pixel = [s, x](int y) {
        Uint8 r, g, b, a;
        SDL_GetRGBA(static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b, &a);
        return std::array<int, 3>{r, g, b};
    };
    int steps = 0;
    for (int y = top; y < bottom; ++y) {
        const auto a = pixel(y), b = pixel(y + 1);
        for (int c = 0; c < 3; ++c) steps += std::abs(a[c] - b[c]) > 6 ? 1 : 0;
    }
    EXPECT_EQ(steps, 0) << "column x=" << x << " from y=" << top << " to " << bottom;
    SDL_FreeSurface(s);
}

std::filesystem::path galleryFolder() {
    // Next to the test programs, in the build folder: build-*/gallery.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path build = ec ? std::filesystem::current_path() / "build" : exe.parent_path().parent_path();
    return build / "gallery";
}

TEST_F(DialogTest, GalleryEveryTemplateIsLaidOutSoundlyAndPictured) {
    scenes.activeScene();
    AddGalleryBackdrop(scenes);
    openService();
    const std::filesystem::path folder = galleryFolder();
    std::filesystem::create_directories(folder);
    for (int t = 0; t < kPopupTypeCount; ++t) {
        const auto type = static_cast<PopupType>(t);
        SCOPED_TRACE(GalleryName(type));
        ASSERT_TRUE(ShowGallerySample(type).IsDone());
        ui.advance(0.4);  // the window has scaled in
        ASSERT_TRUE(PopupWindow::IsVisible());
        expectSoundLayout(scenes, persistent());
        const std::string file = (folder / (GalleryName(type) + ".png")).string();
        ASSERT_TRUE(sdl::saveScreenshot(scenes, file, 540, 960)) << file;
        EXPECT_GT(std::filesystem::file_size(file), 10000u);
    }
}

}  // namespace
}  // namespace zorvex::dialog_test
