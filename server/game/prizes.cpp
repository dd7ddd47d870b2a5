/*
 * Looks up prize amounts by name and writes them as text.
 */
#include "server/game/prizes.h"

#include <cstdio>

namespace zorvex::server {

std::string formatAmount(double amount) {
    // Holds 63 characters and the terminator; snprintf cuts longer text.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", amount);
    return buf;
}

double prizeAmount(const ServerConfig& config, const std::string& name) {
    auto it = config.prizes.find(name);
    return it == config.prizes.end() ? 0.0 : it->second;
}

}  // namespace zorvex::server
