#pragma once
// The HTTP front of the server (cpp-httplib): form POSTs to the registered scripts, GETs of
// pages and files, a body size limit, keep-alive and a thread pool sized by the settings.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "server/config/config.h"
#include "server/http/router.h"

namespace httplib {
class Server;
}

namespace zorvex::server {

class HttpServer {
public:
    HttpServer(const ServerConfig& config, const Router& router);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the listening socket; returns the port (a free one when the setting is 0). Throws
    // std::runtime_error when the address cannot be bound.
    int bind();
    // Serves on a thread of its own until stop(); call after bind().
    void start();
    // Stops serving and waits for the serving thread; at once after start() too.
    void stop();

private:
    const ServerConfig& config_;
    const Router& router_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    std::atomic<bool> served_{false};  // the serving thread has returned
};

// Parses an application/x-www-form-urlencoded body.
Form parseForm(const std::string& body);

}  // namespace zorvex::server
