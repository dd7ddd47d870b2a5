// The HTTP front's life cycle: a server stopped right after it starts must come to a stop.
#include <gtest/gtest.h>

#include "server/config/config.h"
#include "server/http/http_server.h"
#include "server/http/router.h"

namespace zorvex::server {
namespace {

// A stop that reaches the library before its serving thread has begun listening used to be
// ignored, leaving that thread in accept() for ever (the test then hangs until its time-out).
// Stopping at once, many times over, hits that window.
TEST(HttpServerLife, StopsAtOnceAfterStartEveryTime) {
    ServerConfig config;
    config.threads = 2;
    Router router;
    for (int i = 0; i < 300; ++i) {
        HttpServer http(config, router);
        ASSERT_GT(http.bind(), 0);
        http.start();
        http.stop();
    }
}

}  // namespace
}  // namespace zorvex::server
