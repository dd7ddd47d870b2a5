#pragma once
// The home screen's help overlays are the onboarding carousel made from "Prefabs/OnboardCanvas":
// this puts it behind the menu's help-carousel interface.
namespace zorvex::launcher {

// Installs the carousel as the menu's help (once per process is enough; again is harmless).
void InstallHelpCarousel();

}  // namespace zorvex::launcher
