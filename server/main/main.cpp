// zorvex-server: the reference game server as a program.
#include <csignal>
#include <cstdio>
#include <exception>
#include <semaphore>

#include "platform/log.h"
#include "server/config/config.h"
#include "server/main/game_server.h"

namespace {
// A signal handler gets no context argument, so it reaches main's semaphore through this pointer.
std::binary_semaphore* stopSignal = nullptr;
extern "C" void onSignal(int) {
    if (stopSignal) stopSignal->release();
}
}  // namespace

int main(int argc, char** argv) {
    using namespace zorvex::server;
    CommandLine cl;
    try {
        cl = parseCommandLine(argc, argv);
        // Skipped for --help, so the help prints even with an address this check refuses.
        if (!cl.help) checkDevAddress(cl.config);
    } catch (const ConfigError& e) {
        std::fprintf(stderr, "zorvex-server: %s\n(see --help)\n", e.what());
        return 2;
    }
    if (cl.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    std::binary_semaphore stop(0);
    // Set before the handlers are installed, so neither finds it null.
    stopSignal = &stop;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        GameServer server(cl.config);
        const int port = server.start();
        // The port on stdout, alone on its line, so a parent process can read it.
        std::printf("listening %d\n", port);
        // A piped stdout is block-buffered: unflushed, the port would not reach the parent while
        // main waits below.
        std::fflush(stdout);
        // A signal during start() already raised the count to 1, so this then returns at once.
        stop.acquire();
        server.stop();
    } catch (const std::exception& e) {
        zorvex::Log::error(std::string("zorvex-server: ") + e.what());
        return 1;
    }
    return 0;
}
