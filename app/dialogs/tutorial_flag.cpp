/*
 * Holds one replaceable query that answers whether the tutorial is active.
 */
#include "app/dialogs/tutorial_flag.h"

namespace zorvex {

namespace {
std::function<bool()>& query() {
    static std::function<bool()> q;
    return q;
}
}  // namespace

// Calling an empty std::function would throw, hence the test first.
bool TutorialFlag::IsActive() { return query() ? query()() : false; }
void TutorialFlag::Install(std::function<bool()> q) { query() = std::move(q); }
void TutorialFlag::SetStub(bool active) {
    query() = [active] { return active; };
}

}  // namespace zorvex
