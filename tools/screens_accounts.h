#pragma once
// Requests a screenshot tool sends itself, to set up the players and state it pictures: each is
// waited for in real time while the game runs its frames (in the window game time runs with the
// frames, far ahead of the network). The answer lands in a shared cell, so one that comes after
// the wait gave up writes nowhere it should not.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/launcher/launcher.h"
#include "net/connection/connection.h"
#include "net/records/full_user_payload.h"
#include "platform/picture.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"

namespace zorvex::tools {

class ScreenRequests {
public:
    // `window`: the game runs in a real window, so waits give the display a breath each frame.
    ScreenRequests(launcher::Launcher& app, bool window) : app_(app), window_(window) {}

    // Runs frames until `done` or `seconds` of real time; returns `done()`.
    bool waitFor(const std::function<bool()>& done, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end) {
            app_.automation().frame();
            if (window_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // `start(callback)` sends one request; its answer (an empty one after 30 s).
    template <class Start>
    ConnectionResponse call(Start&& start) {
        auto got = std::make_shared<std::optional<ConnectionResponse>>();
        start([got](ConnectionResponse r) { *got = std::move(r); });
        waitFor([got] { return got->has_value(); }, 30);
        return got->value_or(ConnectionResponse{});
    }

    // The signed-in player's record, fetched and installed as the game installs it.
    FullUserPayload record() {
        ConnectionResponse info = call([](auto cb) { Connection::GetUserInfo(cb); });
        Connection::fetchResponse(info);
        const auto* user = info.dataAs<FullUserPayload>();
        return user ? *user : FullUserPayload{};
    }

    // Signs a new player up by phone on the game's local server (reading the code from its
    // outbox), names them, and gives them `portrait` when there is one; the player's record.
    FullUserPayload signUp(const std::string& phone, const std::string& name, const Picture* portrait = nullptr) {
        call([&](auto cb) { Connection::NewSignup(phone, cb); });
        call([&](auto cb) { Connection::ValidatePhone(phone, cb); });
        const auto code = app_.localServer()->outbox()->latestFor(phone);
        call([&](auto cb) { Connection::ConfirmCode(phone, code.value_or(""), cb); });
        call([&](auto cb) { Connection::UpdateUsername(name, cb); });
        if (portrait) {
            if (auto png = PictureCodec::current().encodePng(*portrait)) call([&](auto cb) { Connection::UploadPhoto(*png, cb); });
        }
        return record();
    }

private:
    launcher::Launcher& app_;
    bool window_;
};

}  // namespace zorvex::tools
