#pragma once
// The offer-wall operations the main menu uses, over the installed offer-wall SDK with the
// deployment values of AdSettings. Results arrive as messages addressed to `receiver` (the
// SDK's messageEvent). Without an installed SDK every operation does nothing.
#include <memory>
#include <string>

#include "net/ads/ad_settings.h"
#include "platform/ads.h"

namespace zorvex {

class OfferWalls {
public:
    static void Install(std::shared_ptr<OfferWall> sdk, AdSettings settings);
    static void Uninstall();
    static OfferWall* Sdk();

    // The wall, for the 18-to-35 age range ("age_range_id" = "1").
    static void Open(const std::string& receiver);
    static void ListOffers(const std::string& receiver);  // from offset 0
    static void ListSurveys(const std::string& receiver);
    static void ListTransactions(const std::string& receiver);
    static void ListCompletedOffers(const std::string& receiver);
};

}  // namespace zorvex
