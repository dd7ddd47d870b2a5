#pragma once
// What the HTTP front does with a request once it has been read whole, apart from the network:
// the form is parsed, the limits of its address and its account are applied, and the router
// answers. Thread-safe: the request threads call answer() at once.
#include <string>
#include <string_view>

#include "server/config/config.h"
#include "server/http/rate_limiter.h"
#include "server/http/router.h"

namespace zorvex::server {

struct FrontRequest {
    std::string_view method;       // "GET", "HEAD", "POST", ...
    std::string_view target;       // "/actions/user.php", "/cron/payload.json?x=1"
    std::string_view contentType;  // of the body
    std::string_view body;
    std::string_view peer;         // the client's address, as its rate limit counts it
    bool loopback = false;         // the client is on this machine
    std::string_view cookie;       // the Cookie header ("" when none)
};

class Front {
public:
    Front(const ServerConfig& config, const Router& router);
    Answer answer(const FrontRequest& request);
    // The request asks for a quick page (Router::quickPage), which may be answered on a network thread.
    bool isQuick(std::string_view method, std::string_view target) const;

private:
    Answer post(std::string_view script, const FrontRequest& request);

    const Router& router_;
    RateLimiter byAddress_;
    RateLimiter byAccount_;
};

// An application/x-www-form-urlencoded body (or a URL's query).
Form parseForm(std::string_view body);
// A multipart/form-data body: each part is a field named by its Content-Disposition. Throws
// ApiError(1) when the body is malformed.
Form parseMultipart(std::string_view contentType, std::string_view body);
// %XX escapes decoded; with `plusIsSpace` (forms and queries) '+' is a space too.
std::string urlDecode(std::string_view text, bool plusIsSpace);

}  // namespace zorvex::server
