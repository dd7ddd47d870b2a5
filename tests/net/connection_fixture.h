#pragma once
// The common ground of the server-client tests: a headless engine on the sim clock, the real
// libcurl client, a scripted fake server on loopback, recording effects and fresh session
// state and preferences for every test.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/app_settings.h"
#include "game/session/game.h"
#include "net/connection/connection.h"
#include "net/connection/recording_effects.h"
#include "platform/clock.h"
#include "platform/curl/curl_http.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/memory_preferences.h"
#include "platform/preferences.h"
#include "platform/sdl/picture/sdl_picture_codec.h"
#include "tests/net/fake_server.h"

namespace zorvex::testing {

inline constexpr const char* kUserKey = "0123456789abcdef0123456789abcdef";

// Every callback a test handed out, in order.
struct Calls {
    std::vector<ConnectionResponse> responses;

    Connection::Callback callback() {
        return [this](ConnectionResponse r) { responses.push_back(std::move(r)); };
    }
    std::size_t size() const { return responses.size(); }
    const ConnectionResponse& only() const {
        EXPECT_EQ(responses.size(), 1u);
        static const ConnectionResponse none;
        return responses.empty() ? none : responses.back();
    }
    std::optional<std::string> message() const { return only().message; }
    template <class T>
    const T* data() const {
        return only().template dataAs<T>();
    }
};

class ConnectionTest : public ::testing::Test {
protected:
    SimClock clock;
    Engine engine{clock};
    std::shared_ptr<CurlHttp> http = std::make_shared<CurlHttp>(engine);
    std::shared_ptr<RecordingEffects> effects = std::make_shared<RecordingEffects>();
    FakeServer server;
    LogCapture logs;

    void SetUp() override {
        http->setFrameWait(5);
        HttpClient::install(http);
        PictureCodec::install(std::make_shared<SdlPictureCodec>());
        ConnectionEffects::install(effects);
        Preferences::install(std::make_unique<MemoryPreferences>());
        Game::ResetState();
        Connection::count = 0;
        Connection::ReferrerCode("");
        Game::settings().server = server.baseUrl();
        Game::settings().userKey = kUserKey;
    }
    void TearDown() override {
        Connection::StopAll();
        ConnectionEffects::install(nullptr);
        HttpClient::install(nullptr);
        Game::ResetState();
        Connection::count = 0;
    }

    // Ticks until the predicate holds (sim seconds); false on time-out.
    bool runUntil(const std::function<bool()>& done, double seconds = 30.0) {
        return engine.runUntil(done, seconds);
    }
    // Ticks until the callback count reaches n, then a little more so that a second callback
    // would show.
    bool settle(const Calls& calls, std::size_t n = 1, double seconds = 30.0) {
        const bool reached = engine.runUntil([&] { return calls.size() >= n; }, seconds);
        engine.runFor(0.1);
        return reached;
    }
    // Ticks until the client has no request running.
    bool idle(double seconds = 30.0) {
        return engine.runUntil([] { return Connection::RunningCount() == 0; }, seconds);
    }

    ReceivedRequest lastRequest() const {
        auto all = server.requests();
        return all.empty() ? ReceivedRequest{} : all.back();
    }
};

}  // namespace zorvex::testing
