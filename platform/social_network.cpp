/*
 * Forwards reading and replacing the game's social network to one ServiceSlot, parameterised with
 * NoSocialNetwork, whose logins fail at once.
 */
#include "platform/social_network.h"

#include "platform/service_slot.h"

namespace zorvex {

using Slot = ServiceSlot<SocialNetwork, NoSocialNetwork>;

SocialNetwork& SocialNetwork::current() { return Slot::current(); }
std::shared_ptr<SocialNetwork> SocialNetwork::install(std::shared_ptr<SocialNetwork> network) {
    return Slot::install(std::move(network));
}

}  // namespace zorvex
