/*
 * Runs a small server inside the test process: one thread accepts connections, and each connection
 * gets its own worker thread, which serves a single request and closes. The worker parses the
 * request, records it and picks the reply under one lock, then acts the reply out with the lock
 * released, so a hanging reply holds up nobody else. Tests talk to it from their own thread,
 * queueing replies before a request is made and reading the records and counters afterwards. The
 * blocking waits on sockets are cut into 20 ms polls so that stop() is noticed quickly.
 */
#pragma once
// A scripted HTTP server on 127.0.0.1 for fault tests, on raw sockets so that it can also
// misbehave: reset the connection, hang, cut a body short, or stream far more than asked.
// Each path has a queue of scripted replies (taken in order) and a default for when the queue
// is empty. Every request is recorded with its decoded form fields. Header-only so that the
// platform and the net tests both use it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zorvex::testing {

// Describes one reply; kind decides which of the other fields count. The static functions below
// set just the fields their kind needs and leave the rest at the defaults.
struct FakeReply {
    enum class Kind { Respond, Reset, Hang, Truncate, Stream };
    Kind kind = Kind::Respond;
    // Used by Respond alone; Truncate and Stream always send 200.
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=UTF-8";
    std::size_t declaredLength = 0;  // Truncate: the length announced (more than sent)
    std::size_t streamBytes = 0;     // Stream: bytes to send
    bool announceLength = true;      // Stream: send a Content-Length
    std::vector<std::pair<std::string, std::string>> headers;  // Respond: further headers ("Date")

    static FakeReply text(std::string body, int status = 200) {
        FakeReply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    // Same as text() but for the content type.
    static FakeReply json(std::string body, int status = 200) {
        FakeReply r = text(std::move(body), status);
        r.contentType = "application/json";
        return r;
    }
    static FakeReply reset() {
        FakeReply r;
        r.kind = Kind::Reset;
        return r;
    }
    static FakeReply hang() {
        FakeReply r;
        r.kind = Kind::Hang;
        return r;
    }
    // declared has to be larger than the body, or the client will not notice that anything is
    // missing.
    static FakeReply truncated(std::string body, std::size_t declared) {
        FakeReply r;
        r.kind = Kind::Truncate;
        r.body = std::move(body);
        r.declaredLength = declared;
        return r;
    }
    static FakeReply stream(std::size_t bytes, bool announceLength) {
        FakeReply r;
        r.kind = Kind::Stream;
        r.streamBytes = bytes;
        r.announceLength = announceLength;
        return r;
    }
};

// A parsed request as the tests see it. form stays empty unless the content type is the
// URL-encoded one; body holds the raw bytes either way.
struct ReceivedRequest {
    std::string method;
    std::string path;  // without the query
    std::string query;
    // A header sent twice keeps its last value.
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::vector<std::pair<std::string, std::string>> form;  // decoded, in order

    // Gives the first value when a name occurs twice. A field that was sent empty gives "", one
    // that was not sent gives nullopt.
    std::optional<std::string> field(const std::string& name) const {
        for (const auto& [k, v] : form)
            if (k == name) return v;
        return std::nullopt;
    }
    std::vector<std::string> fieldNames() const {
        std::vector<std::string> names;
        for (const auto& f : form) names.push_back(f.first);
        return names;
    }
};

// Decodes form text: "a%20b+c" becomes "a b c". A percent sign without two hex digits after it is
// kept as it stands, so "100%" stays "100%".
inline std::string urlDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%') {
            auto hex = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            // The length tests keep a percent sign near the end from reading past the text; a
            // missing digit counts as a bad one.
            const int hi = i + 1 < s.size() ? hex(s[i + 1]) : -1;
            const int lo = i + 2 < s.size() ? hex(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                // Only the percent sign is copied here; the characters after it go through the
                // loop in their own right.
                out.push_back(s[i]);
                continue;
            }
            // For "%41" this is 4 * 16 + 1 = 65, the letter A.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Splits first and decodes afterwards, so an encoded %26 or %3D inside a value is not taken for a
// separator. An empty body gives no pairs.
inline std::vector<std::pair<std::string, std::string>> decodeForm(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> form;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view pair = body.substr(start, end - start);
        // The first equals sign divides the pair, so "a=b=c" is the name a with the value "b=c".
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            form.emplace_back(urlDecode(pair), "");
        else
            form.emplace_back(urlDecode(pair.substr(0, eq)), urlDecode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return form;
}

// mutex_ guards the worker list, the recorded requests, the scripts and the fallbacks, while the
// flag and the counters are atomic and read without it. The threads hold a pointer to the object,
// so it must stay in place until stop() has joined them.
class FakeServer {
public:
    using Handler = std::function<FakeReply(const ReceivedRequest&)>;

    FakeServer() {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listenFd_ < 0) throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one, so servers running side by side do not collide.
        addr.sin_port = 0;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 64) != 0)
            throw std::runtime_error("bind/listen");
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        // The chosen port is known only after bind, so it is read back and turned into host byte
        // order.
        port_ = ntohs(addr.sin_port);
        // Started last, when the socket is listening and the port is set.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~FakeServer() { stop(); }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    void stop() {
        // Only the first call does the work, so the destructor may follow an explicit stop().
        if (stopping_.exchange(true)) return;
        wake_.notify_all();
        // The acceptor goes first; after that no new worker can be added to the list.
        if (acceptor_.joinable()) acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            // Taken out under the lock but joined outside it: a worker may still need mutex_ to
            // record its request, and joining with the lock held would deadlock.
            workers.swap(workers_);
        }
        for (auto& t : workers)
            if (t.joinable()) t.join();
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
    }

    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // Replies for a path ("/actions/user.php"), taken one per request in order.
    void script(const std::string& path, std::vector<FakeReply> replies) {
        std::lock_guard lock(mutex_);
        // Added behind whatever is still queued, so repeated calls for a path build one longer
        // script.
        for (auto& r : replies) scripts_[path].push_back(std::move(r));
    }
    // Forgets every script not used up yet.
    void clearScripts() {
        std::lock_guard lock(mutex_);
        // The fallbacks stay in force.
        scripts_.clear();
    }
    // What a path answers once its script is used up (default: 404 for unknown paths).
    void fallback(const std::string& path, FakeReply reply) {
        std::lock_guard lock(mutex_);
        // The lambda keeps its own copy of the reply and gives it out as often as it is asked.
        fallbacks_[path] = [reply](const ReceivedRequest&) { return reply; };
    }
    // Computes the reply from the request. It shares its slot with fallback(), so the later call
    // for a path wins. The handler runs with mutex_ held and must not call methods here that lock
    // it, such as requests().
    void handle(const std::string& path, Handler handler) {
        std::lock_guard lock(mutex_);
        fallbacks_[path] = std::move(handler);
    }

    std::vector<ReceivedRequest> requests() const {
        std::lock_guard lock(mutex_);
        // A copy, because workers may add requests while the caller looks through the result.
        return requests_;
    }
    std::size_t requestCount() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }
    // Connections that have finished being served.
    std::size_t served() const { return served_.load(); }
    // Waits (real time) until at least n requests arrived.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        std::unique_lock lock(mutex_);
        // The condition is tested before waiting, so requests that came earlier count too; false
        // means the time ran out.
        return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
    }
    // True while a hung reply still holds its connection open.
    std::size_t hanging() const { return hanging_.load(); }
    // Connections the client closed while the server was still sending or hanging.
    std::size_t clientClosed() const { return clientClosed_.load(); }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd p{listenFd_, POLLIN, 0};
            // accept() alone would block until the next client came, and stop() would then hang in
            // its join.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            // fd is captured by value, since each worker needs its own connection. Finished
            // threads stay in the list until stop() joins them.
            workers_.emplace_back([this, fd] {
                serve(fd);
                // Also counts a connection that closed before its request was complete, since
                // serve() returns normally then.
                ++served_;
            });
        }
    }

    // Reads until the predicate holds on the buffer; false on close, error or stop.
    bool readMore(int fd, std::string& buffer) {
        // Each call appends one chunk of whatever has arrived; the callers repeat it until they
        // have enough.
        char chunk[16384];
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            const int n = ::poll(&p, 1, 20);
            if (n == 0) continue;
            if (n < 0) return false;
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            // Zero means the client closed its side, a negative value is an error; both end the
            // request.
            if (got <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        return false;
    }

    static bool sendAll(int fd, std::string_view data) {
        while (!data.empty()) {
            // send() may take just part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
            // client into an error result; without it SIGPIPE could end the whole test process.
            const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    static const char* reason(int status) {
        switch (status) {
            case 200: return "OK";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            case 503: return "Service Unavailable";
            default: return "Status";
        }
    }

    void serve(int fd) {
        std::string buffer;
        std::size_t headerEnd;
        // The whole buffer is searched again after each read, because the blank line that ends the
        // headers can be split between two chunks.
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(fd, buffer)) {
                ::close(fd);
                return;
            }
        ReceivedRequest req;
        {
            const std::string head = buffer.substr(0, headerEnd);
            std::size_t lineEnd = head.find("\r\n");
            const std::string first = head.substr(0, lineEnd);
            // "POST /a?b=1 HTTP/1.1" gives the method POST, the path /a and the query b=1.
            const std::size_t sp1 = first.find(' ');
            const std::size_t sp2 = first.find(' ', sp1 + 1);
            req.method = first.substr(0, sp1);
            std::string target = first.substr(sp1 + 1, sp2 - sp1 - 1);
            if (auto q = target.find('?'); q != std::string::npos) {
                req.query = target.substr(q + 1);
                target.resize(q);
            }
            req.path = target;
            std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
            while (pos < head.size()) {
                std::size_t end = head.find("\r\n", pos);
                if (end == std::string::npos) end = head.size();
                const std::string line = head.substr(pos, end - pos);
                if (auto colon = line.find(':'); colon != std::string::npos) {
                    std::string name = line.substr(0, colon);
                    // Header names ignore case, and the lookups below use lower case. The cast
                    // matters because tolower() is undefined for negative char values.
                    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    std::string value = line.substr(colon + 1);
                    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
                    req.headers[name] = value;
                }
                pos = end + 2;
            }
        }
        // Without a Content-Length the body is taken as empty.
        std::size_t length = 0;
        if (auto it = req.headers.find("content-length"); it != req.headers.end()) length = std::stoul(it->second);
        // The last read may have brought part of the body along; it starts 4 bytes on, after the
        // blank line.
        std::string body = buffer.substr(headerEnd + 4);
        while (body.size() < length)
            if (!readMore(fd, body)) {
                ::close(fd);
                return;
            }
        req.body = body.substr(0, length);
        auto type = req.headers.find("content-type");
        // Searched for rather than compared, since a charset may follow the type.
        if (type != req.headers.end() && type->second.find("application/x-www-form-urlencoded") != std::string::npos)
            req.form = decodeForm(req.body);

        FakeReply reply;
        {
            std::lock_guard lock(mutex_);
            // Recorded in the same locked step that takes the reply, so the order of requests()
            // matches the order in which scripted replies were used.
            requests_.push_back(req);
            auto script = scripts_.find(req.path);
            // A used-up script leaves an empty queue in the map, so finding the path is not
            // enough.
            if (script != scripts_.end() && !script->second.empty()) {
                reply = std::move(script->second.front());
                script->second.pop_front();
            } else if (auto fb = fallbacks_.find(req.path); fb != fallbacks_.end()) {
                Handler handler = fb->second;
                reply = handler(req);
            } else {
                reply = FakeReply::text("not found", 404);
            }
        }
        // Signalled before answering, so waitForRequests() returns even if the reply then hangs.
        arrived_.notify_all();
        answer(fd, reply);
        ::close(fd);
    }

    void answer(int fd, const FakeReply& reply) {
        switch (reply.kind) {
            case FakeReply::Kind::Respond: {
                std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
                out += "Content-Type: " + reply.contentType + "\r\n";
                for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
                // The length is that of the body as sent, and the close is announced because
                // serve() ends the connection after one reply.
                out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
                out += reply.body;
                sendAll(fd, out);
                break;
            }
            case FakeReply::Kind::Reset: {
                // Lingering for 0 seconds makes the close in serve() drop the connection with a
                // reset instead of an orderly end. Nothing is sent before it.
                linger l{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                break;
            }
            case FakeReply::Kind::Hang: {
                ++hanging_;
                char c;
                while (!stopping_) {
                    pollfd p{fd, POLLIN, 0};
                    if (::poll(&p, 1, 20) > 0) {
                        // Bytes from the client are read and dropped; a result of 0 or less means
                        // it has gone away.
                        if (::recv(fd, &c, 1, 0) <= 0) {
                            ++clientClosed_;
                            break;
                        }
                    }
                }
                // Reached both when the client leaves and when the server stops, so the count
                // returns to its earlier value.
                --hanging_;
                break;
            }
            case FakeReply::Kind::Truncate: {
                std::string out = "HTTP/1.1 200 OK\r\nContent-Type: " + reply.contentType + "\r\n";
                // With 13 bytes of body and 64 declared, the client is still waiting for 51 when
                // the connection closes.
                out += "Content-Length: " + std::to_string(reply.declaredLength) + "\r\nConnection: close\r\n\r\n";
                out += reply.body;
                sendAll(fd, out);
                break;
            }
            case FakeReply::Kind::Stream: {
                std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                // Without the header the client learns the end of the body only from the close.
                if (reply.announceLength) head += "Content-Length: " + std::to_string(reply.streamBytes) + "\r\n";
                head += "Connection: close\r\n\r\n";
                if (!sendAll(fd, head)) break;
                const std::string chunk(65536, ' ');
                std::size_t left = reply.streamBytes;
                while (left > 0 && !stopping_) {
                    // The last piece may be smaller: 70000 bytes go out as 65536 and then 4464.
                    const std::size_t n = std::min(left, chunk.size());
                    if (!sendAll(fd, std::string_view(chunk).substr(0, n))) {
                        // A failed send here is taken to mean that the client hung up before the
                        // stream was finished.
                        ++clientClosed_;
                        break;
                    }
                    left -= n;
                }
                break;
            }
        }
    }

    int listenFd_ = -1;
    int port_ = 0;
    // Polled by the acceptor and the workers in their loops, so setting it is enough to end them.
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> served_{0};
    std::atomic<std::size_t> hanging_{0};
    std::atomic<std::size_t> clientClosed_{0};
    std::thread acceptor_;
    // Mutable so that const readers such as requestCount() can lock it.
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
    std::vector<ReceivedRequest> requests_;
    std::map<std::string, std::deque<FakeReply>> scripts_;
    std::map<std::string, Handler> fallbacks_;
};

}  // namespace zorvex::testing
