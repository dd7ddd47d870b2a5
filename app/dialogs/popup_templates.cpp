// The 26 dialog templates: panel size, window title, header icon, frame and content, the
// default labels and colours of the buttons, and where the panel sits.
#include <ctime>

#include "app/dialogs/popup_window.h"
#include "app/dialogs/tutorial_flag.h"
#include "platform/engine.h"

namespace zorvex {

using namespace popup_colors;
using scene::Color;
using ContentType = scene::InputField::ContentType;

namespace {

const Color kWhite = Color::white();
const Color kClear = Color::clear();

// The table is indexed by tm_mon, which runs from 0 to 11, so January has to stay first and no
// month may be left out.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// The index is tm_wday, which counts from Sunday as 0, so a list starting on Monday would name the
// wrong day.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

// Today's date written out in full ("Tuesday, December 23, 2026"), on the device's calendar.
std::string longDateToday() {
    // The time comes from the engine's clock rather than straight from the system, so the printed
    // date follows whatever that clock reports.
    const std::time_t t = std::chrono::system_clock::to_time_t(Engine::current().clock().utcNow());
    std::tm local{};
    // Converting to local time decides which day it is: late in the evening the device's date can
    // differ from the UTC one. localtime_r fills the caller's struct instead of the shared buffer
    // that localtime returns.
    localtime_r(&t, &local);
    // tm_year counts from 1900, so 126 prints as 2026. The day of the month has no leading zero.
    // The weekday must stay in front, followed by the string's first comma, because
    // afterFirstComma cuts there to drop it.
    return std::string(kDays[local.tm_wday]) + ", " + kMonths[local.tm_mon] + " " + std::to_string(local.tm_mday) + ", " +
           std::to_string(local.tm_year + 1900);
}

// The long date with everything up to and including its first comma taken away.
std::string afterFirstComma(const std::string& longDate) {
    const std::size_t comma = longDate.find(',');
    // A string without a comma comes back whole. If the comma is the last character, comma + 1
    // equals the length, which substr accepts, and the result is empty.
    return comma == std::string::npos ? longDate : longDate.substr(comma + 1);
}

// Fills the window for one dialog type by setting sizes, texts, colours and buttons on the window
// and its content. Each case sets only the parts it uses and hides nothing left by an earlier
// dialog: the close button, for example, is only ever switched on here. The window therefore has
// to be reset first. popupContent and windowTrans are used without a null check and must exist,
// while popupIcon, closeButton, challengeUndos and window may be null and are then skipped.
void PopupWindow::layoutTemplate(PopupType t) {
    PopupContent& c = *popupContent;
    auto panel = [this](float w, float h) { windowTrans->setSize({w, h}); };
    // Black text gets a clear shadow so that no shadow shows behind it. The white variant below
    // passes no shadow colour and takes SetMessage's default.
    auto message = [&c](const std::string& text) { c.SetMessage(text, LABELCOLOR_BLACK, kClear); };
    auto whiteMessage = [&c](const std::string& text) { c.SetMessage(text, kWhite); };
    auto header = [this](PopupHeaderType h, float height) {
        if (popupIcon) popupIcon->SetIcon(h, height);
    };
    // This only records the target height. Nothing in this function moves the panel, so whatever
    // reads targetPosY has to do that afterwards.
    auto y = [this](float value) { targetPosY = value; };

    // There is no default case: a type without a case of its own would keep the window as it was,
    // apart from the colour check after the switch. A new PopupType needs a case here.
    switch (t) {
        case PopupType::Simple:
            panel(1150, 1020);
            // "Title" and "message" are filler texts that stay visible unless they are replaced
            // after the layout. Several later cases use the same kind of filler, such as "name",
            // "Opponent" and "0".
            SetTitle("Title", 120);
            SetFrame("frame_white", 420);
            message("message");
            SetButton1("Okay", BUTTONCOLOR_GREEN);
            y(162);
            break;
        case PopupType::Dual:
            panel(1150, 1020);
            SetTitle("Title", 120);
            SetFrame("frame_white", 420);
            message("message");
            SetButton1("Yes", BUTTONCOLOR_GREEN);
            SetButton2("No", BUTTONCOLOR_CYAN);
            y(162);
            break;
        case PopupType::Triple:
            // The panel is 100 taller than the one for Dual, while the title and frame heights are
            // the same; the extra height goes with the third button, button0.
            panel(1150, 1120);
            SetTitle("Title", 120);
            SetFrame("frame_white", 420);
            message("message");
            SetButton0("Okay", BUTTONCOLOR_ORANGE);
            SetButton1("Yes", BUTTONCOLOR_GREEN);
            SetButton2("No", BUTTONCOLOR_CYAN);
            y(162);
            break;
        case PopupType::Notification:
            panel(1100, 1020);
            header(PopupHeaderType::Notification, 90);
            SetFrame("frame_white", 450);
            message(
                "Enable push notifications\nso we can let you know when\nyou win one of the jackpots,\nearn <b>\"undo\"</b> buttons, "
                "and\nother important stuff!");
            SetButton1("Okay", BUTTONCOLOR_ORANGE);
            y(162);
            break;
        case PopupType::Tutorial:
            panel(1080, 1070);
            header(PopupHeaderType::Tutorial, 90);
            SetFrame("frame_white", 500);
            c.SetTitleWithSeparator("Welcome to Zorvex!", LABELCOLOR_TITLE);
            message("message");
            SetButton1("Next", BUTTONCOLOR_ORANGE);
            y(windowTrans->transform().anchoredPosition.y);  // the panel stays where it is; the caller moves it
            break;
        case PopupType::SignUp:
            panel(1100, 1590);
            SetTitle("Sign Up", 120);
            // The content height of 915 has to hold the 560 of the input fields and the 190 of the
            // button row, which leaves 165 over.
            SetFrame("frame_white", 915);
            c.SetInputField(0, "Username", ContentType::Standard);
            c.SetInputField(1, "Email Address", ContentType::Standard);
            c.SetInputField(2, "Create Password", ContentType::Standard);
            c.SetInputField(3, "Confirm Password", ContentType::Standard);
            // The count covers the fields 0 to 3 filled above, so both must change together. The
            // height is for the whole block: 560 for four fields is 140 each, the same as the 280
            // for two fields in SignIn.
            c.ShowInputFields(4, 560);
            // This button sits in the content, inside the frame. SetButton1 below sets one of the
            // window's own buttons under the caption, so the two are separate even though both are
            // numbered.
            c.SetButton(0, "Sign Up", BUTTONCOLOR_GREEN);
            c.ShowButtons(1, 190);
            SetButtonsTitle("Already have an account?", 165);
            if (closeButton) closeButton->SetActive(true);
            SetButton1("Login", BUTTONCOLOR_ORANGE);
            y(125);
            break;
        case PopupType::SignIn:
            panel(1100, 1020);
            SetTitle("Login", 120);
            SetFrame("frame_white", 410);
            c.SetInputField(0, "Username", ContentType::Standard);
            c.SetInputField(1, "Password", ContentType::Standard);
            c.ShowInputFields(2, 280);
            if (closeButton) closeButton->SetActive(true);
            SetButton1("Login", BUTTONCOLOR_GREEN);
            y(132);
            break;
        case PopupType::UserName:
            panel(1100, 1000);
            SetTitle("New Player", 120);
            SetFrame("frame_white", 400);
            message("Choose your username");
            c.SetInputField(0, "Username", ContentType::Standard);
            // The single field gets the whole 280, so the height does not follow from the number
            // of fields.
            c.ShowInputFields(1, 280);
            SetButton1("Save", BUTTONCOLOR_ORANGE);
            y(132);
            break;
        case PopupType::Help: {
            panel(1220, 1630);
            SetTitle("Help", 120);
            SetFrame("frame_white", 1030);
            const char* labels[] = {"Game Rules", "Questions & Support", "Replay Tutorial", "Terms & Conditions", "FAQ"};
            // The loop bound, the number of labels and the count given to ShowButtons must agree.
            // Five buttons in 990 make 198 each, and the block fits the frame's 1030 with 40 to
            // spare.
            for (int i = 0; i < 5; ++i) c.SetButton(i, labels[i], BUTTONCOLOR_CYAN);
            c.ShowButtons(5, 990);
            SetButton1("Close", BUTTONCOLOR_ORANGE);
            y(-35);
            break;
        }
        case PopupType::Highscore: {
            panel(1100, 1020);
            SetTitle("New High Score", 120);
            SetFrame("frame_yellowstars", 270);
            // SetTitle returns the label it has set, so the lines below can adjust it further. The
            // row height is fixed at 150 although the font size is 350, so a change to one does
            // not carry over to the other.
            LabelControl& score = c.SetTitle("0", LABELCOLOR_SCORE, LABELCOLOR_SCORESHADOW);
            score.SetContentHeight(150);
            score.FontSize(350);
            // The label may have no shadow, hence the check. The offset is purely vertical, with
            // no sideways shift.
            if (auto* s = score.shadow()) s->offset = {0, -8};
            SetButtonsTitle("Share your score with\nyour friends!\n", 230);
            SetButton1("Send", BUTTONCOLOR_GREEN);
            y(162);
            break;
        }
        case PopupType::RateUs: {
            panel(1100, 1080);
            SetTitle("Rate Us", 120);
            SetFrame("frame_whitestars", 270);
            LabelControl& title =
                c.SetTitle("<size=40>\n</size>You can tap the stars below\nto rate the game.", LABELCOLOR_BLACK, kClear);
            title.FontSize(90);
            c.SetImage("image_rateus", "image_rateus_overlay");
            // The fill belongs to the overlay named in the line above. It starts at the first RATE
            // step, before the player has tapped a star.
            c.SetFillAmount(RATE[0]);
            SetButtonsTitle("", 290);
            SetButton1("Not Now", BUTTONCOLOR_CYAN);
            y(120);
            break;
        }
        case PopupType::DailyHighest:
            panel(1140, 860);
            header(PopupHeaderType::DailyHighest, 80);
            SetFrame("frame_bluestars", 300);
            whiteMessage("<b>If no one beats your score\nbefore midnight North American eastern time, you win a prize!</b>");
            SetButton1("Okay", BUTTONCOLOR_ORANGE);
            y(-30);
            break;
        case PopupType::DailyWon:
            panel(1140, 860);
            header(PopupHeaderType::DailyWon, 80);
            SetFrame("frame_bluestars", 300);
            // The date is worked out once, when the dialog is laid out, and becomes part of the
            // text. A dialog left open past midnight keeps showing the earlier day.
            whiteMessage("<b>Congratulations!\nYou won the Daily High Score for " + afterFirstComma(longDateToday()) + "</b>");
            SetButton1("Claim My Prize", BUTTONCOLOR_GREEN);
            y(-10);
            break;
        case PopupType::Welcome:
            panel(1140, 820);
            header(PopupHeaderType::Welcome, 80);
            SetFrame("frame_bluestars", 260);
            whiteMessage("<b>The totally free game where\nyou can win a cash jackpot!</b>");
            SetButton1("Play", BUTTONCOLOR_GREEN);
            y(-10);
            break;
        case PopupType::Warning:
            panel(1140, 1020);
            SetTitle("<b><size=80>Someone Beat\n\n</size><size=160>Your Score</size></b>", 210);
            header(PopupHeaderType::Warning, 80);
            SetFrame("frame_bluestars", 260);
            whiteMessage("<b>You no longer have today's\nhigh score, but you can try again!</b>");
            SetButton1("Play Again", BUTTONCOLOR_GREEN);
            y(70);
            break;
        case PopupType::UndoAlert:
        case PopupType::UndoAlert2:
        case PopupType::UndoTutorial1:
        case PopupType::UndoTutorial2:
        case PopupType::UndoTutorial3: {
            // UndoAlert2 differs from UndoAlert only in this height, 1270 against 1160. Everything
            // else in the case is shared.
            panel(1190, t == PopupType::UndoAlert2 ? 1270 : 1160);
            SetTitle("<size=160>Undo</size>", kWhite, LABELCOLOR_GREEN, 130);
            header(PopupHeaderType::Undo, 0);
            // The frame colour and the window colour set after the switch read the same flag:
            // green outside the tutorial, while during it the frame is blue and the window keeps
            // its colour. Change both places together, or the frame and window will not match.
            SetFrame(TutorialFlag::IsActive() ? "frame_blue" : "frame_green", 570);
            // These defaults serve UndoAlert and UndoAlert2. Each of the three tutorial steps
            // replaces both the picture and the text, so a new step needs a branch for the pair.
            const char* picture = "image_undo_used";
            const char* text = "<b>You can reverse that!</b>";
            if (t == PopupType::UndoTutorial1) {
                picture = "image_undo_tutorial1";
                text = "<b>Undos allow you to reverse moves that cause you to lose & keep playing!</b>";
            } else if (t == PopupType::UndoTutorial2) {
                picture = "image_undo_tutorial2";
                text = "<b>They increase your odds of\nwinning by a LOT!</b>";
            } else if (t == PopupType::UndoTutorial3) {
                picture = "image_undo_tutorial3";
                text = "<b>Use Undos up to 3 times per round with Undo Coins.</b>";
            }
            c.SetImage(picture, "");
            whiteMessage(text);
            // No window button is set in this case, so the tap prompt is the only way onward that
            // the layout offers.
            c.SetActiveTapToContinue(true);
            y(-5);
            break;
        }
        case PopupType::UndoInvite:
            panel(1190, 1230);
            SetTitle("<size=160>Undo</size><size=40>\n\n</size><size=80>Get 1 Undo For Every Friend You Invite!</size>", kWhite,
                     LABELCOLOR_GREEN, 200);
            header(PopupHeaderType::Undo, 0);
            // This frame is fixed and does not switch with the tutorial flag as the one in the
            // case above does.
            SetFrame("frame_undo_invite", 570);
            if (closeButton) closeButton->SetActive(true);
            SetButtonFB("Invite W/Facebook");
            SetButton1("Invite By Text Msg", BUTTONCOLOR_ORANGE);
            y(-5);
            break;
        case PopupType::ChallengeList:
            panel(1100, 1160);
            SetTitle("Challenge\n<size=90>This User?</size>", 180);
            SetFrame("", 500);
            // The second argument is a count, 0 here and 1 in the other challenge cases, whereas
            // the 0 passed to SetChallenger is an index. The profile's figures are passed as text,
            // not as numbers.
            c.SetChallengeMode(PopupType::ChallengeList, 0);
            c.SetChallenger(0, "Opponent", "0", "0", "");
            if (closeButton) closeButton->SetActive(true);
            SetButton1("Select", BUTTONCOLOR_GREEN);
            y(110);
            break;
        case PopupType::ChallengeAlert:
            panel(1100, 1390);
            SetTitle("Challenge", 210);
            header(PopupHeaderType::Portrait, 90);
            SetFrame("frame_white", 420);
            c.SetTitleWithSeparator("name", LABELCOLOR_TITLE, kClear);
            message("message");
            // Unlike the other challenge cases, this one fills in no challenger or player profile;
            // it relies on the portrait header, the content title and the message.
            c.SetChallengeMode(PopupType::ChallengeAlert, 1);
            if (challengeUndos) challengeUndos->setActive(true);
            SetButtonsTitle("", 0);
            SetButton1("Accept", BUTTONCOLOR_GREEN);
            SetButton2("Decline", BUTTONCOLOR_CYAN);
            y(110);
            break;
        case PopupType::ChallengeSetup:
            panel(1100, 1390);
            SetTitle("Challenge\n<size=90>This User?</size>", 180);
            SetFrame("", 730);
            // The two leading line breaks push the text down within the message area, so they are
            // part of the layout.
            whiteMessage("\n\nRemain Undos: 0");
            c.SetChallengeMode(PopupType::ChallengeSetup, 1);
            c.SetChallenger(0, "Opponent", "0", "0", "");
            c.SetPlayer("Me", "0", "0", "");
            if (closeButton) closeButton->SetActive(true);
            SetButton1("Challenge", BUTTONCOLOR_GREEN);
            y(110);
            break;
        case PopupType::ChallengePlay:
            panel(1160, 1490);
            header(PopupHeaderType::Challenge, 310);
            SetFrame("", 500);
            c.SetImage("image_challenge", "");
            c.SetChallengeMode(PopupType::ChallengePlay, 1);
            // This sets the undo count within the challenge content. The window's own undo counter
            // is a separate object, switched on a few lines below.
            c.SetChallengeUndos(1);
            c.SetChallenger(0, "Opponent", "0", "0", "");
            c.SetPlayer("Me", "0", "0", "");
            if (challengeUndos) challengeUndos->setActive(true);
            SetButtonsTitle("", 0);
            if (closeButton) closeButton->SetActive(true);
            SetButton1("Play", BUTTONCOLOR_GREEN);
            y(110);
            break;
        case PopupType::Offerwall:
            panel(1000, 1020);
            header(PopupHeaderType::Offerwall, 120);
            SetFrame("frame_white", 420);
            message("message");
            SetButton1("Accept", BUTTONCOLOR_GREEN);
            SetButton2("Skip", BUTTONCOLOR_CYAN);
            y(162);
            break;
    }
    // The undo family is green, except during the tutorial.
    if (isUndoType(t) && !TutorialFlag::IsActive() && window) window->color = WINDOWCOLOR_GREEN;
}

}  // namespace zorvex
