#pragma once
// The framed content area of a dialog window: a title with its separator, a message, a frame
// picture, an image with an optional fill overlay (the star rating), up to four input fields,
// up to five extra buttons, the challenge area with two profile blocks and the head-to-head
// area, and a tap-to-continue marker.
//
// Parts are found by name below the content node: "Frame" and, below it, "Title",
// "Separator", "Message/Text", "ChallengeObject", "ChallengePlay", "InputFields" (template
// "InputField"), "Buttons" (template "Button"), "Image" (with "Image" and "ImageOverlay") and
// "TapToContinue".
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/button_control.h"
#include "app/dialogs/label_control.h"
#include "app/dialogs/popup_types.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {

class PopupWindow;

class PopupContent : public scene::Behaviour {
public:
    static constexpr int NONE = 0;
    static constexpr int DONTCLOSE = 1;
    static constexpr int MAX_CHALLENGEBLOCKS = 2;
    static constexpr int MAX_INPUTFIELDS = 4;
    static constexpr int MAX_BUTTONS = 5;

    // The children the content binds, by path below its node.
    static constexpr scene::BoundChild kFrame{"Frame", "Image"};
    static constexpr scene::BoundChild kTitle{"Frame/Title", "Text"};
    static constexpr scene::BoundChild kMessage{"Frame/Message"};
    static constexpr scene::BoundChild kMessageText{"Frame/Message/Text", "Text"};
    static constexpr scene::BoundChild kImageGroup{"Frame/Image"};
    static constexpr scene::BoundChild kImage{"Frame/Image/Image", "Image"};
    static constexpr scene::BoundChild kImageOverlay{"Frame/Image/ImageOverlay", "Image"};
    static constexpr scene::BoundChild kInputFields{"Frame/InputFields"};
    static constexpr scene::BoundChild kInputField{"Frame/InputFields/InputField", "InputField"};  // the template
    static constexpr scene::BoundChild kButtons{"Frame/Buttons"};
    static constexpr scene::BoundChild kButton{"Frame/Buttons/Button", "Button"};  // the template
    static constexpr scene::BoundChild kSeparator{"Frame/Separator", {}, true};
    static constexpr scene::BoundChild kTapToContinue{"Frame/TapToContinue", {}, true};
    static constexpr scene::BoundChild kChallengeObject{"Frame/ChallengeObject", {}, true};
    static constexpr scene::BoundChild kChallengeScroll{"Frame/ChallengeObject/Scroll", "ScrollRect", true};
    static constexpr scene::BoundChild kChallengeOverlay{"Frame/ChallengeObject/Scroll/Overlay", {}, true};
    static constexpr scene::BoundChild kChallengeUndos{"Frame/ChallengeObject/Undos", {}, true};
    static constexpr scene::BoundChild kChallengeUndosText{"Frame/ChallengeObject/Undos/Text", "Text", true};
    static constexpr scene::BoundChild kChallengeButtonUp{"Frame/ChallengeObject/Undos/ButtonUp", "Button", true};
    static constexpr scene::BoundChild kChallengeButtonDown{"Frame/ChallengeObject/Undos/ButtonDown", "Button", true};
    static constexpr scene::BoundChild kChallengePlay{"Frame/ChallengePlay", {}, true};
    static constexpr scene::BoundChild kProfileLeft{"Frame/ChallengePlay/ProfileLeft", {}, true};
    static constexpr scene::BoundChild kProfileRight{"Frame/ChallengePlay/ProfileRight", {}, true};
    static constexpr scene::BoundChild kRounds{"Frame/ChallengePlay/Rounds/Value", "Text", true};
    static constexpr std::array kBoundChildren{
        kFrame,           kTitle,           kMessage,           kMessageText,        kImageGroup,          kImage,
        kImageOverlay,    kInputFields,     kInputField,        kButtons,            kButton,              kSeparator,
        kTapToContinue,   kChallengeObject, kChallengeScroll,   kChallengeOverlay,   kChallengeUndos,      kChallengeUndosText,
        kChallengeButtonUp, kChallengeButtonDown, kChallengePlay, kProfileLeft,      kProfileRight,        kRounds};

    // Pictures assigned in the layout, searched by name before the picture folder.
    std::vector<std::string> frames;
    std::vector<std::string> images;
    scene::Node* tapToContinueObj = nullptr;
    PopupWindow* popupWindow = nullptr;
    scene::Node* rectTrans = nullptr;
    LabelControl titleLabel;
    scene::Node* titleSeparator = nullptr;
    // challenge area
    scene::Node* challengeObject = nullptr;
    scene::ScrollRect* challengeScrollRect = nullptr;
    scene::Node* challengeContentTrans = nullptr;
    scene::Node* challengeContentOverlay = nullptr;
    scene::Node* challengeBlock = nullptr;
    float challengeBlockWidth = 0;
    std::array<scene::Node*, MAX_CHALLENGEBLOCKS> challengeBlocks{};
    scene::Node* challengeUndos = nullptr;
    LabelControl challengeUndosLabel;
    scene::Button* challengeButtonUp = nullptr;
    scene::Button* challengeButtonDown = nullptr;
    float targetPos = 0;
    bool centering = false;
    // message
    LabelControl messageLabel;
    scene::Node* messageTrans = nullptr;
    // head-to-head area
    scene::Node* challengePlayObject = nullptr;
    scene::Node* challengePlayProfileLeft = nullptr;
    scene::Node* challengePlayProfileRight = nullptr;
    LabelControl challengePlayRounds;
    // frame and image
    scene::Image* frame = nullptr;
    scene::Node* imageGroup = nullptr;
    scene::Image* image = nullptr;
    scene::Button* imageButton = nullptr;
    std::function<void(scene::Vec2)> imageButtonAction;
    int flags = NONE;
    scene::Image* imageOverlay = nullptr;
    // input fields and buttons
    scene::Node* groupFields = nullptr;
    scene::Canvas* groupFieldsCanvas = nullptr;
    scene::Node* inputField = nullptr;
    std::array<scene::InputField*, MAX_INPUTFIELDS> inputFields{};
    scene::Node* groupButtons = nullptr;
    scene::Node* button = nullptr;
    std::array<std::unique_ptr<ButtonControl>, MAX_BUTTONS> buttons;
    int _selected = 0;

    void configure(const json& values) override;
    void awake() override { bind(); }
    void update() override;
    void onDisable() override;
    // Finds the parts and makes the blocks, fields and buttons from their templates (once).
    void bind();

    float height() const;
    void setHeight(float value);
    int selected() const { return _selected; }
    scene::Node* ContinueObj() const { return tapToContinueObj; }

    void ResetAll();
    void HideTitle();
    void SetFrameImage(const std::string& name);
    LabelControl& SetTitle(const std::string& text);
    LabelControl& SetTitle(const std::string& text, scene::Color color);
    LabelControl& SetTitle(const std::string& text, scene::Color color, scene::Color shadowColor);
    LabelControl& SetTitleWithSeparator(const std::string& text, scene::Color color);
    LabelControl& SetTitleWithSeparator(const std::string& text, scene::Color color, scene::Color shadowColor);
    LabelControl& SetMessage(const std::string& text);
    LabelControl& SetMessage(const std::string& text, scene::Color color);
    LabelControl& SetMessage(const std::string& text, scene::Color color, scene::Color shadowColor);
    void SetInputField(int idx, const std::string& text, scene::InputField::ContentType contentType);
    scene::InputField* GetInputField(int idx) const;
    void ShowInputFields(int n, float height);
    void HideInputFields() { ShowInputFields(0, 0); }
    void SetButton(int idx, const std::string& text, scene::Color color);
    void SetButtonAction(int idx, std::function<void()> callback, int param);
    ButtonControl* GetButton(int idx) const;
    void ShowButtons(int n, float height);
    void HideButtons() { ShowButtons(0, 0); }
    void SetImage(const std::string& name, const std::string& nameOverlay);
    void SetImageAction(std::function<void(scene::Vec2)> action, int param);
    void SetFillAmount(float value);
    void SetActiveTapToContinue(bool active);
    void SetChallengeMode(PopupType type, int count);
    void SetPlayer(const std::string& name, const std::string& undosValue, const std::string& roundsScore, const std::string& img);
    void SetChallenger(int idx, const std::string& name, const std::string& undosValue, const std::string& roundsScore,
                       const std::string& img);
    void SetChallengeUndos(int value);
    void SetChallengeUndos(const std::string& value);
    void SetChallengeButtons(std::function<void()> buttonUp, std::function<void()> buttonDown);
    // Closes the window that holds the content.
    void doAction();

    // Places the visible parts top-down inside the frame (called every frame and by rebuilds).
    void arrange();
    // The scroll steps of the challenge list and where a drag ends up.
    int challengeSteps() const;
    void onChallengeDragBegin();
    void onChallengeDragEnd();
    float challengeLeftPadding() const;

private:
    void pressImage();
    // A label's height at its own font size, kept until its text, size or width change.
    struct NaturalHeight {
        std::string text;
        float size = 0, width = -1, height = 0;
        float of(const LabelControl& label);
    } titleHeight_, messageHeight_;
    void fillProfile(scene::Node* profile, const std::string& name, const std::string& value, const std::string& img);
    bool bound_ = false;
    RoutineId lowerFields_ = 0;
    bool fieldsRaised_ = false;
    EventTokens tokens_;
    EventToken upToken_, downToken_;
};

}  // namespace zorvex
