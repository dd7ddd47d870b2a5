#pragma once
// ConnectionEffects that records every request instead of showing anything (tests, headless
// runs). Payloads still go into the session state, as the start-up controller would do.
#include <string>
#include <vector>

#include "game/session/game.h"
#include "net/connection/connection_effects.h"

namespace zorvex {

class RecordingEffects : public ConnectionEffects {
public:
    struct Dialog {
        std::string title;
        std::string message;
        std::function<void()> action;
        std::optional<std::string> btnText;
        int param = 0;
    };

    std::vector<Dialog> dialogs;           // every simple dialog, in order
    std::vector<std::string> scenes;       // every scene load, in order
    std::vector<std::string> events;       // every request, in order ("dialog:Error", "closeAll", ...)
    int closeAllCount = 0;
    int backToMenuCount = 0;
    int payloadsSet = 0;
    int boardScore = 0;

    void ShowSimpleDialog(const std::string& title, const std::string& message, std::function<void()> action,
                          std::optional<std::string> btnText, int param) override {
        dialogs.push_back({title, message, std::move(action), std::move(btnText), param});
        events.push_back("dialog:" + title);
    }
    void CloseAll() override {
        ++closeAllCount;
        events.push_back("closeAll");
    }
    void ShowBackdrop() override { events.push_back("backdrop"); }
    void CloseWindow() override { events.push_back("closeWindow"); }
    void LoadScene(const std::string& name) override {
        scenes.push_back(name);
        events.push_back("scene:" + name);
    }
    void BackToMainMenu() override {
        ++backToMenuCount;
        events.push_back("mainMenu");
    }
    void SetPayload(const Payload& payload) override {
        ++payloadsSet;
        events.push_back("setPayload");
        Game::setPayload(payload);
    }
    int BoardScore() const override { return boardScore; }
};

}  // namespace zorvex
