#pragma once
// The game-over panel behind the summary: the round's score ("Frame/Score") and a continue
// button ("Frame/Continue").
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class GameOverControl : public scene::Behaviour {
public:
    void awake() override;
    void updateScore();
    void ContinueButton();

private:
    scene::Text* score_ = nullptr;
    EventTokens events_;
};

}  // namespace zorvex::board
