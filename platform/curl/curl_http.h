#pragma once
// The HTTP client on libcurl's multi interface. All transfers share one multi handle that the
// engine drives once per frame from the main thread (in the Input phase): the frame moves
// every transfer on without blocking and hands finished ones to their waiting routines, which
// resume in the same frame's routines phase. No thread, no callback into game code.
//
// TLS certificates and host names are always verified. Every transfer has the client's connect
// time-out and low-speed limit (HttpClient::setTimeLimits); callers that need a shorter limit
// for a whole exchange race the answer against their own timer (OutsideWait::within).
#include <cstddef>
#include <memory>

#include "platform/engine.h"
#include "platform/http.h"

namespace zorvex {

class CurlHttp final : public HttpClient, public std::enable_shared_from_this<CurlHttp> {
public:
    // Registers with the engine's Input phase; the engine must outlive the client or be the
    // one to go first (the client then stops being driven, and its destruction drops every
    // transfer).
    explicit CurlHttp(Engine& engine = Engine::current());
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    OutsideWait<HttpResponse> send(HttpRequest request) override;
    std::size_t activeTransfers() const override;

    // How long one frame may wait for network activity while transfers are in flight, in
    // milliseconds (0, the default, never blocks the frame). Headless runs that tick frames
    // much faster than the network answers set a few milliseconds so that a simulated second
    // still leaves the network time to answer.
    void setFrameWait(int milliseconds) { frameWaitMs_ = milliseconds < 0 ? 0 : milliseconds; }

    // Moves every transfer on and completes the finished ones (the engine's pass calls it).
    void poll();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    PassToken pass_;
    int frameWaitMs_ = 0;
};

}  // namespace zorvex
