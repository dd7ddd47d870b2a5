#pragma once
// The device's share sheet: the game hands it a text and an address, the player picks where to
// send them (a messaging app, mail, copying the link) or cancels, and the sheet tells the game
// how it ended. The result always arrives on the main thread, never inside share().
#include <functional>
#include <memory>
#include <string>

namespace zorvex {

struct ShareContent {
    std::string text;
    std::string url;
};

enum class ShareResult {
    Completed,    // the player picked a target and the content went to it
    Cancelled,    // the player closed the sheet
    Unavailable,  // this device has no share sheet
};

// "Completed", "Cancelled" or "Unavailable": how the result reads in a log line.
const char* ShareResultName(ShareResult result);

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // `done(result, target)` runs once; `target` names what the player picked (empty unless
    // Completed). A sheet already open is answered Cancelled before the new one shows.
    using Done = std::function<void(ShareResult, const std::string& target)>;
    virtual void share(ShareContent content, Done done) = 0;

    static ShareSheet& current();
    static std::shared_ptr<ShareSheet> install(std::shared_ptr<ShareSheet> sheet);
};

// No share sheet on this device: every share is answered Unavailable at once. It has no frame
// loop to wait for, so the answer comes inside share(); callers must allow for that.
class NoShareSheet final : public ShareSheet {
public:
    void share(ShareContent, Done done) override {
        if (done) done(ShareResult::Unavailable, {});
    }
};

}  // namespace zorvex
