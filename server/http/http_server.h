#pragma once
// The HTTP front of the server (Boost.Beast on Asio). Event-driven: a few network threads,
// each with its own io_context and its own listening socket on the same port (SO_REUSEPORT),
// read and write every connection, so an idle or slow connection holds no thread; the actions
// run on a pool of request threads. A request must arrive whole (head and body) within the
// request deadline once begun; a body whose Content-Length is over the limit is refused with 413
// before it is read; connections are capped per address and in all; keep-alive, TCP_NODELAY.
#include <cstdint>
#include <functional>
#include <memory>

#include "server/config/config.h"
#include "server/http/router.h"

namespace zorvex::server {

class HttpServer {
public:
    // `nowMs` is the server's clock (milliseconds since 1970, UTC; default the system clock):
    // every answer carries it in its "Date" header, which clients read to place the server's
    // times on their own clocks.
    HttpServer(const ServerConfig& config, const Router& router, std::function<std::int64_t()> nowMs = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the listening sockets; returns the port (a free one when the setting is 0). Throws
    // std::runtime_error when the address cannot be bound or the port is taken.
    int bind();
    // Serves on threads of its own until stop(); call after bind().
    void start();
    // Stops serving, closes every connection and waits for the threads; at once after start() too.
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zorvex::server
