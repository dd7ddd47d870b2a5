/*
 * Carries out the client's requests to the rest of the game. The static calls go through one
 * ServiceSlot, which starts with LoggingEffects; that default writes dialog and scene requests to
 * the log and shows nothing.
 */
#include "net/connection/connection_effects.h"

#include "game/session/game.h"
#include "platform/log.h"
#include "platform/service_slot.h"

namespace zorvex {
namespace {
using Slot = ServiceSlot<ConnectionEffects, LoggingEffects>;
}  // namespace

ConnectionEffects& ConnectionEffects::current() { return Slot::current(); }

void ConnectionEffects::install(std::shared_ptr<ConnectionEffects> effects) { Slot::install(std::move(effects)); }

// The action parameter is unnamed because it is dropped here: under this default a dialog's
// follow-up does not run.
void LoggingEffects::ShowSimpleDialog(const std::string& title, const std::string& message, std::function<void()>,
                                      std::optional<std::string> btnText, int param) {
    Log::log("DIALOG [" + title + "] " + message + " (" + btnText.value_or("Okay") + ", " + std::to_string(param) +
             ")");
}

void LoggingEffects::CloseAll() { Log::log("DIALOGS CLOSED"); }
void LoggingEffects::ShowBackdrop() { Log::log("DIALOG BACKDROP"); }
void LoggingEffects::CloseWindow() { Log::log("DIALOG WINDOW CLOSED"); }
void LoggingEffects::LoadScene(const std::string& name) { Log::log("LOAD SCENE " + name); }
void LoggingEffects::BackToMainMenu() { Log::log("BACK TO MAIN MENU"); }
// The one request with a real effect here: the session's payload is replaced through Game.
void LoggingEffects::SetPayload(const Payload& payload) { Game::setPayload(payload); }

}  // namespace zorvex
