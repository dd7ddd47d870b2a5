#pragma once
// Opens a web address outside the game's own screens: the system browser on a desktop, a
// recorder headless. Until one is installed, addresses are only logged.
#include <memory>
#include <string>
#include <vector>

namespace zorvex {

class WebOpener {
public:
    virtual ~WebOpener() = default;
    // False when the address could not be handed over.
    virtual bool open(const std::string& url) = 0;

    static WebOpener& current();
    static std::shared_ptr<WebOpener> install(std::shared_ptr<WebOpener> opener);
};

// Headless: keeps every address, in order, and opens nothing.
class RecordingWebOpener : public WebOpener {
public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

}  // namespace zorvex
