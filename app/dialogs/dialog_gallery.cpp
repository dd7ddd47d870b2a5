/*
 * Shows dialog templates with sample content so that their look can be judged without a running
 * round. AddGalleryBackdrop() builds a plain canvas, and ShowGallerySample() closes what is open,
 * asks PopupWindowControl for the wanted type and returns its handle. Some samples then reach
 * through the handle to the window's content and fill in players, scores or undo counts. The
 * callbacks are empty, so pressing a sample's buttons starts nothing in the game.
 */
#include "app/dialogs/dialog_gallery.h"

#include <cstdio>

namespace zorvex {

using W = PopupWindowControl;

void AddGalleryBackdrop(scene::SceneManager& scenes) {
    scene::Node& root = scenes.activeScene().createRoot("GalleryBackdrop");
    // The negative order keeps this canvas behind canvases with a higher one, such as those at
    // order 0.
    root.addComponent<scene::Canvas>().sortingOrder = -10;
    scene::Node* sky = root.addChild("Sky");
    // Anchors at opposite corners with a zero size delta make the sky fill its parent at whatever
    // size the screen has.
    sky->transform().anchorMin = {0, 0};
    sky->transform().anchorMax = {1, 1};
    sky->transform().sizeDelta = {0, 0};
    sky->addComponent<scene::Image>().color = scene::Color::rgba8(18, 52, 112);
    // A few pale shapes, as on the game's own backdrop.
    const scene::Vec2 spots[] = {{180, 1650}, {900, 1350}, {260, 520}, {860, 260}, {560, 980}};
    const float sizes[] = {260, 180, 220, 300, 140};
    // The count has to match both arrays above, which are read by the same index.
    for (int i = 0; i < 5; ++i) {
        scene::Node* s = root.addChild("Shape" + std::to_string(i));
        // Both anchors sit in the lower left corner, so the spots are plain distances from there
        // and the sizes are absolute.
        s->transform().anchorMin = s->transform().anchorMax = {0, 0};
        s->transform().anchoredPosition = spots[i];
        s->transform().sizeDelta = {sizes[i], sizes[i]};
        auto& img = s->addComponent<scene::Image>();
        img.sprite = "round";
        img.color = scene::Color{1, 1, 1, 0.07f};
        // The shapes are decoration and must not catch taps.
        img.raycastTarget = false;
    }
}

std::string GalleryName(PopupType type) {
    char prefix[8];
    // Two digits keep the names in type order when they are sorted as text: 7 becomes "07-" and 12
    // becomes "12-". A longer number would be cut to the buffer, not written past it.
    std::snprintf(prefix, sizeof prefix, "%02d-", static_cast<int>(type));
    return prefix + std::string(popupTypeName(type));
}

DialogHandle ShowGallerySample(PopupType type) {
    PopupWindow::CloseAll();
    switch (type) {
        case PopupType::Simple:
            return W::ShowSimpleDialog("Sorry", "There appears to be a problem with your connection.", {}, "Okay", W::NONE);
        case PopupType::Dual:
            return W::ShowDualDialog("Return To Main Menu", "Are you sure you want\nto end this game?", {}, {}, "Cancel", "Okay",
                                     W::NONE);
        case PopupType::Triple:
            return W::ShowTripleDialog("Not Enough Undos", "Purchase Undo Coins \nor watch an Ad to use a \nfree Undo.", {}, {}, {},
                                       "Purchase Undo Coins", std::nullopt, "<sprite=8> Undo Now", W::NONE);
        case PopupType::Notification:
            return W::ShowNotification({}, W::NONE);
        case PopupType::Tutorial:
            return W::ShowTutorial(0, "Tap a glowing slot to place\nyour number: keep the board\nin ascending order!", 400, true, {}, {}, true,
                                   W::SHOW_CLOSEBUTTON);
        case PopupType::SignUp:
            return W::ShowSignUp({}, {}, {}, W::NONE);
        case PopupType::SignIn:
            return W::ShowSignIn({}, {}, W::NONE);
        case PopupType::UserName:
            return W::ShowChooseUsername({}, {}, W::NONE);
        case PopupType::Help:
            return W::ShowHelp({}, {}, {}, {}, {}, {}, W::NONE);
        case PopupType::Highscore: {
            // Nobody requests it yet: the score a player would see there.
            DialogHandle h = W::ShowTemplate(PopupType::Highscore, W::NONE);
            // The handle may have no window behind it, so the content is touched only after this
            // check; the samples below do the same.
            if (PopupWindow* w = h.window()) w->popupContent->titleLabel.setText("12,480");
            return h;
        }
        case PopupType::RateUs:
            return W::ShowRateUs({}, W::NONE);
        case PopupType::DailyHighest:
            return W::ShowTodayHighscore({}, W::NONE);
        case PopupType::DailyWon:
            return W::ShowTemplate(PopupType::DailyWon, W::NONE);
        case PopupType::Welcome:
            return W::ShowWelcome({}, W::NONE);
        case PopupType::UndoAlert:
            // These lambdas do nothing but are real callbacks, unlike the empty {} passed
            // elsewhere, which leaves a std::function with nothing to call.
            return W::ShowUndoAlert("<b>You can reverse that!</b>", [] {}, [] {}, "Use Undo", "End Round", W::NONE);
        case PopupType::UndoAlert2:
            // The third callback picks the overload with two ways to undo plus ending the round.
            return W::ShowUndoAlert("<b>You can reverse that!</b>", [] {}, [] {}, [] {}, "Undo Now (2 Undo Coins)",
                                    "<sprite=8> Undo Now", "End Round", W::NONE);
        case PopupType::UndoTutorial1:
            return W::ShowUndoTutorial({}, true, W::NONE);
        case PopupType::UndoInvite:
            return W::ShowUndoInvite({}, {}, W::NONE);
        case PopupType::ChallengeList: {
            DialogHandle h = W::ShowChallengeList(3, {}, W::NONE);
            if (PopupWindow* w = h.window()) {
                // The index chooses the block in the strip. The first value is the undo count
                // shown on that block, while the second goes to the profile of the play view,
                // which this sample does not use.
                w->popupContent->SetChallenger(0, "Lucky Lou", "12", "0", "");
                w->popupContent->SetChallenger(1, "Ace Ada", "7", "0", "");
            }
            return h;
        }
        case PopupType::ChallengeAlert:
            return W::ShowChallengeAlert("", "Lucky Lou", "This challenge awaits you", 2, {}, {}, std::nullopt, std::nullopt, W::NONE);
        case PopupType::ChallengeSetup: {
            DialogHandle h = W::ShowChallengeSetup([] {}, [] {}, [] {}, W::NONE);
            if (PopupWindow* w = h.window()) {
                w->popupContent->SetChallenger(0, "Lucky Lou", "12", "0", "");
                // Besides writing the number, this switches on the row with the wager.
                w->popupContent->SetChallengeUndos(1);
            }
            return h;
        }
        case PopupType::ChallengePlay: {
            DialogHandle h = W::ShowChallengePlay({}, W::NONE);
            if (PopupWindow* w = h.window()) {
                // In this view the round score counts: "17" lands on the right profile, and "21"
                // from SetPlayer() on the left one. The undo counts "2" and "3" go to the strip's
                // blocks.
                w->popupContent->SetChallenger(0, "Lucky Lou", "2", "17", "");
                w->popupContent->SetPlayer("Me", "3", "21", "");
                w->popupContent->challengePlayRounds.setText("1 - 1");
                // Writes the label directly, which, unlike SetChallengeUndos(), does not switch
                // the wager row on.
                w->challengeUndosLabel.setText("1");
            }
            return h;
        }
        case PopupType::Offerwall:
            return W::ShowOfferwall("Complete an offer to earn free Undo Coins!", {}, {}, std::nullopt, std::nullopt, W::NONE);
        // Types without a case of their own appear with just what their template holds.
        default:
            return W::ShowTemplate(type, W::NONE);
    }
}

}  // namespace zorvex
