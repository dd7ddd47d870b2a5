#pragma once
// Behaviour: the base of screen and widget controllers.
//
//   class ScoreScreen : public Behaviour {
//   public:
//       // The children it binds, by fixed path below its node: declared once, bound once.
//       static constexpr BoundChild kTitle{"Panel/Title", "Text"};
//       static constexpr BoundChild kPlay{"Panel/Buttons/Play", "Button"};
//       static constexpr BoundChild kBadge{"Panel/Badge", "Image", true};  // optional
//       static constexpr std::array kBoundChildren{kTitle, kPlay, kBadge};
//       void awake() override {
//           title_ = bindChild(kTitle)->getComponent<Text>();
//           events_ += bindChild(kPlay)->getComponent<Button>()->onClick.subscribe([this] { play(); });
//       }
//   };
//   ComponentRegistry::addController<ScoreScreen>("ScoreScreen");   // once, at start-up
//
// A layout file attaches it with {"type": "ScoreScreen", ...values}; the values reach
// configure() before awake(). The registry keeps the declared children, so checkLayoutFiles
// reports a layout that lacks one before any player opens the screen. Routines started with
// startRoutine() belong to the behaviour: they stop when its node is deactivated or destroyed
// (the frames are freed, never resumed).
#include "platform/json/json.h"
#include "platform/routine.h"
#include "platform/scene/node.h"

#include <memory>
#include <string>

namespace zorvex::scene {

class SceneManager;

// A child a controller binds: its path below the controller's node and, when not empty, the
// type name of a component it must carry. Optional children may be missing; when present they
// must still carry the component.
struct BoundChild {
    std::string_view path;
    std::string_view component = {};
    bool optional = false;
};

class Behaviour : public Component {
public:
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other), typeName_(other.typeName_), props_(other.props_) {}

    std::string_view typeName() const override { return typeName_.empty() ? std::string_view("Behaviour") : std::string_view(typeName_); }
    // A copy made through the registry from the same layout values (controllers need not be
    // copyable). A behaviour that is not registered cannot be copied.
    std::unique_ptr<Component> clone() const override;

    // Values from the layout file (the component's object); called before awake.
    virtual void configure(const json& values) { (void)values; }
    const json& layoutValues() const { return props_; }

    // A child the controller declares in its kBoundChildren, found by path: SceneError when a
    // required one is missing or lacks its component; nullptr for a missing optional one.
    Node* bindChild(const BoundChild& child);

    // Routines owned by this behaviour.
    template <class T>
    RoutineId startRoutine(BasicRoutine<T> routine) {
        return routines().start(std::move(routine));
    }
    void stopAllRoutines() {
        if (routines_) routines_->stopAll();
    }
    RoutineOwner& routines() {
        if (!routines_) routines_ = std::make_unique<RoutineOwner>();
        return *routines_;
    }

    // The scene manager this behaviour runs under.
    static SceneManager& scenes();
    static double time();
    static double deltaTime();

    // Used by the registry.
    void setRegisteredName(std::string name) { typeName_ = std::move(name); }
    void setLayoutValues(json values) { props_ = std::move(values); }

private:
    friend class SceneManager;
    std::string typeName_;
    json props_;
    std::unique_ptr<RoutineOwner> routines_;
};

}  // namespace zorvex::scene
