#pragma once
// The HTTP facility the game talks to its server through: form POSTs with URL-encoded fields
// in the order given, plain GETs, multipart uploads, text and picture downloads.
//
// Every request is an outside wait of the routine system:
//
//     HttpResponse answer = co_await HttpClient::current().send(HttpRequest::get(url));
//
// The answer arrives on the main thread, while the engine ticks. Stopping the routine that
// waits abandons the transfer: nothing calls back afterwards.
//
// A transport failure (no connection, a reset, an answer larger than the body limit, a
// connection not made within the connect time-out, an answer that stalls below the low-speed
// limit) and an HTTP status of 400 or more all count as failures: `ok()` is false and `error`
// says why; the status is kept when the server answered.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/routine.h"

namespace zorvex {

enum class HttpMethod { Get, Post };

struct HttpField {
    std::string name;
    std::string value;
};

// One part of a multipart upload. A part with a file name is sent as a file.
struct HttpPart {
    std::string name;
    std::string data;
    std::string fileName;     // empty: a plain field
    std::string contentType;  // empty: left to the transport
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::vector<HttpField> form;       // a POST body, URL-encoded in this order
    std::vector<HttpPart> multipart;   // when not empty, the POST is multipart/form-data
    std::size_t maxBodyBytes = 0;      // 0: the client's limit
    std::vector<HttpField> headers;    // extra request headers ("Cookie"), sent as given

    static HttpRequest get(std::string url);
    static HttpRequest post(std::string url, std::vector<HttpField> form);
    static HttpRequest upload(std::string url, std::vector<HttpPart> parts);
};

struct HttpResponse {
    long status = 0;    // the HTTP status, 0 when no answer came
    std::string error;  // why the request failed; empty on success
    std::string body;   // the answer's bytes (also kept for an error status)
    std::vector<HttpField> headers;  // the answer's headers in the order received

    bool ok() const { return error.empty(); }
    // Every value of the header `name` (compared without case), in order.
    std::vector<std::string> headerValues(std::string_view name) const;
    // The first value of the header, or empty.
    std::string header(std::string_view name) const;
    // The answer's text, or the bytes of a downloaded picture.
    const std::string& text() const { return body; }
};

class HttpClient {
public:
    // Answers larger than this are refused as a transport failure unless a request says
    // otherwise. A setting; 8 MB unless changed.
    static constexpr std::size_t kDefaultMaxBodyBytes = 8u * 1024u * 1024u;

    virtual ~HttpClient() = default;

    // Starts the request; the wait completes with its answer. Never throws for a failed
    // request (the answer says what went wrong).
    virtual OutsideWait<HttpResponse> send(HttpRequest request) = 0;
    // Transfers in flight.
    virtual std::size_t activeTransfers() const = 0;

    std::size_t maxBodyBytes() const { return maxBodyBytes_; }
    void setMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes == 0 ? kDefaultMaxBodyBytes : bytes; }

    // Every transfer's time limits: the connection must be made within `connectSeconds`, and
    // an answer that moves less than 1 byte per second for `lowSpeedSeconds` fails. Settings;
    // 10 s and 30 s unless changed (a value of 0 or less keeps the default). They apply to
    // transfers started afterwards.
    static constexpr double kDefaultConnectSeconds = 10.0;
    static constexpr double kDefaultLowSpeedSeconds = 30.0;
    double connectSeconds() const { return connectSeconds_; }
    double lowSpeedSeconds() const { return lowSpeedSeconds_; }
    void setTimeLimits(double connectSeconds, double lowSpeedSeconds) {
        connectSeconds_ = connectSeconds > 0 ? connectSeconds : kDefaultConnectSeconds;
        lowSpeedSeconds_ = lowSpeedSeconds > 0 ? lowSpeedSeconds : kDefaultLowSpeedSeconds;
    }

    // The process-wide client the game uses. Until the application installs one, every
    // request fails at once with "no HTTP client installed".
    static HttpClient& current();
    // Installs a client (nothing goes back to the failing one). Returns the previous one.
    static std::shared_ptr<HttpClient> install(std::shared_ptr<HttpClient> client);

protected:
    std::size_t limitFor(const HttpRequest& request) const {
        return request.maxBodyBytes ? request.maxBodyBytes : maxBodyBytes_;
    }

private:
    std::size_t maxBodyBytes_ = kDefaultMaxBodyBytes;
    double connectSeconds_ = kDefaultConnectSeconds;
    double lowSpeedSeconds_ = kDefaultLowSpeedSeconds;
};

// application/x-www-form-urlencoded: letters, digits and "-._~" stay, a space becomes "+",
// every other byte is %XX (upper-case hex).
std::string urlEncode(std::string_view text);
// The fields joined as name=value&name=value, each part encoded.
std::string encodeForm(const std::vector<HttpField>& fields);

}  // namespace zorvex
