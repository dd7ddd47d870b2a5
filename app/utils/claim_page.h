#pragma once
// The win claim page: after a round that filled all 33 slots the game opens the server's claim
// page for that game in the in-app browser. Its address carries the user key (the server trades
// it for a session at once); the log shows the address with the key masked.
#include <string>
#include <string_view>

namespace zorvex {

class ClaimPage {
public:
    // base (ending in "/") + "user/?key=" + key + "&action=payment_update&type=win&game_id=" + id.
    static std::string Address(std::string_view serverBase, std::string_view userKey, std::string_view gameId);
    // The prize page of a daily win: base + "user/index.php?key=" + key + "&type=win&claim_code=" +
    // the claim code, URL-encoded. Like the win claim page, the server trades the key for the
    // winner's session at once.
    static std::string PrizeAddress(std::string_view serverBase, std::string_view userKey, std::string_view claimCode);
    // The address of the current game (Game.data.gameID) for the signed-in player, on the
    // configured server.
    static std::string CurrentAddress();
    // Logs "-------------OPEN URL " + the address with the key masked and opens it in the in-app
    // browser (KelvoUtils::OpenWeb).
    static void Open(const std::string& address);
};

}  // namespace zorvex
