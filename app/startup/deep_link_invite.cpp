/*
 * Cuts the query out of a link and walks its comma-separated parts until one yields a non-empty
 * code.
 */
#include "app/startup/deep_link_invite.h"

#include "platform/text/text.h"

namespace zorvex::startup {

std::string InviteCodeFromLink(std::string_view url) {
    const auto q = url.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view query = url.substr(q + 1);
    if (const auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    while (!query.empty()) {
        const auto comma = query.find(',');
        const std::string part(trimmed(query.substr(0, comma)));
        query = comma == std::string_view::npos ? std::string_view() : query.substr(comma + 1);
        std::string lower = part;
        // Only the copy used for matching is lowered; the code is cut from the untouched part and
        // keeps its case.
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        // A prefix match: "?a=1,InviteCode=Xy7" gives "Xy7".
        if (lower.rfind("invite", 0) != 0) continue;
        const auto eq = part.find('=');
        if (eq == std::string::npos) continue;
        std::string code = part.substr(eq + 1);
        // An empty value, as in "invite=", does not end the search; a later part may still carry a
        // code.
        if (!code.empty()) return code;
    }
    return {};
}

}  // namespace zorvex::startup
