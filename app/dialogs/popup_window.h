#pragma once
// The dialog window. One persistent window (from the scene "popup_window") is reused for every
// ordinary dialog; copies stacked above it show dialogs that must not wait. A window is built
// from a template by rebuild(); its buttons close it before running their callbacks.
//
// Its parts are the children it binds (kBoundChildren, paths below the window's node); the
// header and the content are the first PopupHeader and PopupContent below the window.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialogs/button_control.h"
#include "app/dialogs/label_control.h"
#include "app/dialogs/popup_content.h"
#include "app/dialogs/popup_header.h"
#include "app/dialogs/popup_template.h"
#include "app/dialogs/popup_types.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {

class PopupWindow : public scene::Behaviour {
public:
    static constexpr std::array<float, 6> RATE = {0.f, 0.214f, 0.404f, 0.594f, 0.785f, 1.0f};
    static constexpr std::string_view RESOURCE_PATH = "PopupWindow/";
    static constexpr int DEPTH_STEP = 100;

    // The children the window binds, by path below its node.
    static constexpr scene::BoundChild kPivot{"PopupWindow"};  // scaled by the pop-in
    static constexpr scene::BoundChild kPanel{"PopupWindow/window", "Image"};
    static constexpr scene::BoundChild kTitle{"PopupWindow/window/Title", "Text"};
    static constexpr scene::BoundChild kButton1{"PopupWindow/window/Buttons/Bottom/Button1", "Button"};
    static constexpr scene::BoundChild kBackground{"Background", "Image", true};
    static constexpr scene::BoundChild kUndos{"PopupWindow/window/Undos", {}, true};
    static constexpr scene::BoundChild kUndosText{"PopupWindow/window/Undos/Text", "Text", true};
    static constexpr scene::BoundChild kButtonsTitle{"PopupWindow/window/Label", "Text", true};
    static constexpr scene::BoundChild kTopRow{"PopupWindow/window/Buttons/Top", {}, true};
    static constexpr scene::BoundChild kBottomRow{"PopupWindow/window/Buttons/Bottom", {}, true};
    static constexpr scene::BoundChild kCloseButton{"PopupWindow/window/CloseButton", "Button", true};
    static constexpr scene::BoundChild kButton0{"PopupWindow/window/Buttons/Top/Button", "Button", true};
    static constexpr scene::BoundChild kButton2{"PopupWindow/window/Buttons/Bottom/Button2", "Button", true};
    static constexpr scene::BoundChild kButtonFB{"PopupWindow/window/Buttons/FB/Button", "Button", true};
    static constexpr std::array kBoundChildren{kPivot,        kPanel,  kTitle,      kButton1,     kBackground,
                                               kUndos,        kUndosText, kButtonsTitle, kTopRow, kBottomRow,
                                               kCloseButton,  kButton0, kButton2,   kButtonFB};

    static PopupWindow* instance;              // the persistent window
    static std::vector<PopupWindow*> instances;  // stacked copies, oldest first
    static int globalDepth;                    // depth of the topmost copy (0: none)

    PopupType type = PopupType::Simple;  // the template the layout previews
    int depth = 0;
    scene::Canvas* rootCanvas = nullptr;
    PopupType _type = PopupType::Simple;
    scene::Node* baseImage = nullptr;
    scene::Node* windowTrans = nullptr;
    scene::Image* window = nullptr;
    scene::CanvasGroup* canvasGroup = nullptr;
    float targetPosY = 0;
    LabelControl titleLabel;
    PopupHeader* popupIcon = nullptr;
    PopupContent* popupContent = nullptr;
    scene::Node* challengeUndos = nullptr;
    LabelControl challengeUndosLabel;
    LabelControl textLabel;
    std::unique_ptr<ButtonControl> closeButton, button0, button1, button2, buttonFB;

    // --- statics ---
    static void CloseAll();
    static bool CloseLast();
    static bool Close();
    static bool LastTypeIs(PopupType type);
    static bool IsVisible();
    static void Show(bool all);
    static void Hide(float delay);
    // The picture a dialog shows for `name`: an entry of `assigned` with that name, else the
    // picture of that name in the dialog pictures; empty when there is none.
    static std::string ResolvePicture(const std::vector<std::string>& assigned, std::string_view name);

    // --- life cycle ---
    // Reads the dialog templates ("templates", see popup_template.h).
    void configure(const json& values) override;
    void awake() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;
    void bind();

    // Builds the template in this window, or in a new stacked copy under NEW_INSTANCE; returns
    // the window built.
    PopupWindow* rebuild(PopupType type, int param);
    bool close();
    bool isCopy() const { return copy_; }

    float alpha() const;
    void setAlpha(float value);
    // The depth is added to the sorting order of every canvas in the window.
    void setDepth(int value);

    void SetFrame(const std::string& name, float height);
    void SetTitle(const std::string& text, float height);
    void SetTitle(const std::string& text, scene::Color color, scene::Color shadowColor, float height);
    void SetButtonsTitle(const std::string& text, float height);
    void SetButton0(const std::string& text, scene::Color color);
    void SetButton1(const std::string& text, scene::Color color);
    void SetButton2(const std::string& text, scene::Color color);
    void SetButtonFB(const std::string& text);
    void SetVerticalPosition(float value, bool instant);
    void SetHeight(float value);
    void ResetAll();
    void HideButton0();
    void HideButton1();
    void HideButton2();

    // The panel's size and vertical position.
    scene::Vec2 panelSize() const;
    float panelY() const;
    // Places the visible parts of the panel (every frame, and at once by rebuild).
    void arrange();

private:
    void layoutTemplate(PopupType type);
    std::shared_ptr<const PopupTemplates> templates_;
    void fitTitle(float width, float height);
    float titleHeight_ = 120;
    struct {
        std::string text;
        float size = 0, width = 0, height = 0, scale = 1;
    } titleFit_;
    void cancelDelayedHide();
    // Whether this frame's press is this window's: it was the topmost window when it came.
    bool takesPressThisFrame() const;
    std::unique_ptr<ButtonControl> makeButton(const scene::BoundChild& child);

    bool bound_ = false;
    bool copy_ = false;
    scene::Node* pivot_ = nullptr;  // holds the panel; the scale-in animation scales it
    scene::Vec2 pivotScale_{1, 1};
    scene::Node* topRow_ = nullptr;
    scene::Node* bottomRow_ = nullptr;
    float tweenTime_ = 1;
    RoutineId delayedHide_ = 0;
};

}  // namespace zorvex
