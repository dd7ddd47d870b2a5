#pragma once
// The dialog templates as data: what rebuild() lays out for each PopupType, read from the
// "templates" values of the PopupWindow controller in assets/layouts/popup_window.json.
//
//   "templates": {"Simple": template, ..., "Offerwall": template}    (all 26, no others)
//   template (every key optional; absent means the reset state is kept):
//     "base": "UndoAlert"         start from that template's keys; a key given here replaces
//                                  the base's key whole (one level: a base has no base)
//     "panel": [w, h]             the panel's size
//     "title": {text, height, color, shadowColor}       the window title above the frame
//     "header": {icon: PopupHeaderType name, height}
//     "frame": {sprite, height}   the frame picture ("" for none) and the content height
//     "contentTitle": {text, color, shadowColor, separator, height, fontSize, shadowOffset}
//     "message": {text, color, shadowColor}             color: shadow 30 % of it; shadowColor
//                                                        replaces that
//     "image": {sprite, overlay, fill}                  fill: the overlay's fill fraction
//     "inputFields": {fields: [{placeholder, contentType}], height}
//     "contentButtons": {buttons: [{text, color}], height}
//     "challenge": {mode: PopupType name, count, undos, challenger: profile, player: profile}
//                   profile: {name, undos, rounds, picture}
//     "windowUndos": true         the window's undo counter
//     "buttonsTitle": {text, height}                    the caption above the bottom buttons
//     "tapToContinue": true, "closeButton": true
//     "buttonFB" / "button0" / "button1" / "button2": {text, color}
//     "y": number                 the panel's vertical position (absent: it stays where it is)
//     "windowColor": colour       instead of WINDOWCOLOR_CYAN
//     "whileTutorial": {...}      keys that replace the template's own while the tutorial runs
// Texts may hold "{today}": today's long date with everything up to its first comma (and the
// space after it) removed.
// Colours are any layout colour, including the dialog palette's names ("BUTTONCOLOR_GREEN").
// The keys are applied in the order above, whatever their order in the file.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs/popup_types.h"
#include "platform/json/json.h"
#include "platform/scene/components/input_field.h"
#include "platform/scene/types.h"

namespace zorvex {

class PopupWindow;

struct PopupTemplate {
    struct Label {
        std::string text;
        float height = 0;
        std::optional<scene::Color> color, shadowColor;
    };
    struct Message {
        std::string text;
        std::optional<scene::Color> color, shadowColor;
    };
    struct ContentTitle : Message {
        bool separator = false;
        std::optional<float> height, fontSize;
        std::optional<scene::Vec2> shadowOffset;
    };
    struct Picture {
        std::string sprite, overlay;
        std::optional<float> fill;
    };
    struct Field {
        std::string placeholder;
        scene::InputField::ContentType contentType = scene::InputField::ContentType::Standard;
    };
    struct Fields {
        std::vector<Field> fields;
        float height = 0;
    };
    struct Button {
        std::string text;
        scene::Color color;
    };
    struct Buttons {
        std::vector<Button> buttons;
        float height = 0;
    };
    struct Profile {
        std::string name, undos, rounds, picture;
    };
    struct Challenge {
        PopupType mode = PopupType::ChallengeAlert;
        int count = 0;
        std::optional<int> undos;
        std::optional<Profile> challenger, player;
    };
    struct Header {
        PopupHeaderType icon = PopupHeaderType::Notification;
        float height = 0;
    };
    struct Frame {
        std::string sprite;  // empty: no picture (the frame stays transparent)
        float height = 0;    // the content height
    };

    std::optional<scene::Vec2> panel;
    std::optional<Label> title;
    std::optional<Header> header;
    std::optional<Frame> frame;
    std::optional<ContentTitle> contentTitle;
    std::optional<Message> message;
    std::optional<Picture> image;
    std::optional<Fields> inputFields;
    std::optional<Buttons> contentButtons;
    std::optional<Challenge> challenge;
    bool windowUndos = false;
    std::optional<Label> buttonsTitle;
    bool tapToContinue = false;
    bool closeButton = false;
    std::optional<Button> buttonFB, button0, button1, button2;
    std::optional<float> y;
    std::optional<scene::Color> windowColor;

    // Lays the template out in a window that has just been reset.
    void apply(PopupWindow& window) const;
};

// Every template, as read from the window's layout values, and its form while the tutorial runs.
class PopupTemplates {
public:
    // Reads the "templates" object; fails through the layout context (SceneError) on any mistake.
    static std::shared_ptr<const PopupTemplates> read(const json& templates);
    const PopupTemplate& get(PopupType type, bool tutorial) const;

private:
    std::array<PopupTemplate, kPopupTypeCount> normal_, tutorial_;
};

// Adds the dialog colours (WINDOWCOLOR_CYAN ... LABELCOLOR_GREEN) to the layout colour names.
void AddDialogLayoutColors();

}  // namespace zorvex
