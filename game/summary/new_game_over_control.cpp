/*
 * Shows the round's summary and leads on to the next round or the menu. SetSummary stores the
 * result, so it has to come before Show, which fills the rows from it and from the board's score,
 * hides them, and starts reveal. That routine opens the rows one after another and counts up to
 * the final score, while update moves the rocket along its gauge once reveal has released it.
 * Continue may wait for an interstitial before proceed stores the day's totals and leaves.
 * GameOverRanking fills up to three neighbour entries from the lists show hands it.
 */
#include "game/summary/new_game_over_control.h"

#include <algorithm>
#include <cmath>

#include "app/sound/sound_manager.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/summary/gameplay_scene_control.h"
#include "game/views/bonus_zones.h"
#include "net/ads/ad_manager.h"
#include "app/widgets/portrait_control.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::board {

using scene::Node;

NewGameOverControl* NewGameOverControl::instance = nullptr;
GameOverRanking* GameOverRanking::instance = nullptr;

namespace {
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Blank text has no first or last character to cut at, so it ends here.
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The zone description's last "|" piece, without line breaks, trimmed and capitalised.
std::string lastPiece(const std::string& description) {
    std::string flat;
    for (char c : description)
        if (c != '\n' && c != '\r') flat += c;
    const auto bar = flat.rfind('|');
    // Without a bar the whole text is used: "10 to 19 | half way" and "half way" both end as "Half
    // way".
    std::string piece = trim(bar == std::string::npos ? flat : flat.substr(bar + 1));
    // The cast matters because toupper is undefined for negative char values, which non-ASCII
    // bytes can be.
    if (!piece.empty()) piece[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(piece[0])));
    return piece;
}
}  // namespace

void NewGameOverControl::configure(const json& values) {
    if (values.has("offsetX")) offsetX = static_cast<float>(values.getNumber("offsetX"));
    // The rocket travels from offsetX to its mirror image: an offsetX of -150 gives a width of
    // 300, ending at 150.
    width = -2 * offsetX;
}

Node* NewGameOverControl::part(const char* path) { return node().findOptional(path); }
scene::Text* NewGameOverControl::text(const char* path) {
    Node* n = part(path);
    return n ? n->getComponent<scene::Text>() : nullptr;
}

void NewGameOverControl::awake() {
    instance = this;
    if (Node* b = part("Panel/Continue")) {
        button_ = b->getComponent<scene::Button>();
        if (button_) events_ += button_->onClick.subscribe([this] { ContinueButton(); });
    }
    // Taken before show() resizes the row; the row's later heights are all derived from this
    // value.
    if (Node* bonus = part("Panel/Rows/Bonus")) height = bonus->size().y;
    // The neighbours are filled before their view is first shown: set it up now.
    if (Node* r = part("Panel/Ranking"))
        if (auto* ranking = r->getComponent<GameOverRanking>()) ranking->awake();
    // Hidden last, after the parts are bound; show() turns the node on again.
    node().setActive(false);
}

void NewGameOverControl::onDestroy() {
    events_.clear();
    if (instance == this) instance = nullptr;
}

// Only stores the figures, and drops them when no control exists. Nothing on screen changes until
// Show is called.
void NewGameOverControl::SetSummary(int endType, int initialDailyScore, int finalDailyScore, int rank, std::optional<Ranking> ranking) {
    if (!instance) return;
    instance->endType = endType;
    instance->initialDailyScore = initialDailyScore;
    instance->dailyTotalScore = finalDailyScore;
    instance->rank = rank;
    instance->ranking = std::move(ranking);
}

void NewGameOverControl::Show() {
    if (instance) instance->show();
}
bool NewGameOverControl::Showing() { return instance && instance->node().activeSelf(); }
bool NewGameOverControl::Revealed() { return Showing() && instance->revealed_; }

void NewGameOverControl::show() {
    // Clears the banner of an earlier round first. An endType matching none of the cases below
    // shows no banner at all.
    for (const char* b : {"Panel/Banners/Lose", "Panel/Banners/FirstPlace", "Panel/Banners/Jackpot", "Panel/Banners/Victory"})
        if (Node* n = part(b)) n->setActive(false);
    const char* banner = nullptr;
    if (endType == GAME_WIN || endType == GAME_END_JACKPOT) banner = endType == GAME_WIN ? "Panel/Banners/Victory" : "Panel/Banners/Jackpot";
    else if (endType == GAME_END_HIGHSCORE) banner = "Panel/Banners/FirstPlace";
    else if (endType == GAME_END) banner = "Panel/Banners/Lose";
    if (banner)
        if (Node* n = part(banner)) n->setActive(true);

    const int score = BoardControl::instance ? BoardControl::instance->score() : 0;
    const rules::BonusPoints bp = HomeBonusZoneControl::GetBonusZonePoints(score, -1);
    const float fraction = bp.zone ? rules::displayFraction(*bp.zone) : 0.f;
    const int mult = bp.zone ? rules::displayMultiplier(*bp.zone) : 0;
    rocketPos = -0.2f;
    rocketTarget = 0;
    scene::Text* label1 = text("Panel/Rows/Bonus/Values/Label1");
    scene::Text* label3 = text("Panel/Rows/Bonus/Values/Label3");
    Node* circle1 = part("Panel/Rows/Bonus/Values/Label1/Circle");
    Node* circle3 = part("Panel/Rows/Bonus/Values/Label3/Circle");
    // Both marks start hidden and empty. At most one is switched on below, and reveal later looks
    // for that one to draw it.
    for (Node* c : {circle1, circle3})
        if (c) {
            c->setActive(false);
            if (auto* img = c->getComponent<scene::Image>()) img->fillAmount = 0;
        }
    if (label3) label3->setText("");
    std::string icon;
    Node* bonusRow = part("Panel/Rows/Bonus");
    if (bp.zone && bp.index >= 1 && (fraction > 0 || score == 33)) {
        const int R = initialDailyScore;
        // L is the score of today's first entry unless that is the local player; then, or without
        // a leaderboard, it equals R and the gap is 0.
        int L = R;
        const Payload& p = Game::payload();
        if (p.game && p.game->leaderboards && !p.game->leaderboards->today.empty()) {
            const auto& first = p.game->leaderboards->today.front();
            if (!first.user || first.user->id != Game::userID) L = first.score;
        }
        minPoints = bp.zone->minimum;
        rocketPoints = L - R;
        // The zone's share of the gap to the leader: with R at 200, the leader at 500 and a
        // fraction of 0.5, d is 150.
        const int d = static_cast<int>(fraction * static_cast<float>(L - R));
        if (label1) label1->setText(std::to_string(minPoints) + " points");
        if (label3)
            label3->setText(std::to_string(d) + " points\n<size=30><color=white>(" + lastPiece(bp.zone->description) + ")</color></size>");
        // Marks one of the two amounts and sets the gauge to match. A minimum of 100 against a gap
        // of 300 circles the third label and aims the rocket at the fraction; a minimum of 400
        // circles the first and aims it at 1.
        if (minPoints < rocketPoints) {
            if (circle3) circle3->setActive(true);
            rocketTarget = fraction;
        } else {
            if (circle1) circle1->setActive(true);
            rocketTarget = 1;
        }
        if (bonusRow) bonusRow->setHeight(height);
        icon = "rocket";
    } else if (bp.zone && bp.index >= 1 && mult > 1) {
        // The name is built from the multiplier, so a sprite must exist for each value: 22 points
        // times 3 gives "multiplier3x" and the text "22 x 3 = 66".
        icon = "multiplier" + std::to_string(mult) + "x";
        if (label1) label1->setText(std::to_string(score) + " x " + std::to_string(mult) + " = " + std::to_string(mult * score));
        if (circle1) circle1->setActive(true);
        // One line of text needs less room than the rocket's two: a full height of 300 becomes 200
        // here.
        if (bonusRow) bonusRow->setHeight(height * 0.5f + 50);
    }
    if (Node* p1 = part("Panel/Rows/Bonus/Patterns/1")) p1->setActive(!icon.empty() && fraction > 0);
    if (Node* p2 = part("Panel/Rows/Bonus/Patterns/2")) p2->setActive(!icon.empty() && mult > 1);
    if (Node* ic = part("Panel/Rows/Bonus/Icon")) {
        ic->setActive(!icon.empty());
        if (auto* img = ic->getComponent<scene::Image>()) img->sprite = icon;
    }
    // An empty icon stands for "no bonus to show" from here on; the row shrinks to half its
    // height.
    if (icon.empty()) {
        if (label1) label1->setText("");
        if (bonusRow) bonusRow->setHeight(height * 0.5f);
    }
    // Only the rocket case sets a target above 0, so a multiplier leaves the gauge hidden.
    if (Node* g = part("Panel/Rows/Bonus/Values/Gauge")) g->setActive(rocketTarget > 0);
    if (scene::Text* n = text("Panel/Rows/Bonus/Name"))
        n->setText(bp.zone && bp.index >= 1 ? bp.zone->name : std::string("No bonus zone reached"));
    if (scene::Text* t = text("Panel/Rows/Score/Value")) t->setText(std::to_string(score));
    if (scene::Text* t = text("Panel/Rows/Final/Value")) t->setText(std::to_string(score));
    if (scene::Text* t = text("Panel/Rows/Today/Total")) t->setText(FormatN0(dailyTotalScore));
    if (scene::Text* t = text("Panel/Rows/Today/Rank")) t->setText(rank > 0 ? "#" + FormatN0(rank) : std::string("-"));

    std::vector<UserInfo> users;
    std::vector<int> ranks;
    // Takes the first three entries in the order given. Both lists grow together, so index i means
    // the same player in each.
    if (ranking) {
        for (const RankingData& r : ranking->Data) {
            if (users.size() >= 3) break;
            users.push_back(UserInfo{r.userId, r.username.value_or(""), 0, r.score, r.profileURL.value_or("")});
            ranks.push_back(r.rank);
        }
    }
    GameOverRanking::Set(users, ranks);

    // Hidden before the panel appears, so that reveal can open them in turn.
    for (const char* p : {"Panel/Rows/Bonus", "Panel/Rows/Score", "Panel/Rows/Final", "Panel/Ranking"})
        if (Node* n = part(p)) n->setActive(false);
    if (button_) button_->interactable = true;
    revealed_ = false;
    gaugeRunning_ = false;
    node().setActive(true);
    // Ends routines left from an earlier showing, so that two reveals don't work on the same rows.
    stopAllRoutines();
    startRoutine(reveal(score, score + bp.points));
}

// Paces the rows with fixed pauses, putting a row up without its value first and adding the value
// 0.03 s later. revealed_ turns true at both exits, each time together with the ranking.
Routine NewGameOverControl::reveal(int score, int finalScore) {
    hasBonus_ = score < finalScore;
    SoundManager::PlayClip(Clip::SummaryField, 1.f);
    co_await seconds(0.03);
    SoundManager::PlayClip(Clip::SummaryField2, 1.f);
    co_await seconds(0.8);
    Node* scoreRow = part("Panel/Rows/Score");
    Node* scoreValue = part("Panel/Rows/Score/Value");
    if (scoreRow) scoreRow->setActive(true);
    if (scoreValue) scoreValue->setActive(false);
    SoundManager::PlayClip(Clip::SummaryField, 1.f);
    co_await seconds(0.03);
    if (scoreValue) scoreValue->setActive(true);
    SoundManager::PlayClip(Clip::SummaryField2, 1.f);
    co_await seconds(0.5);
    Node* bonusRow = part("Panel/Rows/Bonus");
    Node* bonusValues = part("Panel/Rows/Bonus/Values");
    if (bonusRow) bonusRow->setActive(true);
    if (bonusValues) bonusValues->setActive(false);
    SoundManager::PlayClip(Clip::SummaryField, 1.f);
    co_await seconds(0.03);
    // Rocket and position go back to the start before gaugeRunning_ lets update move them, so the
    // ride begins at the left end once the values are visible.
    rocketPos = 0;
    if (Node* r = part("Panel/Rows/Bonus/Values/Gauge/Rocket")) r->transform().anchoredPosition.x = offsetX;
    if (bonusValues) bonusValues->setActive(true);
    gaugeRunning_ = true;
    SoundManager::PlayClip(Clip::SummaryField2, 1.f);
    co_await seconds(0.5);
    // Without bonus points the final score equals the score above it, so the final row stays
    // hidden and the ranking follows at once.
    if (!hasBonus_) {
        if (Node* r = part("Panel/Ranking")) r->setActive(true);
        revealed_ = true;
        co_return;
    }
    if (rocketTarget > 0 || part("Panel/Rows/Bonus/Values/Label1/Circle")) {
        Node* c1 = part("Panel/Rows/Bonus/Values/Label1/Circle");
        Node* c3 = part("Panel/Rows/Bonus/Values/Label3/Circle");
        // Prefers the first label's circle if it is on. The fallback may be missing or switched
        // off, which the next test covers.
        Node* mark = c1 && c1->activeSelf() ? c1 : c3;
        if (mark && mark->activeSelf()) startRoutine(circle(mark->getComponent<scene::Image>()));
    }
    Node* finalRow = part("Panel/Rows/Final");
    Node* finalValue = part("Panel/Rows/Final/Value");
    if (finalRow) finalRow->setActive(true);
    if (finalValue) finalValue->setActive(false);
    SoundManager::PlayClip(Clip::SummaryField, 1.f);
    co_await seconds(0.03);
    if (finalValue) finalValue->setActive(true);
    SoundManager::PlayClip(Clip::SummaryField2, 1.f);
    co_await seconds(0.2);
    // Count up to the final score; a press on the screen jumps to the end.
    const float rate = static_cast<float>(finalScore - score) / 1.25f;
    shownFinal_ = static_cast<float>(score);
    scene::Text* value = text("Panel/Rows/Final/Value");
    scene::SceneManager* scenes = scene::SceneManager::current();
    while (shownFinal_ < static_cast<float>(finalScore)) {
        co_await seconds(0.01);
        // The rate spreads the bonus over 1.25 s: from 20 to 120 that is 80 points a second. Steps
        // count as at least 0.01 s, so the loop advances even when deltaTime is 0, and min stops
        // it exactly on the final score.
        shownFinal_ = std::min(static_cast<float>(finalScore), shownFinal_ + rate * std::max(0.01f, static_cast<float>(deltaTime())));
        if (scenes && scenes->pointerPressedThisFrame()) shownFinal_ = static_cast<float>(finalScore);
        if (value) value->setText(FormatN0(static_cast<long long>(std::floor(shownFinal_))));
        SoundManager::PlayClip(Clip::Point, 0.3f);
    }
    SoundManager::PlayClip(Clip::PointEnd, 0.3f);
    co_await seconds(0.5);
    if (Node* r = part("Panel/Ranking")) r->setActive(true);
    revealed_ = true;
}

Routine NewGameOverControl::circle(scene::Image* mark) {
    if (!mark) co_return;
    SoundManager::PlayClip(Clip::ChalkDraw, 1.f);
    mark->fillAmount = 0;
    while (mark->fillAmount < 1.f) {
        // Fills 0.95 of the circle a second, so drawing takes slightly over a second; min ends it
        // at exactly 1, which also ends the loop.
        mark->fillAmount = std::min(1.f, mark->fillAmount + 0.95f * static_cast<float>(deltaTime()));
        co_await nextFrame();
    }
}

void NewGameOverControl::update() {
    // Idle until reveal has shown the gauge; otherwise the rocket would have moved before anyone
    // could see it.
    if (!gaugeRunning_) return;
    const float dt = static_cast<float>(deltaTime());
    // Half the gauge a second, so a target of 0.5 is reached in 1 s. min and max make it stop on
    // the target instead of swinging around it.
    if (rocketPos < rocketTarget) rocketPos = std::min(rocketTarget, rocketPos + 0.5f * dt);
    else if (rocketPos > rocketTarget) rocketPos = std::max(rocketTarget, rocketPos - 0.5f * dt);
    if (scene::Text* t = text("Panel/Rows/Bonus/Values/Gauge/Percent"))
        t->setText(std::to_string(static_cast<int>(rocketPos * 100)) + "%");
    // With offsetX -150 and width 300, a position of 0.5 puts the rocket at 0, the middle. The
    // inner max keeps it from going left of its start.
    if (Node* r = part("Panel/Rows/Bonus/Values/Gauge/Rocket")) r->transform().anchoredPosition.x = offsetX + std::max(width * rocketPos, 0.f);
}

void NewGameOverControl::ContinueButton() {
    SoundManager::PlayClick();
    // One tap per summary; show() makes the button usable again.
    if (button_) button_->interactable = false;
    if (!AdManager::InterstitialDueAfterSummary()) {
        Log::log("JUST CALLBACK");
        proceed();
        return;
    }
    // Every other round an interstitial comes first; the round goes on when it reports that it
    // is not shown or closed, and at the latest after a bound, whatever the SDK does.
    const int ticket = ++continueTicket_;
    auto goOn = [this, ticket, alive = std::weak_ptr<bool>(alive_)] {
        // alive has to be tested first: continueTicket_ is read through this, which may no longer
        // exist when the ad reports back.
        if (alive.expired() || ticket != continueTicket_) return;
        ++continueTicket_;
        // An interstitial's reward pays for nothing here: it is not kept for a later undo.
        (void)AdManager::TakeReward();
        proceed();
    };
    // A report of true means the ad is on screen, so nothing happens yet; the round waits for a
    // false report or for the timed wait.
    AdManager::ShowInterstial([goOn](bool shown) {
        if (!shown) goOn();
    });
    // goOn is passed as a parameter so that the coroutine frame owns a copy; a capture would be
    // gone with the temporary lambda at the first wait.
    startRoutine([](std::function<void()> then) -> Routine {
        co_await seconds(INTERSTITIAL_WAIT_SECONDS);
        then();
    }(goOn));
}

void NewGameOverControl::proceed() {
    // Works on the session's payload in place, creating missing stats on the way, so the day's
    // score and rank are current for whoever reads them next. Without a user record there is
    // nothing to update.
    Payload& p = Game::payload();
    if (p.user) {
        if (!p.user->stats) p.user->stats = ScoreStatsPayload{};
        if (!p.user->stats->today) p.user->stats->today = ScoreStats{};
        p.user->stats->today->score = dailyTotalScore;
        p.user->stats->today->rank = rank;
    }
    // Reset before leaving, so Revealed answers false until the next reveal has finished.
    revealed_ = false;
    node().setActive(false);
    if (Game::data.challengeID && !Game::data.challengeID->empty()) {
        GameplaySceneControl::BackToMainMenu();
        return;
    }
    BoardControl::RestartGame();
}

// ---- neighbours -----------------------------------------------------------------------------

void GameOverRanking::configure(const json& values) {
    // The current colour is passed as the fallback, and a missing key leaves it untouched.
    if (values.has("localPlayer")) localPlayer = ReadColor(values.value(static_cast<std::size_t>(values.indexOf("localPlayer"))), localPlayer);
    if (values.has("otherPlayer")) otherPlayer = ReadColor(values.value(static_cast<std::size_t>(values.indexOf("otherPlayer"))), otherPlayer);
}

void GameOverRanking::awake() {
    instance = this;
    // This can run twice, since NewGameOverControl calls it early to have the entries ready for
    // Set. A second pass must not clone the entries again.
    if (!entries_.empty()) return;
    // The first child is the template and becomes entry 0; the two clones made from it fill up the
    // row of three.
    Node* first = node().child(0);
    if (!first) return;
    first->setActive(false);
    first->setName("0");
    entries_.push_back(first);
    for (int i = 1; i < 3; ++i) {
        Node& copy = scene::instantiate(*first, &node());
        copy.setName(std::to_string(i));
        copy.transform().localScale = {1, 1};
        entries_.push_back(&copy);
    }
}

void GameOverRanking::onDestroy() {
    if (instance == this) instance = nullptr;
}

void GameOverRanking::Set(const std::vector<UserInfo>& users, const std::vector<int>& ranks) {
    if (!instance) return;
    for (std::size_t i = 0; i < instance->entries_.size(); ++i) {
        Node* e = instance->entries_[i];
        const int rank = i < ranks.size() ? ranks[i] : 0;
        // Entries without a user or a valid rank are hidden: with two players given, the third
        // slot disappears instead of keeping an earlier round's data.
        if (rank < 1 || i >= users.size()) {
            e->setActive(false);
            continue;
        }
        const UserInfo& u = users[i];
        // Decides the ring's colour and whether the border shows, both of which are set on every
        // filling because entries are reused between rounds.
        const bool local = u.ID == Game::userID;
        if (Node* p = e->findOptional("Portrait"))
            if (auto* portrait = p->getComponent<PortraitControl>()) {
                portrait->Set(u, false, 1.f, 1.04f);
                portrait->SetPoints(u.score);
                portrait->SetTitle("#" + FormatN0(rank));
                portrait->ShowTitle(true);
            }
        for (const char* part : {"Portrait/Portrait/Ring"})
            if (Node* n = e->findOptional(part))
                if (auto* img = n->getComponent<scene::Image>()) img->color = local ? instance->localPlayer : instance->otherPlayer;
        if (Node* border = e->findOptional("Border")) border->setActive(local);
        e->setActive(true);
    }
}

}  // namespace zorvex::board
