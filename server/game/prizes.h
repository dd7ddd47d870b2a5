#pragma once
#include <string>

#include "server/config/config.h"

namespace zorvex::server {

// "25.00"
std::string formatAmount(double amount);
// The amount of a prize named in the settings (jackpot, daily, ...), 0 when not set.
double prizeAmount(const ServerConfig& config, const std::string& name);

}  // namespace zorvex::server
