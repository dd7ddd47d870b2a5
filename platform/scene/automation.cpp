/*
 * Plays a scene as a person would: it finds nodes by path, sends pointer, key and text input, and
 * runs frames so the scene can react. Frames go through the engine when there is one, otherwise
 * through the scene manager alone. Actions that can't be carried out return false and leave the
 * reason in lastError_.
 */
#include "platform/scene/automation.h"

#include "platform/engine.h"
#include "platform/log.h"

namespace zorvex::scene {

namespace {
std::string quoted(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '\'';
    out += s;
    out += '\'';
    return out;
}
}  // namespace

Automation::Automation(SceneManager& scenes, Engine* engine, double frameStep) : scenes_(scenes), engine_(engine), step_(frameStep) {}

Node& Automation::find(std::string_view path) const { return scenes_.require(path); }
Node* Automation::findOptional(std::string_view path) const { return scenes_.find(path); }

void Automation::frame() {
    if (engine_) engine_->tick(step_);
    else scenes_.tick(step_);
}

void Automation::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

void Automation::advance(double seconds) {
    if (engine_) {
        engine_->runFor(seconds, step_);
        return;
    }
    // The small slack absorbs rounding. Ten steps of 0.1 add up to just under 1.0, and without it
    // advancing one second would run an eleventh frame.
    for (double t = 0; t + 1e-9 < seconds; t += step_) frame();
}

// Without an engine, the predicate is tested before each frame, so a condition that already holds
// costs no frame, and once more after the last one.
bool Automation::waitUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    if (engine_) return engine_->runUntil(predicate, timeoutSeconds, step_);
    for (double t = 0; t <= timeoutSeconds; t += step_) {
        if (predicate()) return true;
        frame();
    }
    return predicate();
}

// Gives the middle of the part that can be seen, not of the whole node: one from x -100 to 100 is
// hit at 50. On failure, out is left alone and lastError_ holds the reason, to which callers add
// their own prefix.
bool Automation::visiblePoint(Node& n, Vec2& out) {
    if (!n.activeInHierarchy()) {
        lastError_ = quoted(n.path()) + " is not active";
        return false;
    }
    const Rect r = n.worldRect();
    Rect visible = r.intersect(Rect{0, 0, screenWidth(), kReferenceHeight});
    // Masks above it cut away what a person cannot see.
    for (Node* p = n.parent(); p; p = p->parent())
        if (auto* m = p->getComponent<Mask>(); m && m->enabled()) visible = visible.intersect(p->worldRect());
    if (visible.width <= 0 || visible.height <= 0) {
        lastError_ = quoted(n.path()) + " is off screen";
        return false;
    }
    out = visible.center();
    return true;
}

bool Automation::tap(std::string_view path) {
    Node* n = scenes_.find(path);
    if (!n) {
        lastError_ = "tap: no node '" + std::string(path) + "'";
        Log::warning(lastError_);
        return false;
    }
    Vec2 p;
    if (!visiblePoint(*n, p)) {
        lastError_ = "tap: " + lastError_;
        Log::warning(lastError_);
        return false;
    }
    // The topmost hit may be a child, such as a label on a button, so the walk goes up from it.
    // Anything outside the node's subtree means the node is covered.
    Node* hit = scenes_.raycast(p);
    bool inside = false;
    for (Node* h = hit; h; h = h->parent())
        if (h == n) inside = true;
    if (!inside) {
        lastError_ = "tap '" + n->path() + "': " + (hit ? "covered by '" + hit->path() + "'" : std::string("nothing there takes a tap"));
        Log::warning(lastError_);
        return false;
    }
    return tapAt(p);
}

// The frame between press and release lets the scene process them separately. It returns true
// whatever lies at the point.
bool Automation::tapAt(Vec2 p) {
    scenes_.pointerDown(p);
    frame();
    scenes_.pointerUp(p);
    frame();
    return true;
}

// Unlike tap, it doesn't check whether another node covers the starting point.
bool Automation::drag(std::string_view path, Vec2 delta, int steps) {
    Node* n = scenes_.find(path);
    if (!n) {
        lastError_ = "drag: no node '" + std::string(path) + "'";
        Log::warning(lastError_);
        return false;
    }
    Vec2 p;
    if (!visiblePoint(*n, p)) {
        lastError_ = "drag: " + lastError_;
        Log::warning(lastError_);
        return false;
    }
    // At least one step avoids a division by zero below and makes sure the pointer reaches the end
    // before release. A delta of 100 in 4 steps moves to 25, 50, 75 and 100.
    steps = std::max(1, steps);
    scenes_.pointerDown(p);
    frame();
    for (int i = 1; i <= steps; ++i) {
        scenes_.pointerMove(p + delta * (static_cast<float>(i) / static_cast<float>(steps)));
        frame();
    }
    scenes_.pointerUp(p + delta);
    frame();
    return true;
}

bool Automation::type(std::string_view path, std::string_view text, bool submit) {
    Node* n = scenes_.find(path);
    InputField* field = n ? n->getComponent<InputField>() : nullptr;
    if (!field) {
        lastError_ = "type: '" + std::string(path) + "' is not an input field";
        Log::warning(lastError_);
        return false;
    }
    if (!field->focused() && !tap(path)) return false;
    // A tap can succeed without giving focus. Text goes to the scene rather than to this field, so
    // the focus must be certain first.
    if (!field->focused()) {
        lastError_ = "type: '" + n->path() + "' did not take the focus";
        Log::warning(lastError_);
        return false;
    }
    scenes_.textInput(std::string(text));
    frame();
    if (submit) pressKey(Key::Return);
    return true;
}

void Automation::pressKey(Key key) {
    scenes_.keyDown(key);
    frame();
}

// An input field answers with its own text before child labels are searched; with neither, the
// result is empty.
std::string Automation::text(std::string_view path) const {
    Node& n = find(path);
    if (auto* f = n.getComponent<InputField>()) return f->text();
    if (auto* t = n.getComponentInChildren<Text>(true)) return t->text();
    return {};
}

bool Automation::isActive(std::string_view path) const {
    Node* n = scenes_.find(path);
    return n && n->activeInHierarchy();
}

bool Automation::isInteractable(std::string_view path) const {
    Node* n = scenes_.find(path);
    if (!n || !n->activeInHierarchy()) return false;
    // The first Selectable among the components decides; later ones aren't looked at.
    for (const auto& c : n->components())
        if (auto* s = dynamic_cast<const Selectable*>(c.get())) return c->enabled() && s->isInteractable(*n);
    return false;
}

// Uses the centre of the whole rectangle, not of the visible part as tap does, so the two can
// differ for a partly hidden node.
std::string Automation::hitAt(std::string_view path) const {
    Node* n = scenes_.find(path);
    if (!n) return {};
    Node* hit = scenes_.raycast(n->worldRect().center());
    return hit ? hit->path() : std::string();
}

std::vector<PushNotification> Automation::notifications() const { return PushNotifications::current().shownNotifications(); }

// Looks for an exact id among all notifications before trying titles and bodies, so text that
// resembles an id can't win over it. Both searches run from the back, preferring the last in the
// list. An empty string is kept out of the text search because it would match everything.
bool Automation::tapNotification(std::string_view idOrText) {
    const std::vector<PushNotification> shown = notifications();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (it->id == idOrText) return PushNotifications::current().openNotification(it->id);
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if (!idOrText.empty() && (it->title.find(idOrText) != std::string::npos || it->body.find(idOrText) != std::string::npos))
            return PushNotifications::current().openNotification(it->id);
    lastError_ = "no notification \"" + std::string(idOrText) + "\" is shown";
    return false;
}

}  // namespace zorvex::scene
