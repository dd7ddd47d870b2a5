#pragma once
// The server client's way to the dialogs and scenes: its simple dialog, "close all dialogs",
// the input-blocking backdrop and scene loads go to the dialog service and the scene manager;
// the rest keeps the default behaviour until its owners take it over.
#include "net/connection/connection_effects.h"

namespace zorvex {

class DialogEffects : public LoggingEffects {
public:
    void ShowSimpleDialog(const std::string& title, const std::string& message, std::function<void()> action,
                          std::optional<std::string> btnText, int param) override;
    void CloseAll() override;
    void ShowBackdrop() override;
    void CloseWindow() override;
    void LoadScene(const std::string& name) override;
    void PlayClick() override;
};

// Installs DialogEffects as the server client's effects (done once at start-up).
void InstallDialogEffects();

}  // namespace zorvex
