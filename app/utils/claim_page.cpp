/*
 * Builds the web addresses of the two win pages and opens a page through the in-app browser.
 * Address and PrizeAddress work only from their arguments; CurrentAddress fills Address from the
 * session.
 */
#include "app/utils/claim_page.h"

#include "app/utils/kelvo_utils.h"
#include "game/session/game.h"
#include "net/connection/server_request.h"
#include "platform/http.h"
#include "platform/in_app_browser.h"
#include "platform/log.h"

namespace zorvex {

std::string ClaimPage::Address(std::string_view serverBase, std::string_view userKey, std::string_view gameId) {
    return std::string(serverBase) + "user/?key=" + std::string(userKey) +
           "&action=payment_update&type=win&game_id=" + std::string(gameId);
}

std::string ClaimPage::PrizeAddress(std::string_view serverBase, std::string_view userKey, std::string_view claimCode) {
    return std::string(serverBase) + "user/index.php?key=" + urlEncode(userKey) +
           "&type=win&claim_code=" + urlEncode(claimCode);
}

std::string ClaimPage::CurrentAddress() {
    // With no game id the address still forms and simply ends in "game_id=".
    return Address(ServerBaseUrl(), Game::settings().userKey, Game::data.gameID.value_or(""));
}

void ClaimPage::Open(const std::string& address) {
    // Masking applies to the logged text alone: the browser gets the address with the full key.
    Log::log("-------------OPEN URL " + maskUserKey(address));
    KelvoUtils::OpenWeb(address);
}

}  // namespace zorvex
