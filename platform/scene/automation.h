#pragma once
// Drives the user interface the way a person would: every tap goes through hit testing at the
// node's centre (a button under an overlay is not tapped), drags move the pointer in steps,
// typing goes to the focused field. Used by tests and the headless player.
//
//   Automation ui(scenes, &engine);
//   ui.tap("Canvas/Panel/Buttons/Play");
//   ui.type("Canvas/Panel/Name", "Alice");
//   EXPECT_EQ(ui.text("Canvas/Panel/Title"), "Hello Alice");
//   ui.advance(10);            // simulated seconds
#include "platform/push.h"
#include "platform/scene/scene_manager.h"

#include <string>
#include <vector>

namespace zorvex {
class Engine;
}

namespace zorvex::scene {

class Automation {
public:
    // Frames run through the engine when one is given (routines, clock), else through the
    // scene manager alone.
    explicit Automation(SceneManager& scenes, Engine* engine = nullptr, double frameStep = 1.0 / 60.0);

    // Required lookup across the loaded scenes: throws SceneError naming the path.
    Node& find(std::string_view path) const;
    Node* findOptional(std::string_view path) const;

    // Taps the node's centre. False (with lastError()) when it is not visible or something
    // else is on top there; the tap is then not made.
    bool tap(std::string_view path);
    bool tapAt(Vec2 canvasPoint);
    // Presses at the node's centre, moves by `delta` in `steps` frames, releases.
    bool drag(std::string_view path, Vec2 delta, int steps = 8);
    // Taps the field and types the text into it (through its content rules), then leaves it
    // with Return when `submit` is set.
    bool type(std::string_view path, std::string_view text, bool submit = false);
    void pressKey(Key key);
    void pressBack() { pressKey(Key::Back); }

    // The text of a Text node, the value of an InputField node, or the first text below it.
    std::string text(std::string_view path) const;
    bool isActive(std::string_view path) const;
    // Active, and its control (button, toggle, field) accepts input.
    bool isInteractable(std::string_view path) const;
    // What a tap at the node's centre would hit (its path), or "" when nothing.
    std::string hitAt(std::string_view path) const;

    // The device's notification shade (the installed push SDK's): what it shows, newest last,
    // and a tap on one (by id, or the newest whose title or body contains `text`). False when
    // there is no such notification.
    std::vector<PushNotification> notifications() const;
    bool tapNotification(std::string_view idOrText);

    void frame();
    void frames(int n);
    void advance(double seconds);
    // Runs frames until the predicate holds or the time runs out; whether it held.
    bool waitUntil(const std::function<bool()>& predicate, double timeoutSeconds);

    const std::string& lastError() const { return lastError_; }

private:
    bool visiblePoint(Node& n, Vec2& out);
    SceneManager& scenes_;
    Engine* engine_;
    double step_;
    std::string lastError_;
};

}  // namespace zorvex::scene
