#pragma once
// The dialog gallery: every template of the window in turn, with the texts the game shows in
// it, over a plain backdrop. Used by the zorvex-gallery tool and by the screenshot test.
#include <string>

#include "app/dialogs/popup_window_control.h"

namespace zorvex {

// Adds the backdrop the gallery shows behind its dialogs to the active scene.
void AddGalleryBackdrop(scene::SceneManager& scenes);
// Closes whatever is open and shows `type` filled the way the game fills it.
DialogHandle ShowGallerySample(PopupType type);
// "07-UserName": the picture name of a template in the gallery.
std::string GalleryName(PopupType type);

}  // namespace zorvex
