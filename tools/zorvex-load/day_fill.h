#pragma once
// Fills the game day before a load run: other players who each ended a round today, written
// through the server's own storage and table code, so that the timed part meets a day of that
// size (the day's board the round ends rank on, the feeds' boards, the rows each query walks).
#include <string>

namespace zorvex::server {
struct ServerConfig;
}

namespace zorvex::load {

// Writes `players` accounts, each with one lost round of today and its points on today's board,
// into the database `config` names (opened and closed here; no thread is left running). Returns
// the game day filled.
std::string fillDay(const server::ServerConfig& config, int players);

}  // namespace zorvex::load
