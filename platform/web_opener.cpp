#include "platform/web_opener.h"

#include "platform/log.h"
#include "platform/service_slot.h"

namespace zorvex {
namespace {
class LoggingWebOpener : public WebOpener {
public:
    bool open(const std::string& url) override {
        // Only the page, never its query (a claim page carries a key).
        Log::warning("web: nothing opens web pages here; not opened: " + url.substr(0, url.find('?')));
        return false;
    }
};
using Slot = ServiceSlot<WebOpener, LoggingWebOpener>;
}  // namespace

WebOpener& WebOpener::current() { return Slot::current(); }
std::shared_ptr<WebOpener> WebOpener::install(std::shared_ptr<WebOpener> opener) { return Slot::install(std::move(opener)); }

}  // namespace zorvex
