#include "server/http/http_server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include "platform/log.h"

namespace zorvex::server {

Form parseForm(const std::string& body) {
    httplib::Params params;
    httplib::detail::parse_query_text(body, params);
    Form form;
    for (auto& [k, v] : params) form.fields.emplace(k, v);
    return form;
}

namespace {

void send(httplib::Response& res, const Answer& a) {
    res.status = a.status;
    res.set_content(a.body, a.contentType.c_str());
    res.set_header("Cache-Control", "no-store");
}

}  // namespace

HttpServer::HttpServer(const ServerConfig& config, const Router& router)
    : config_(config), router_(router), http_(std::make_unique<httplib::Server>()) {
    const int threads = config_.threads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http_->set_tcp_nodelay(true);
    http_->set_keep_alive_max_count(static_cast<std::size_t>(config_.keepAliveMax));
    http_->set_keep_alive_timeout(config_.keepAliveTimeout);
    http_->set_payload_max_length(static_cast<std::size_t>(config_.bodyLimit));
    http_->set_read_timeout(15, 0);
    http_->set_write_timeout(15, 0);

    // Forms are read here rather than by the library, which refuses url-encoded bodies over 8 KB
    // (a photo upload is bigger) and would otherwise apply no limit of ours.
    http_->Post(R"(/(actions/[A-Za-z0-9_]+\.php))",
                [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                    const std::string script = req.matches[1];
                    if (!router_.hasScript(script)) {
                        send(res, Answer::notFound());
                        return;
                    }
                    const auto limit = static_cast<std::size_t>(config_.bodyLimit);
                    bool tooBig = false;
                    Form form;
                    if (req.is_multipart_form_data()) {
                        std::string name;
                        std::size_t total = 0;
                        reader(
                            [&](const httplib::MultipartFormData& file) {
                                name = file.name;
                                form.fields.emplace(name, std::string());
                                return true;
                            },
                            [&](const char* data, std::size_t len) {
                                total += len;
                                if (total > limit) {
                                    tooBig = true;
                                    return false;
                                }
                                auto it = form.fields.find(name);
                                auto last = it;
                                for (; it != form.fields.end() && it->first == name; ++it) last = it;
                                last->second.append(data, len);
                                return true;
                            });
                    } else {
                        std::string body;
                        const bool ok = reader([&](const char* data, std::size_t len) {
                            if (body.size() + len > limit) {
                                tooBig = true;
                                return false;
                            }
                            body.append(data, len);
                            return true;
                        });
                        if (ok && !tooBig) form = parseForm(body);
                        else if (!tooBig) tooBig = res.status == 413;
                    }
                    if (tooBig || res.status == 413) {
                        Answer a = errorAnswer(AnswerStyle::Envelope, ERROR_INVALID_PARAMS, "The request is too large.");
                        a.status = 413;
                        send(res, a);
                        res.set_header("Connection", "close");
                        return;
                    }
                    send(res, router_.post(script, form, req.remote_addr));
                });

    http_->Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
        Form query;
        for (const auto& [k, v] : req.params) query.fields.emplace(k, v);
        send(res, router_.get(std::string(req.matches[1]), query));
    });

    http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            Log::error(std::string("server: request failed: ") + e.what());
        } catch (...) {
            Log::error("server: request failed");
        }
        send(res, errorAnswer(AnswerStyle::Envelope, ERROR_RETRIEVING_DATA, "The server could not complete the request."));
        res.status = 500;
    });
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::bind() {
    int port = config_.port;
    if (port == 0) {
        port = http_->bind_to_any_port(config_.address);
    } else if (!http_->bind_to_port(config_.address, port)) {
        port = -1;
    }
    if (port <= 0) throw std::runtime_error("cannot listen on " + config_.address + ":" + std::to_string(config_.port));
    return port;
}

void HttpServer::start() {
    if (thread_.joinable()) return;
    served_ = false;
    thread_ = std::thread([this] {
        http_->listen_after_bind();
        served_ = true;
    });
}

void HttpServer::stop() {
    if (!thread_.joinable()) return;
    // The library ignores a stop that comes before its thread has begun listening, and that
    // thread would then wait in accept() for ever: wait until it listens (or has given up).
    while (!http_->is_running() && !served_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http_->stop();
    thread_.join();
}

}  // namespace zorvex::server
