#pragma once
// One slot of the board ("1" to "33"; the name is the slot number). Children: "Highlight"
// (the legal-target overlay, faded through its CanvasGroup), "Tile" (the placed tile), "Value"
// (the number, or the suggested number on an empty slot), "Number" (the slot number, kept in
// the corner of a filled tile) and "Effect" (the tutorial's sparkle). A tap forwards to
// BoardControl::SelectBlock.
#include <string>

#include "game/board/board_types.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class BlockControl : public scene::Behaviour {
public:
    static constexpr int MAXVAL = 1000;

    scene::Text* valueLabel = nullptr;
    scene::Text* numberLabel = nullptr;
    scene::Image* baseImage = nullptr;
    scene::Image* highlightImage = nullptr;
    scene::Image* tileImage = nullptr;
    BlockState blockState = BlockState::None;
    scene::Node* effectObj = nullptr;
    BlockControl* prev = nullptr;
    BlockControl* next = nullptr;

    void awake() override;
    void update() override;
    void onDestroy() override;

    // The slot number from the name (1..33), 0 when the name is not a number.
    int slotNumber() const;
    void SetState(BlockState state);
    void SetColor(const BlockColor* color);
    bool isSelected() const { return blockState == BlockState::Selected; }
    bool visible() const;
    void setVisible(bool value);
    std::string value() const;
    void setValue(const std::string& text);
    std::string number() const;
    void setNumber(const std::string& text);
    void OnClick();

    // Look and feel: the tile flies in from a point on the canvas; a refused tap shakes the slot.
    void FlyFrom(scene::Vec2 canvasPoint);
    void Refuse();
    // Re-evaluates whether the value text shows (hints on, or a filled or lost slot) and
    // whether a highlighted slot shows its highlight.
    void RefreshDisplay();

    // For standalone slots (the big tile's centre): taps are not forwarded.
    bool forwardTaps = true;

private:
    void layoutLabels();
    bool awoken_ = false;
    scene::CanvasGroup* highlightGroup_ = nullptr;
    scene::Button* button_ = nullptr;
    float fly_ = 1.f;          // 0..1 of the fly-in
    scene::Vec2 flyFrom_{};
    float shake_ = 0;          // seconds of shaking left
    scene::Vec2 shakeBase_{};
    EventTokens events_;
};

}  // namespace zorvex::board
