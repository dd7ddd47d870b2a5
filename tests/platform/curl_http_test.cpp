/*
 * Drives the libcurl client against a scripted local server, from plain answers to stalls,
 * oversized bodies and dropped transfers. Requests run as routines on an engine with a simulated
 * clock, and a test keeps the engine running until its routine has stored a result. Where
 * libcurl's own limits or the server's view of a connection matter, the tests measure or wait in
 * real time. The last two tests need no server: they cover the default client and URL encoding.
 */
#include "platform/curl/curl_http.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/routine.h"
#include "tests/net/fake_server.h"

namespace zorvex {
namespace {

using testing::FakeReply;
using testing::FakeServer;

// The request is taken by value because the routine may outlive the caller's statement. The two
// pointers must stay valid until the routine ends or is stopped. Of the two results, resumed tells
// whether the wait ever returned, even if nobody looks at the response.
Routine fetchInto(HttpClient* client, HttpRequest request, std::optional<HttpResponse>* out, bool* resumed) {
    HttpResponse r = co_await client->send(std::move(request));
    *resumed = true;
    *out = std::move(r);
}

class CurlHttpTest : public ::testing::Test {
protected:
    SimClock clock;
    Engine engine{clock};
    std::shared_ptr<CurlHttp> http = std::make_shared<CurlHttp>(engine);
    FakeServer server;
    // Declared last and so destroyed first, ahead of the client and the engine that its routines
    // use.
    RoutineOwner owner{engine};

    void SetUp() override { http->setFrameWait(5); }

    // Sends one request and runs the engine until the answer is stored or 120 s are up. An empty
    // result means that no answer came in time, which is different from a failed response.
    std::optional<HttpResponse> run(HttpRequest request) {
        std::optional<HttpResponse> out;
        bool resumed = false;
        const RoutineId id = owner.start(fetchInto(http.get(), std::move(request), &out, &resumed));
        engine.runUntil([&] { return out.has_value(); }, 120.0);
        // The routine holds pointers to the two locals above, so it must be stopped before they go
        // out of scope.
        owner.stop(id);
        return out;
    }
    // The base URL already ends in a slash, so paths are given without one: "x" here is "/x" in
    // the server's script.
    std::string url(const std::string& path) const { return server.baseUrl() + path; }
};

TEST_F(CurlHttpTest, AnswersAndStatusCodes) {
    struct Case {
        FakeReply reply;
        bool ok;
        long status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {FakeReply::text("hello"), true, 200, "hello"},
        {FakeReply::text(""), true, 200, ""},
        {FakeReply::text("oops", 500), false, 500, "oops"},
        {FakeReply::text("gone", 404), false, 404, "gone"},
        {FakeReply::text("teapot", 418), false, 418, "teapot"},
    };
    for (const Case& c : cases) {
        server.script("/x", {c.reply});
        auto r = run(HttpRequest::get(url("x")));
        ASSERT_TRUE(r) << c.body;
        EXPECT_EQ(r->ok(), c.ok) << c.status;
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->body, c.body);
        if (!c.ok) {
            // A response with an error status keeps its body, and its error text must contain the
            // code, such as 404.
            EXPECT_NE(r->error.find(std::to_string(c.status)), std::string::npos) << r->error;
        }
    }
    // Finished transfers, failed ones included, must no longer count as active.
    EXPECT_EQ(http->activeTransfers(), 0u);
}

TEST_F(CurlHttpTest, FormFieldsGoEncodedInTheOrderGiven) {
    server.script("/actions/user.php", {FakeReply::text("ok")});
    // The values cover a space, which becomes +, the reserved characters & = + %, which become
    // %XX, and an empty value, which is still sent as "z=".
    auto r = run(HttpRequest::post(url("actions/user.php"),
                                   {{"action", "login"}, {"username", "Ann Lee"}, {"password", "a&b=c+d%"}, {"z", ""}}));
    ASSERT_TRUE(r && r->ok());
    auto got = server.requests().at(0);
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(got.body, "action=login&username=Ann+Lee&password=a%26b%3Dc%2Bd%25&z=");
    EXPECT_EQ(got.fieldNames(), (std::vector<std::string>{"action", "username", "password", "z"}));
    // libcurl can add "Expect: 100-continue" to a POST and hold the body back until the server
    // agrees, so the header has to be absent.
    EXPECT_EQ(got.headers.count("expect"), 0u);
}

TEST_F(CurlHttpTest, MultipartUploadCarriesEveryPart) {
    server.script("/up", {FakeReply::text("stored")});
    // The explicit length of 10 keeps the zero byte and the byte after it, where a plain C string
    // would end early. Finding all ten bytes in the body shows that binary data passes unchanged.
    const std::string png("\x89PNG\r\n\x1a\n\0\1", 10);
    auto r = run(HttpRequest::upload(url("up"), {{"userkey", "k", "", ""}, {"image", png, "photo.png", "image/png"}}));
    ASSERT_TRUE(r && r->ok());
    EXPECT_EQ(r->body, "stored");
    auto got = server.requests().at(0);
    EXPECT_NE(got.headers["content-type"].find("multipart/form-data"), std::string::npos);
    EXPECT_NE(got.body.find("name=\"userkey\""), std::string::npos);
    EXPECT_NE(got.body.find("filename=\"photo.png\""), std::string::npos);
    EXPECT_NE(got.body.find(png), std::string::npos);
}

TEST_F(CurlHttpTest, BrokenTransfersAreFailuresWithoutStatus) {
    const std::vector<std::pair<const char*, FakeReply>> cases = {
        {"reset", FakeReply::reset()},
        {"truncated", FakeReply::truncated("{\"data\":", 400)},
    };
    for (const auto& [name, reply] : cases) {
        server.script("/x", {reply});
        auto r = run(HttpRequest::get(url("x")));
        ASSERT_TRUE(r) << name;
        EXPECT_FALSE(r->ok()) << name;
        EXPECT_FALSE(r->error.empty()) << name;
    }
    // Nobody listens on a closed port.
    const std::string closed = server.baseUrl();
    server.stop();
    auto r = run(HttpRequest::get(closed + "x"));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ok());
    // Status 0 means that no HTTP answer arrived, so a refused connection can be told from a
    // server's error code.
    EXPECT_EQ(r->status, 0);
}

TEST_F(CurlHttpTest, AnswersBeyondTheBodyLimitFail) {
    http->setMaxBodyBytes(1000);
    struct Case {
        std::size_t bytes;
        bool announce;
        bool ok;
    };
    // The limit is inclusive: 1000 bytes pass and 1001 fail. Each size is sent with its length
    // announced and without, because in the second case the excess can only be noticed while bytes
    // arrive.
    for (const Case& c : {Case{1000, true, true}, Case{1001, true, false}, Case{1000, false, true},
                          Case{1001, false, false}}) {
        server.script("/big", {FakeReply::stream(c.bytes, c.announce)});
        auto r = run(HttpRequest::get(url("big")));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->ok(), c.ok) << c.bytes << (c.announce ? " announced" : " streamed") << ": " << r->error;
        if (c.ok) {
            EXPECT_EQ(r->body.size(), c.bytes);
        } else {
            EXPECT_NE(r->error.find("larger than 1000"), std::string::npos) << r->error;
            // A refused answer hands over no partial body.
            EXPECT_TRUE(r->body.empty());
        }
    }
}

TEST_F(CurlHttpTest, DefaultLimitRefusesFiftyMegabytes) {
    // That is 8388608 bytes, and the 50 MiB answers below must fail whether or not their size is
    // announced.
    EXPECT_EQ(http->maxBodyBytes(), 8u * 1024u * 1024u);
    for (bool announce : {true, false}) {
        server.script("/feed", {FakeReply::stream(50u * 1024u * 1024u, announce)});
        auto r = run(HttpRequest::get(url("feed")));
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->ok());
        EXPECT_TRUE(r->body.empty());
    }
}

TEST_F(CurlHttpTest, StoppingTheRoutineDropsTheTransfer) {
    server.script("/slow", {FakeReply::hang()});
    std::optional<HttpResponse> out;
    bool resumed = false;
    const RoutineId id = owner.start(fetchInto(http.get(), HttpRequest::get(url("slow")), &out, &resumed));
    // Waits until the server holds the request, so that the stop below hits a transfer in flight
    // and not one that has yet to start.
    ASSERT_TRUE(engine.runUntil([&] { return server.hanging() == 1; }, 60.0));
    EXPECT_EQ(http->activeTransfers(), 1u);
    owner.stop(id);
    // Checked before the engine runs again: stopping the routine removes the transfer at once.
    EXPECT_EQ(http->activeTransfers(), 0u);
    // Gives a late completion a full second in which to resume the routine, which must not happen.
    engine.runFor(1.0);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(out.has_value());
    // The connection is really closed, not left hanging.
    for (int i = 0; i < 200 && server.clientClosed() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.clientClosed(), 1u);
}

TEST_F(CurlHttpTest, AStalledAnswerOrAConnectionNeverMadeFailsWithinItsLimit) {
    // Short limits so the test stays quick; the shipped ones are 10 s and 30 s.
    http->setTimeLimits(0.3, 1.0);
    server.script("/stall", {FakeReply::hang()});
    // Measured with a steady clock, because libcurl's limits count real time and not the simulated
    // time of the engine.
    const auto started = std::chrono::steady_clock::now();
    auto stalled = run(HttpRequest::get(url("stall")));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(stalled);
    EXPECT_FALSE(stalled->ok());
    EXPECT_EQ(stalled->status, 0);
    EXPECT_LT(took, 10.0) << "the low-speed limit ended it, not the test's own limit";
    EXPECT_EQ(http->activeTransfers(), 0u);

    // A listener whose queue is full never completes a connection: the SYN goes unanswered.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    // The port stays 0 from the zeroed struct, so the system picks a free one. getsockname reads
    // it back below for the URL.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A backlog of 0 asks for the shortest queue, which a few connections can fill. Nothing calls
    // accept, so the queue never drains.
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        // Non-blocking, so connect returns at once even when the queue is full and the handshake
        // cannot finish.
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        (void)::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // The sockets are kept open until the end of the test, since their connections have to go
        // on occupying the queue.
        fillers.push_back(c);
    }
    // Give the fillers' handshakes time to fill the queue, even on a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto connecting = std::chrono::steady_clock::now();
    auto unconnected = run(HttpRequest::get("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/"));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - connecting).count();
    ASSERT_TRUE(unconnected);
    EXPECT_FALSE(unconnected->ok());
    // libcurl words a connect time-out in one of two ways, depending on where in its connect
    // steps the limit fell: "Failed to connect to … after 300 ms: Timeout was reached" or
    // "Connection timeout after 300 ms" (a millisecond more on a busy machine).
    std::string error = unconnected->error;
    // The two wordings differ in case, "Timeout" and "timeout", so the text is lowered before the
    // search. Taking unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    std::transform(error.begin(), error.end(), error.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(error.find("timeout"), std::string::npos) << unconnected->error;
    EXPECT_LT(waited, 5.0) << "the connect limit ended it, not the test's own limit";
    for (int c : fillers) ::close(c);
    ::close(fd);
}

TEST_F(CurlHttpTest, ATimeLimitedWaitDropsItsTransferWhenTimeRunsOut) {
    server.script("/slow", {FakeReply::hang()});
    // The outer optional says whether the wait has ended, the inner one whether it brought a
    // response. A time-out is therefore a filled outer value holding an empty inner one.
    std::optional<std::optional<HttpResponse>> out;
    // The lambda captures nothing and gets all it needs as parameters, which are copied into the
    // coroutine's frame. Captures would live in the lambda object, a temporary that is gone after
    // this statement while the routine still runs.
    owner.start([](HttpClient* client, std::string u, std::optional<std::optional<HttpResponse>>* result) -> Routine {
        auto timed = client->send(HttpRequest::get(std::move(u))).within(2.0);
        *result = co_await timed;
    }(http.get(), url("slow"), &out));
    ASSERT_TRUE(engine.runUntil([&] { return server.hanging() == 1; }, 60.0));
    // Taken once the request has reached the server, a little after the 2 s wait began. The bounds
    // of 1.5 and 2.5 s leave room for that and for the length of a frame.
    const double asked = clock.time();
    ASSERT_TRUE(engine.runUntil([&] { return out.has_value(); }, 60.0));
    EXPECT_FALSE(out->has_value()) << "no answer: the time ran out";
    EXPECT_GE(clock.time() - asked, 1.5);
    EXPECT_LT(clock.time() - asked, 2.5);
    EXPECT_EQ(http->activeTransfers(), 0u) << "the transfer went with the wait";
    // The server notices the closed connection on its own time, so this polls for up to about a
    // second of real time.
    for (int i = 0; i < 200 && server.clientClosed() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.clientClosed(), 1u);
}

TEST_F(CurlHttpTest, DestroyingTheClientWakesItsWaitersWithAnAbandonedWait) {
    server.script("/slow", {FakeReply::hang()});
    bool abandoned = false;
    // The client's destruction shows up in the waiting routine as a WaitAbandoned exception thrown
    // from co_await, so a routine that must tidy up can catch it there.
    auto waiter = [](HttpClient* client, std::string u, bool* flag) -> Routine {
        try {
            (void)co_await client->send(HttpRequest::get(std::move(u)));
        } catch (const WaitAbandoned&) {
            *flag = true;
        }
    };
    owner.start(waiter(http.get(), url("slow"), &abandoned));
    // The request has to be in flight, or there would be no waiter for the destruction to wake.
    ASSERT_TRUE(engine.runUntil([&] { return server.hanging() == 1; }, 60.0));
    http.reset();
    // Runs the engine without a client, so that the routine can be resumed and record the
    // exception.
    engine.runFor(0.1);
    EXPECT_TRUE(abandoned);
}

TEST(HttpClientDefault, FailsEveryRequestUntilOneIsInstalled) {
    SimClock clock;
    Engine engine(clock);
    RoutineOwner owner(engine);
    // Installing null leaves current() usable: it then refers to a client that refuses each
    // request. The client installed before is kept and put back at the end, because the installed
    // client is shared state that other tests would see.
    auto previous = HttpClient::install(nullptr);
    std::optional<HttpResponse> out;
    bool resumed = false;
    owner.start(fetchInto(&HttpClient::current(), HttpRequest::get("http://127.0.0.1:9/"), &out, &resumed));
    // One tick is enough, since the refusal needs no network.
    engine.tick(0.016);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->ok());
    EXPECT_EQ(out->error, "no HTTP client installed");
    HttpClient::install(previous);
}

TEST(UrlEncode, KeepsUnreservedAndEscapesTheRest) {
    // Encoding works byte by byte: the two UTF-8 bytes c3 a9 give two escapes. The string with a
    // zero byte is built with its length, so that the byte is not taken for the end.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b", "a+b"},
        {"&=+%/?#", "%26%3D%2B%25%2F%3F%23"},
        {"\xc3\xa9", "%C3%A9"},
        {std::string("\0\n", 2), "%00%0A"},
        {"", ""},
    };
    for (const auto& [in, expected] : cases) EXPECT_EQ(urlEncode(in), expected) << in;
    // Field names are encoded as well as values, so "b c" becomes b+c, while the & and = that join
    // the fields stay plain.
    EXPECT_EQ(encodeForm({{"a", "1"}, {"b c", "x&y"}}), "a=1&b+c=x%26y");
}

}  // namespace
}  // namespace zorvex
