#pragma once
// What the server client needs from the rest of the game: the dialog service, the scene
// loader, the game scene's way back to the main menu, the start-up controller's payload
// installer and the board's score. One small interface so the client stands on its own; the
// game installs the real services, tests install a RecordingEffects.
//
// The default (installed until the game replaces it) logs every dialog and scene request and
// installs payloads straight into the session state.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/records/payload.h"

namespace zorvex {

class ConnectionEffects {
public:
    // The dialog service's option flag for "show on top, do not wait behind an open dialog".
    static constexpr int NEW_INSTANCE = 64;

    virtual ~ConnectionEffects() = default;

    // The simple dialog: title, message, the button's action (may be empty), the button's
    // label (nullopt: the dialog's default "Okay"), option flags.
    virtual void ShowSimpleDialog(const std::string& title, const std::string& message, std::function<void()> action,
                                  std::optional<std::string> btnText, int param) = 0;
    // Closes every open dialog.
    virtual void CloseAll() = 0;
    // Shows the dialog layer's blocking backdrop without a window, and closes the window again.
    virtual void ShowBackdrop() = 0;
    virtual void CloseWindow() = 0;
    // Loads a scene by name ("splash").
    virtual void LoadScene(const std::string& name) = 0;
    // Leaves the game scene for the main menu.
    virtual void BackToMainMenu() = 0;
    // Hands a payload to the start-up controller, which installs it as the session's.
    virtual void SetPayload(const Payload& payload) = 0;
    // The board's current score (0 without a board).
    virtual int BoardScore() const = 0;
    // The click sound a dialog's button makes (nothing until the game's sound is there).
    virtual void PlayClick() {}

    static ConnectionEffects& current();
    // Installs the game's effects; nothing goes back to the logging default.
    static void install(std::shared_ptr<ConnectionEffects> effects);
};

// The default: logs what would be shown and installs payloads into the session state.
class LoggingEffects : public ConnectionEffects {
public:
    void ShowSimpleDialog(const std::string& title, const std::string& message, std::function<void()> action,
                          std::optional<std::string> btnText, int param) override;
    void CloseAll() override;
    void ShowBackdrop() override;
    void CloseWindow() override;
    void LoadScene(const std::string& name) override;
    void BackToMainMenu() override;
    void SetPayload(const Payload& payload) override;
    int BoardScore() const override { return 0; }
};

}  // namespace zorvex
