/*
 * Keeps one installed SDK together with its deployment values and forwards each operation to it
 * with the receiver's name. Install must come first for an operation to have an effect; results do
 * not return through these calls.
 */
#include "net/ads/offer_wall.h"

namespace zorvex {
namespace {
struct Slot {
    std::shared_ptr<OfferWall> sdk;
    AdSettings settings;
};
// Built on first use, so Install works however early it is called.
Slot& slot() {
    static Slot s;
    return s;
}
}  // namespace

void OfferWalls::Install(std::shared_ptr<OfferWall> sdk, AdSettings settings) {
    slot().sdk = std::move(sdk);
    slot().settings = std::move(settings);
}
// Assigning a fresh slot drops the SDK reference and the account values together.
void OfferWalls::Uninstall() { slot() = Slot{}; }
// Borrowed pointer: null when nothing is installed, and it does not keep the SDK alive past
// Uninstall.
OfferWall* OfferWalls::Sdk() { return slot().sdk.get(); }

void OfferWalls::Open(const std::string& receiver) {
    const Slot& s = slot();
    if (s.sdk) {
        s.sdk->showOfferWall(receiver, s.settings.offerWallPublisherId, s.settings.offerWallAdWallId,
                             s.settings.offerWallSubId, {{"age_range_id", "1"}});
    }
}
void OfferWalls::ListOffers(const std::string& receiver) {
    if (slot().sdk) slot().sdk->getOffers(receiver, 0);
}
void OfferWalls::ListSurveys(const std::string& receiver) {
    const Slot& s = slot();
    if (s.sdk) s.sdk->getSurveys(receiver, s.settings.offerWallPublisherId, s.settings.offerWallProfileId, s.settings.offerWallSubId, "4");
}
void OfferWalls::ListTransactions(const std::string& receiver) {
    if (slot().sdk) slot().sdk->getTransactions(receiver);
}
void OfferWalls::ListCompletedOffers(const std::string& receiver) {
    if (slot().sdk) slot().sdk->getCompletedOffers(receiver);
}

}  // namespace zorvex
