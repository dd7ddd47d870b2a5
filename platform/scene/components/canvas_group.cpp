#include "platform/scene/components/canvas_group.h"

namespace zorvex::scene {

namespace {
// Visits the enabled canvas groups from a node up to the first that ignores its parents;
// stops early when `visit` returns false.
template <class Visit>
void forEachGroup(const Node& node, Visit&& visit) {
    for (const Node* n = &node; n; n = n->parent())
        if (auto* g = n->getComponent<CanvasGroup>(); g && g->enabled())
            if (!visit(*g) || g->ignoreParentGroups) return;
}
}  // namespace

float groupAlpha(const Node& node) {
    float a = 1;
    forEachGroup(node, [&a](const CanvasGroup& g) {
        a *= g.alpha;
        return true;
    });
    return a;
}

bool groupBlocksRaycasts(const Node& node) {
    bool blocks = true;
    forEachGroup(node, [&blocks](const CanvasGroup& g) { return blocks = g.blocksRaycasts; });
    return blocks;
}

bool groupInteractable(const Node& node) {
    bool interactable = true;
    forEachGroup(node, [&interactable](const CanvasGroup& g) { return interactable = g.interactable; });
    return interactable;
}

}  // namespace zorvex::scene
