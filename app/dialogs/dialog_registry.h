#pragma once
// Registers the dialog controllers (PopupWindow, PopupContent, PopupHeader,
// PopupUndoAnimation, PopupWindowControl) and the dialog colour names with the layout reader.
// Safe to call more than once; the dialog service calls it before it loads its scene.
namespace zorvex {
void RegisterDialogControllers();
}
