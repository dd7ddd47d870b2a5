// TLS certificates are verified: a server with a certificate nobody vouches for is refused.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/clock.h"
#include "platform/curl/curl_http.h"
#include "platform/engine.h"
#include "platform/routine.h"

namespace zorvex {
namespace {

// A TLS server on 127.0.0.1 with a fresh self-signed certificate for "127.0.0.1"; it answers
// every handshake that succeeds with a fixed HTTP answer.
class SelfSignedServer {
public:
    // The thread starts last, when the context is complete and the socket already listens, so
    // serve() finds both ready.
    SelfSignedServer() {
        key_ = EVP_RSA_gen(2048);
        cert_ = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert_), 0);
        // Valid from now for 3600 seconds, so the dates give a client no reason to refuse the
        // certificate.
        X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
        X509_set_pubkey(cert_, key_);
        X509_NAME* name = X509_get_subject_name(cert_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name and the key signs its own certificate, which makes
        // it self-signed. X509_sign comes last because the signature covers the fields set above.
        X509_set_issuer_name(cert_, name);
        X509_sign(cert_, key_, EVP_sha256());
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, cert_);
        SSL_CTX_use_PrivateKey(ctx_, key_);

        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // sin_port stays zero, so the system picks a free port on bind; getsockname then reads it
        // back for port().
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 4);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SelfSignedServer() {
        // The flag is raised and the thread joined before anything is released, since serve() uses
        // fd_ and ctx_ until it returns.
        stop_ = true;
        thread_.join();
        ::close(fd_);
        SSL_CTX_free(ctx_);
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    int port() const { return port_; }
    int handshakes() const { return handshakes_.load(); }

private:
    void serve() {
        while (!stop_) {
            // The 20 ms timeout brings the loop back to stop_ when no client comes; waiting in
            // accept instead would leave the destructor stuck in join().
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, client);
            if (SSL_accept(ssl) == 1) {
                ++handshakes_;
                const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                SSL_write(ssl, answer, sizeof answer - 1);
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(client);
        }
    }

    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
    SSL_CTX* ctx_ = nullptr;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> handshakes_{0};
    std::thread thread_;
};

// The URL is taken by value so that the coroutine frame owns it across the co_await; client and
// out are plain pointers, which must stay valid until the routine ends.
Routine fetch(HttpClient* client, std::string url, std::optional<HttpResponse>* out) {
    *out = co_await client->send(HttpRequest::get(std::move(url)));
}

TEST(CurlTls, CertificatesThatNobodyVouchesForAreRefused) {
    SelfSignedServer tls;
    SimClock clock;
    Engine engine(clock);
    auto http = std::make_shared<CurlHttp>(engine);
    http->setFrameWait(5);
    RoutineOwner owner(engine);
    std::optional<HttpResponse> answer;
    owner.start(fetch(http.get(), "https://127.0.0.1:" + std::to_string(tls.port()) + "/", &answer));
    ASSERT_TRUE(engine.runUntil([&] { return answer.has_value(); }, 120.0));
    EXPECT_FALSE(answer->ok());
    EXPECT_EQ(answer->status, 0);
    EXPECT_TRUE(answer->body.empty());
    EXPECT_NE(answer->error.find("certificate"), std::string::npos) << answer->error;
    // No completed handshake on the server's side shows that the client gave up during TLS, before
    // it could send a request, and not after reading the answer.
    EXPECT_EQ(tls.handshakes(), 0);
}

}  // namespace
}  // namespace zorvex
