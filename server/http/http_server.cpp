#include "server/http/http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/records/date_time.h"
#include "platform/log.h"
#include "server/http/front.h"

namespace zorvex::server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using ReusePort = asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;

constexpr std::size_t kHeaderLimit = 16 * 1024;                 // request line and headers
constexpr auto kWriteTimeout = std::chrono::seconds(15);        // for an answer to be taken
constexpr auto kLingerTimeout = std::chrono::seconds(2);        // reading what follows a refusal
constexpr std::size_t kLingerBytes = 1 << 20;

// The key an address's connections and requests are counted under: the address itself, or the
// /64 network of an IPv6 one (a host gets a whole /64).
std::string addressKey(const asio::ip::address& a) {
    if (a.is_v6() && !a.to_v6().is_v4_mapped()) {
        auto bytes = a.to_v6().to_bytes();
        std::fill(bytes.begin() + 8, bytes.end(), 0);
        return asio::ip::address_v6(bytes).to_string() + "/64";
    }
    if (a.is_v6()) return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).to_string();
    return a.to_string();
}

bool isLoopback(const asio::ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6()).is_loopback();
    return a.is_loopback();
}

bool isTrustedProxy(const ServerConfig& config, const asio::ip::address& a) {
    for (const auto& proxy : config.trustedProxies) {
        beast::error_code ec;
        const auto trusted = asio::ip::make_address(proxy, ec);
        if (!ec && (trusted == a || addressKey(trusted) == addressKey(a))) return true;
    }
    return false;
}

// The client a trusted balancer forwards for: the last address of X-Forwarded-For, the one the
// balancer appended (those before it are whatever the client sent). None when it is missing or
// not an address.
std::optional<asio::ip::address> forwardedClient(std::string_view header) {
    const auto comma = header.rfind(',');
    std::string_view last = comma == std::string_view::npos ? header : header.substr(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
    beast::error_code ec;
    const auto a = asio::ip::make_address(std::string(last), ec);
    if (ec) return std::nullopt;
    return a;
}

// The request threads: actions may wait on the database or a password hash, so they never run
// on a network thread. Each connection has at most one request here at a time.
class Workers {
public:
    void start(int count) {
        for (int i = 0; i < count; ++i) threads_.emplace_back([this] { run(); });
    }
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }
    // Waits for the jobs that are running; those not begun are dropped.
    void stop() {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            dropped.swap(jobs_);
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
        threads_.clear();
    }

private:
    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Open connections by address, and in all.
class Admission {
public:
    Admission(int perAddress, int total) : perAddress_(perAddress), total_(total) {}
    bool admit(const std::string& key) {
        std::lock_guard lock(mutex_);
        if (open_ >= total_) return false;
        int& n = byAddress_[key];
        if (n >= perAddress_) return false;
        ++n;
        ++open_;
        return true;
    }
    void release(const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = byAddress_.find(key);
        if (it == byAddress_.end()) return;
        --open_;
        if (--it->second == 0) byAddress_.erase(it);
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, int> byAddress_;
    int perAddress_;
    int total_;
    int open_ = 0;
};

struct Shared {
    const ServerConfig& config;
    Front front;
    Workers workers;
    Admission admission;
    std::function<std::int64_t()> nowMs;
};

std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }

Answer failure() {
    Answer a = errorAnswer(AnswerStyle::Envelope, ERROR_RETRIEVING_DATA, "The server could not complete the request.");
    a.status = 500;
    return a;
}

// One connection: read a request (head, then body), hand it to the request threads, write the
// answer, and again while kept alive.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Shared& shared, std::string peer, bool loopback, bool proxy)
        : stream_(std::move(socket)), shared_(shared), peer_(std::move(peer)), loopback_(loopback), proxy_(proxy) {}
    ~Session() { shared_.admission.release(peer_); }

    void start() { waitForRequest(); }

private:
    using Request = http::request<http::string_body>;

    // Idle until the next request's first byte (the keep-alive timeout), then the whole request
    // within the request deadline, however slowly its bytes come.
    void waitForRequest() {
        if (buffer_.size() > 0) {
            readHead();
            return;
        }
        stream_.expires_after(std::chrono::seconds(shared_.config.keepAliveTimeout));
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            if (ec) return self->close();
            self->buffer_.commit(n);
            self->readHead();
        });
    }

    void readHead() {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        parser_->body_limit(static_cast<std::uint64_t>(shared_.config.bodyLimit));
        stream_.expires_after(std::chrono::seconds(shared_.config.requestTimeout));
        http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->onHead(ec);
        });
    }

    void onHead(beast::error_code ec) {
        if (ec == http::error::header_limit) return refuse(431, "The request head is too large.");
        // The parser refuses a Content-Length over the body limit as soon as it reads the head.
        if (ec == http::error::body_limit) return refuse(413, "The request is too large.");
        if (ec) return close();
        const auto length = parser_->content_length();
        if (length && *length > static_cast<std::uint64_t>(shared_.config.bodyLimit)) {
            return refuse(413, "The request is too large.");
        }
        if (beast::iequals(parser_->get()[http::field::expect], "100-continue") && !parser_->is_done()) {
            static const std::string proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(stream_, asio::buffer(proceed), [self = shared_from_this()](beast::error_code e, std::size_t) {
                if (e) return self->close();
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody() {
        if (parser_->is_done()) return dispatch();
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec == http::error::body_limit) return self->refuse(413, "The request is too large.");
            if (ec) return self->close();
            self->dispatch();
        });
    }

    void dispatch() {
        stream_.expires_never();  // the action may take its time; the connection waits for it
        auto request = std::make_shared<Request>(parser_->release());
        parser_.reset();
        ++served_;
        const bool keepAlive = request->keep_alive() && served_ < shared_.config.keepAliveMax;
        // Behind a trusted balancer the client is the one it names; a request it names nobody
        // for counts as the balancer's own and is never a loopback client.
        std::pair<std::string, bool> from{peer_, loopback_ && !proxy_};
        if (proxy_) {
            if (const auto a = forwardedClient(view((*request)["X-Forwarded-For"]))) from = {addressKey(*a), isLoopback(*a)};
        }
        auto job = [self = shared_from_this(), request, keepAlive, client = std::move(from)] {
            Answer answer;
            try {
                answer = self->shared_.front.answer(FrontRequest{view(request->method_string()), view(request->target()),
                                                                 view((*request)[http::field::content_type]), request->body(),
                                                                 client.first, client.second,
                                                                 view((*request)[http::field::cookie])});
            } catch (const std::exception& e) {
                Log::error(std::string("server: request failed: ") + e.what());
                answer = failure();
            }
            const bool head = request->method() == http::verb::head;
            const unsigned version = request->version();
            asio::dispatch(self->stream_.get_executor(), [self, answer = std::move(answer), head, version, keepAlive]() mutable {
                self->write(std::move(answer), version, keepAlive, head);
            });
        };
        if (shared_.front.isQuick(view(request->method_string()), view(request->target()))) job();
        else shared_.workers.post(std::move(job));
    }

    void write(Answer answer, unsigned version, bool keepAlive, bool head) {
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(answer.status), version);
        res->set(http::field::content_type, answer.contentType);
        res->set(http::field::cache_control, "no-store");
        res->set(http::field::date, formatHttpDate(std::chrono::floor<std::chrono::seconds>(
                                        DateTime{} + std::chrono::milliseconds(shared_.nowMs()))));
        // Headers a page adds (a redirect's Location, a session's Set-Cookie); several of one name
        // are each sent.
        for (const auto& [name, value] : answer.headers) res->insert(name, value);
        res->keep_alive(keepAlive);
        if (head) {
            res->content_length(answer.body.size());
        } else {
            res->body() = std::move(answer.body);
            res->prepare_payload();
        }
        stream_.expires_after(kWriteTimeout);
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
            if (ec) return self->close();
            if (!res->keep_alive()) return self->closeGracefully();
            self->waitForRequest();
        });
    }

    // An answer that ends the connection without reading the rest of the request.
    void refuse(int status, const char* message) {
        Answer a = errorAnswer(AnswerStyle::Envelope, ERROR_INVALID_PARAMS, message);
        a.status = status;
        const unsigned version = parser_ ? parser_->get().version() : 11;
        parser_.reset();
        write(std::move(a), version, false, false);
    }

    // Half-closes, then reads and drops what the client still sends for a moment (within a
    // bound), so that the answer is not lost to a reset when unread bytes remain.
    void closeGracefully() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return close();
        stream_.expires_after(kLingerTimeout);
        drain();
    }

    void drain() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(64 * 1024), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->drained_ += n;
            if (ec || self->drained_ > kLingerBytes) return self->close();
            self->drain();
        });
    }

    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    Shared& shared_;
    std::string peer_;
    bool loopback_;
    bool proxy_;  // the peer is a trusted balancer
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    int served_ = 0;
    std::size_t drained_ = 0;
};

// One network thread: its io_context and its own listening socket.
struct Loop {
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;
};

}  // namespace

class HttpServer::Impl {
public:
    Impl(const ServerConfig& config, const Router& router, std::function<std::int64_t()> nowMs)
        : config_(config),
          shared_{config, Front(config, router), {}, Admission(config.connectionsPerAddress, config.maxConnections),
                  std::move(nowMs)} {
        if (!shared_.nowMs) {
            shared_.nowMs = [] {
                using namespace std::chrono;
                return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
            };
        }
    }

    int bind() {
        int loops = config_.ioThreads;
        if (loops <= 0) loops = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
        beast::error_code ec;
        const auto address = asio::ip::make_address(config_.address, ec);
        if (ec) throw std::runtime_error("cannot listen on " + config_.address + ": not an address");
        auto fail = [&](const std::string& why) {
            loops_.clear();
            return std::runtime_error("cannot listen on " + config_.address + ":" + std::to_string(config_.port) + ": " + why);
        };
        int port = config_.port;
        if (port != 0) {
            // The listeners share their port by SO_REUSEPORT, which would also let this server
            // join another's listener on the same port unnoticed: check first that it is free.
            asio::io_context probeIo;
            tcp::acceptor probe(probeIo);
            probe.open(address.is_v6() ? tcp::v6() : tcp::v4(), ec);
            if (!ec) probe.set_option(asio::socket_base::reuse_address(true), ec);
            if (!ec) probe.bind(tcp::endpoint(address, static_cast<unsigned short>(port)), ec);
            if (ec) throw fail(ec.message());
        }
        for (int i = 0; i < loops; ++i) {
            auto loop = std::make_unique<Loop>();
            tcp::acceptor& a = loop->acceptor;
            const tcp::endpoint at(address, static_cast<unsigned short>(port));
            a.open(at.protocol(), ec);
            if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
            if (!ec) a.set_option(ReusePort(true), ec);
            if (!ec) a.bind(at, ec);
            if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
            if (ec) throw fail(ec.message());
            if (port == 0) port = a.local_endpoint().port();
            loops_.push_back(std::move(loop));
        }
        return port;
    }

    void start() {
        if (started_ || loops_.empty()) return;
        started_ = true;
        shared_.workers.start(config_.threads);
        for (auto& loop : loops_) {
            accept(*loop);
            loop->thread = std::thread([l = loop.get()] { l->io.run(); });
        }
    }

    void stop() {
        if (!started_) {
            loops_.clear();
            return;
        }
        started_ = false;
        for (auto& loop : loops_) loop->io.stop();
        for (auto& loop : loops_) {
            if (loop->thread.joinable()) loop->thread.join();
        }
        // The actions under way finish (their answers are dropped with the connections).
        shared_.workers.stop();
        loops_.clear();  // closes every connection
    }

private:
    void accept(Loop& loop) {
        loop.acceptor.async_accept(loop.io, [this, &loop](beast::error_code ec, tcp::socket socket) {
            if (!ec) admit(std::move(socket));
            if (ec != asio::error::operation_aborted) accept(loop);
        });
    }

    void admit(tcp::socket socket) {
        beast::error_code ec;
        const auto remote = socket.remote_endpoint(ec);
        if (ec) return;
        socket.set_option(tcp::no_delay(true), ec);
        std::string key = addressKey(remote.address());
        if (!shared_.admission.admit(key)) {
            // Over the cap: a short answer (it fits any send buffer) and the connection closes.
            static const std::string busy =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 22\r\n"
                "Connection: close\r\n\r\nToo many connections.\n";
            socket.non_blocking(true, ec);
            socket.write_some(asio::buffer(busy), ec);
            socket.shutdown(tcp::socket::shutdown_send, ec);
            socket.close(ec);
            return;
        }
        std::make_shared<Session>(std::move(socket), shared_, std::move(key), isLoopback(remote.address()),
                                  isTrustedProxy(config_, remote.address()))
            ->start();
    }

    const ServerConfig& config_;
    Shared shared_;
    std::vector<std::unique_ptr<Loop>> loops_;
    bool started_ = false;
};

HttpServer::HttpServer(const ServerConfig& config, const Router& router, std::function<std::int64_t()> nowMs)
    : impl_(std::make_unique<Impl>(config, router, std::move(nowMs))) {}

HttpServer::~HttpServer() { stop(); }

int HttpServer::bind() { return impl_->bind(); }
void HttpServer::start() { impl_->start(); }
void HttpServer::stop() { impl_->stop(); }

}  // namespace zorvex::server
