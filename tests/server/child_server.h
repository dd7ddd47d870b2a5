#pragma once
// A reference server in a child process of its own, so a test can kill it without warning
// (SIGKILL) or run several servers on one database. Killed and reaped by its process id when the
// object goes, also when a test fails.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "server/config/config.h"
#include "server/main/game_server.h"

namespace zorvex::server::testing {

class ChildServer {
public:
    // `configure` adjusts the settings before the child starts its server.
    ChildServer(const std::string& dataDir, const std::string& database,
                const std::function<void(ServerConfig&)>& configure = {}) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::close(fds[0]);
            int port = -1;
            try {
                ServerConfig config;
                config.dataDir = dataDir;
                config.database = database;
                config.passwordHash = "min";
                config.threads = 16;
                config.minSpinIntervalMs = 0;  // the players are scripts, as fast as they go
                config.rateAddress = 0;  // several players from one address, as fast as it answers
                config.rateAccount = 0;
                if (configure) configure(config);
                auto* server = new GameServer(config);  // never destroyed: the parent kills us
                port = server->start();
            } catch (...) {
                port = -1;
            }
            if (::write(fds[1], &port, sizeof port) != sizeof port) _exit(3);
            if (port < 0) _exit(2);
            for (;;) pause();
        }
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 30000) == 1 && ::read(fds[0], &port_, sizeof port_) == sizeof port_ && port_ > 0) {
            ::close(fds[0]);
            return;
        }
        ::close(fds[0]);
        kill();
        throw std::runtime_error("the child server did not start");
    }
    ~ChildServer() { kill(); }
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace zorvex::server::testing
