/*
 * Shows one board slot and runs its animations. A tap goes from OnClick to the board, which
 * decides what it means and answers through SetState, FlyFrom or Refuse. SetState sets overlay,
 * tile, colours and labels at once, while FlyFrom and Refuse only arm timers that update plays out
 * frame by frame, so the three effects there can overlap. The parts are looked up in awake, which
 * has to run before the first SetState; a child the layout lacks stays null and is skipped.
 */
#include "game/board/block_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/board/board_control.h"
#include "game/views/ambient.h"

namespace zorvex::board {

using scene::Node;

void BlockControl::awake() {
    // The board wakes its slots early, before the engine does: once is enough.
    if (awoken_) return;
    awoken_ = true;
    Node& n = node();
    baseImage = n.getComponent<scene::Image>();
    if (Node* h = n.findOptional("Highlight")) {
        highlightImage = h->getComponent<scene::Image>();
        highlightGroup_ = h->getComponent<scene::CanvasGroup>();
    }
    if (Node* t = n.findOptional("Tile")) tileImage = t->getComponent<scene::Image>();
    if (Node* v = n.findOptional("Value")) valueLabel = v->getComponent<scene::Text>();
    if (Node* num = n.findOptional("Number")) numberLabel = num->getComponent<scene::Text>();
    effectObj = n.findOptional("Effect");
    if (numberLabel && slotNumber() > 0) numberLabel->setText(n.name());
    button_ = n.getComponent<scene::Button>();
    if (button_) events_ += button_->onClick.subscribe([this] { OnClick(); });
    // The callbacks capture this, so their tokens are kept in events_ and dropped in onDestroy
    // before the slot goes away.
    events_ += BoardControl::OnSuggestionChange.subscribe([this] { RefreshDisplay(); });
    events_ += BoardControl::OnHighlightsChange.subscribe([this] { RefreshDisplay(); });
}

void BlockControl::onDestroy() { events_.clear(); }

// "7" gives 7, while "Tile" and "1234" give 0; the length limit also keeps atoi within int. The
// upper bound of 33 is checked by the board, not here.
int BlockControl::slotNumber() const {
    const std::string& name = node().name();
    if (name.empty() || name.size() > 3) return 0;
    for (char c : name)
        if (c < '0' || c > '9') return 0;
    return std::atoi(name.c_str());
}

bool BlockControl::visible() const { return node().activeSelf(); }
void BlockControl::setVisible(bool value) { node().setActive(value); }
std::string BlockControl::value() const { return valueLabel ? valueLabel->text() : std::string(); }
void BlockControl::setValue(const std::string& text) {
    // The board rewrites the hints of all its slots after each change, so an unchanged text is
    // left alone.
    if (valueLabel && valueLabel->text() != text) valueLabel->setText(text);
}
std::string BlockControl::number() const { return numberLabel ? numberLabel->text() : std::string(); }
void BlockControl::setNumber(const std::string& text) {
    if (numberLabel && numberLabel->text() != text) numberLabel->setText(text);
}

void BlockControl::OnClick() {
    if (forwardTaps) BoardControl::SelectBlock(*this);
}

void BlockControl::SetState(BlockState state) {
    Node* highlight = highlightImage ? &highlightImage->node() : nullptr;
    Node* tile = tileImage ? &tileImage->node() : nullptr;
    const BlockColor* colorSet = BoardControl::GetColor(state);
    switch (state) {
        case BlockState::None:
            if (highlight) highlight->setActive(false);
            if (tile) tile->setActive(false);
            break;
        case BlockState::Highlighted: {
            // Reset on entry only: the board applies this state again at each rebuild, and the
            // fade must not start over each time.
            if (highlightGroup_ && blockState != BlockState::Highlighted) highlightGroup_->alpha = 0;
            const bool on = BoardControl::HighlightsEnabled();
            if (highlight) highlight->setActive(on);
            // With highlights off the slot looks empty, but blockState still becomes Highlighted,
            // so switching them on later brings the overlay back through RefreshDisplay.
            if (!on) colorSet = BoardControl::GetColor(BlockState::None);
            if (tile) tile->setActive(false);
            break;
        }
        case BlockState::Selected:
            if (tile) tile->setActive(true);
            if (highlight) highlight->setActive(false);
            break;
        case BlockState::Lost:
            if (highlightImage) {
                if (const BlockColor* lost = BoardControl::GetColor(BlockState::Lost)) highlightImage->color = lost->background;
            }
            if (highlight) highlight->setActive(true);
            if (tile) tile->setActive(false);  // the red base shows through
            break;
    }
    if (state != BlockState::Lost && highlightImage && blockState == BlockState::Lost) {
        // Back to the legal-target colour once the lost marks are cleared.
        if (const BlockColor* h = BoardControl::GetColor(BlockState::Highlighted)) highlightImage->color = h->background;
    }
    // The checks above compare with the previous state and layoutLabels reads the new one, so the
    // assignment belongs between them.
    blockState = state;
    SetColor(colorSet);
    layoutLabels();
    if (valueLabel)
        valueLabel->node().setActive(BoardControl::SuggestionEnabled() || state == BlockState::Selected ||
                                     state == BlockState::Lost);
}

void BlockControl::SetColor(const BlockColor* color) {
    // Without a board there is no colour set; the current colours then stay.
    if (!color) return;
    if (baseImage) baseImage->color = color->background;
    if (valueLabel) valueLabel->color = color->value;
    if (numberLabel) numberLabel->color = color->number;
}

void BlockControl::RefreshDisplay() {
    if (blockState == BlockState::Highlighted) {
        // The highlight setting affects overlay and colours too, so the whole state is applied
        // again; for other states only the value's visibility depends on a setting.
        SetState(BlockState::Highlighted);
        return;
    }
    if (valueLabel)
        valueLabel->node().setActive(BoardControl::SuggestionEnabled() || blockState == BlockState::Selected ||
                                     blockState == BlockState::Lost);
}

// A filled tile keeps its slot number small in the corner with its own number large; an empty
// slot shows the slot number large with the hint below it.
void BlockControl::layoutLabels() {
    if (!numberLabel || !valueLabel || !forwardTaps) return;
    const bool filled = blockState == BlockState::Selected || blockState == BlockState::Lost;
    auto& nt = numberLabel->node().transform();
    auto& vt = valueLabel->node().transform();
    if (filled) {
        numberLabel->setFontSize(28);
        numberLabel->setAlignment(scene::Alignment::UpperLeft);
        nt.anchoredPosition = {10, -6};
        nt.sizeDelta = {-20, -12};
        valueLabel->setFontSize(60);
        vt.anchoredPosition = {0, -10};
        vt.sizeDelta = {-14, -40};
    } else {
        numberLabel->setFontSize(54);
        numberLabel->setAlignment(scene::Alignment::MiddleCenter);
        nt.anchoredPosition = {0, 14};
        nt.sizeDelta = {0, -30};
        valueLabel->setFontSize(30);
        vt.anchoredPosition = {0, -48};
        vt.sizeDelta = {-14, -100};
    }
}

// Starts the fly-in, which update plays. The distance is turned into the slot's own units by
// dividing by its world scale: a point 300 to the right at scale 1.5 gives an offset of 200. A
// zero scale counts as 1 to avoid dividing by zero.
void BlockControl::FlyFrom(scene::Vec2 canvasPoint) {
    if (!tileImage) return;
    const scene::Vec2 here = node().worldRect().center();
    const scene::WorldMap m = node().worldMap();
    flyFrom_ = {(canvasPoint.x - here.x) / (m.scale.x == 0 ? 1 : m.scale.x), (canvasPoint.y - here.y) / (m.scale.y == 0 ? 1 : m.scale.y)};
    fly_ = 0;
}

void BlockControl::Refuse() {
    // A second refusal during a shake keeps the first resting place; recording the displaced
    // position would make the slot drift.
    if (shake_ <= 0) shakeBase_ = node().transform().anchoredPosition;
    shake_ = 0.32f;
}

void BlockControl::update() {
    const float dt = static_cast<float>(deltaTime());
    // The highlight's pulse (or its steady glow for a lost slot).
    if (highlightGroup_ && highlightGroup_->node().activeSelf()) {
        float targetAlpha = 1.f;
        if (blockState != BlockState::Lost && BoardControl::FadeHighlights) {
            // The pulse follows the ambient clock: in steps, and still while the player is idle.
            const float t = std::fmod(static_cast<float>(AmbientTime()) * 0.9f, 1.6f);
            // t runs from 0 to 1.6, so the target starts at 0.5, reaches 1 at t = 0.5, stays there
            // through the clamp until t = 1.1 and falls back to 0.5.
            targetAlpha = 0.5f + 0.8f - std::fabs(t - 0.8f);
        }
        targetAlpha = std::clamp(targetAlpha, 0.f, 1.f);
        float a = highlightGroup_->alpha;
        // Only a wide gap is eased. A highlight starting at 0 with target 1 climbs 0.05 a frame at
        // 60 frames per second until about 0.65, then jumps to the target and follows the pulse
        // directly.
        if (std::fabs(a - targetAlpha) > 0.35f) {
            // Fading in: a smooth rise of 3 per second.
            const float step = std::clamp(3.f * dt, 0.f, 1.f);
            a = a < targetAlpha ? std::min(targetAlpha, a + step) : std::max(targetAlpha, a - step);
        } else {
            a = targetAlpha;
        }
        if (highlightGroup_->alpha != a) highlightGroup_->alpha = a;
    }
    if (fly_ < 1.f && tileImage) {
        fly_ = std::min(1.f, fly_ + dt / 0.22f);
        // Fast first, slow at the end: halfway through the 0.22 seconds e is 0.75, so a quarter of
        // the distance is left and the scale is about 1.09. At e = 1 the offset is 0 and the scale
        // 1.
        const float e = 1 - (1 - fly_) * (1 - fly_);
        auto& t = tileImage->node().transform();
        t.anchoredPosition = {flyFrom_.x * (1 - e), flyFrom_.y * (1 - e)};
        const float s = 1.35f - 0.35f * e;
        t.localScale = {s, s};
        if (valueLabel) {
            valueLabel->node().transform().localScale = {s, s};
        }
    }
    if (shake_ > 0) {
        shake_ = std::max(0.f, shake_ - dt);
        // The swing shrinks with the time left: 18 units at the start, 9 after 0.16 seconds.
        const float amp = 18.f * (shake_ / 0.32f);
        auto& t = node().transform();
        t.anchoredPosition = {shakeBase_.x + amp * std::sin(shake_ * 60.f), shakeBase_.y};
        // A red flash on whatever shows: the tile of a filled slot, the face of an empty one.
        const scene::Color refused{1.f, 0.45f, 0.45f, 0.95f};
        if (shake_ > 0) {
            if (baseImage) baseImage->color = refused;
            if (tileImage) tileImage->color = refused;
        }
        // std::max makes the last step land exactly on 0, so this runs once per shake: it puts the
        // position back and takes the colours from the state again, with the same highlights-off
        // rule as SetState.
        if (shake_ == 0) {
            if (tileImage) tileImage->color = scene::Color::white();
            t.anchoredPosition = shakeBase_;
            SetColor(BoardControl::GetColor(blockState == BlockState::Highlighted && !BoardControl::HighlightsEnabled()
                                                ? BlockState::None
                                                : blockState));
        }
    }
}

}  // namespace zorvex::board
