#pragma once
// The user interface without a window: the same scenes and layouts, text measured with a
// table of the game font's advances (so wrapping matches the desktop), picture sizes from the
// art recipes, and the automation API to drive it. Tests and the headless player use it.
//
//   SimClock clock;
//   Engine engine(clock);
//   sim::HeadlessUi ui(engine);
//   ui.scenes().loadScene("demo");
//   ui.automation().frame();
//   ui.automation().tap("Canvas/Panel/Buttons/Play");
#include "platform/scene/automation.h"
#include "platform/scene/rich_text.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {
class Engine;
}

namespace zorvex::sim {

// Advances of the game's font (Comfortaa Bold), in thousandths of an em.
class TableFontMetrics : public scene::FontMetrics {
public:
    float measure(std::string_view utf8, float size, bool bold, bool italic) const override;
    float ascent(float size) const override { return size * 0.881f; }
    float descent(float size) const override { return size * 0.234f; }
    float lineHeight(float size) const override { return size * 1.115f; }
};

class HeadlessUi {
public:
    explicit HeadlessUi(Engine& engine);
    ~HeadlessUi();
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    scene::SceneManager& scenes() { return scenes_; }
    scene::Automation& automation() { return automation_; }

private:
    TableFontMetrics metrics_;
    const scene::FontMetrics* previousMetrics_;
    scene::SceneManager scenes_;
    scene::Automation automation_;
};

}  // namespace zorvex::sim
