/*
 * Runs HTTP requests side by side on one curl multi handle. Sending builds a Transfer, hands its
 * easy handle to curl and returns a wait at once; an engine pass then polls each frame, curl fills
 * the Transfer through the two callbacks, and finished transfers become an HttpResponse that
 * completes the wait. The Transfer owns what curl points into while it runs, so it stays in the
 * list until its handle has left curl. Finishing, cancelling and destroying the client free a
 * transfer by the same route.
 */
#include "platform/curl/curl_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <utility>

#include "platform/log.h"

namespace zorvex {
namespace {

void globalInit() {
    // However many clients are built, libcurl is initialised once for the process, before the
    // first multi handle is made.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct CurlHttp::Impl {
    struct Transfer {
        Impl* owner = nullptr;
        CURL* easy = nullptr;
        curl_mime* mime = nullptr;
        curl_slist* headers = nullptr;
        // Curl keeps a pointer to this text and does not copy it, so it has to live as long as the
        // easy handle.
        std::string postFields;
        std::string body;
        std::vector<HttpField> received;  // the answer's headers
        std::size_t limit = 0;
        bool tooLarge = false;
        char errorText[CURL_ERROR_SIZE] = {};
        Completer<HttpResponse> completer;
    };

    CURLM* multi = nullptr;
    std::list<Transfer> transfers;  // stable addresses: the easy handles point at their entry
    bool polling = false;

    Impl() {
        globalInit();
        multi = curl_multi_init();
    }
    ~Impl() {
        while (!transfers.empty()) release(transfers.begin());
        if (multi) curl_multi_cleanup(multi);
    }

    static std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // Counts the bytes really received, which also covers answers that declare no length. With
        // a limit of 100 and 60 bytes stored, a block of 50 is refused whole, because 110 is over
        // the limit.
        if (t->body.size() + n > t->limit) {
            t->tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        t->body.append(data, n);
        return n;
    }

    // One header line of the answer ("Name: value\r\n"); a new status line (a redirect or a
    // 100 Continue before the answer) starts the list again.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
        // "Content-Type: text/html" is stored as the name "Content-Type" and the value
        // "text/html". Lines without a colon, or with nothing before it, are skipped, and repeated
        // names stay separate entries.
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        std::string_view line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.substr(0, 5) == "HTTP/") {
            t->received.clear();
        } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            t->received.push_back({std::string(line.substr(0, colon)), std::string(value)});
        }
        // Curl takes any other count as a failure, so skipped lines report their full size too.
        return n;
    }

    // Compares addresses without reading through the pointer, so a key whose transfer is already
    // gone is harmless and yields end().
    std::list<Transfer>::iterator find(const Transfer* t) {
        return std::find_if(transfers.begin(), transfers.end(), [t](const Transfer& e) { return &e == t; });
    }

    // The order matters: the easy handle leaves the multi handle before its cleanup, and the form
    // and header list are freed only once no handle refers to them. Erasing the entry comes last
    // and destroys its buffers and completer.
    void release(std::list<Transfer>::iterator it) {
        if (it->easy) {
            curl_multi_remove_handle(multi, it->easy);
            curl_easy_cleanup(it->easy);
        }
        if (it->mime) curl_mime_free(it->mime);
        if (it->headers) curl_slist_free_all(it->headers);
        transfers.erase(it);
    }

    // The routine went away: drop the transfer without answering.
    void cancel(const Transfer* t) {
        auto it = find(t);
        if (it != transfers.end()) release(it);
    }

    void finish(CURL* easy, CURLcode code) {
        char* key = nullptr;
        // Gets back the Transfer address that send() stored as the handle's private pointer.
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &key);
        const auto* t = reinterpret_cast<const Transfer*>(key);
        auto it = find(t);
        if (it == transfers.end()) return;
        HttpResponse response;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        // Tested first, since refusing a block in onData makes curl report a mere write error.
        // Curl's own size check, made when the length is known in advance, ends in the same
        // message.
        if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            response.error = "answer larger than " + std::to_string(t->limit) + " bytes";
        } else if (code != CURLE_OK) {
            response.error = t->errorText[0] ? std::string(t->errorText) : std::string(curl_easy_strerror(code));
        } else if (response.status >= 400) {
            // An HTTP error still delivers its body and headers, so a 404 arrives with the error
            // "HTTP status 404" and whatever page the server sent.
            response.error = "HTTP status " + std::to_string(response.status);
        }
        // A body cut off at the limit is left out, so no caller takes a part for the whole.
        if (!it->tooLarge) response.body = std::move(it->body);
        response.headers = std::move(it->received);
        // The completer is moved out before release() destroys the entry, and completes last.
        // Whatever it sets off then finds the list without this transfer.
        Completer<HttpResponse> completer = std::move(it->completer);
        release(it);
        completer.complete(std::move(response));
    }
};

CurlHttp::CurlHttp(Engine& engine) : impl_(std::make_unique<Impl>()) {
    // Passes run in ascending order, so -100 puts polling ahead of Input passes with a higher
    // order. The lambda holds this, which is why the destructor drops the pass first.
    pass_ = engine.addPass(Phase::Input, [this](double) { poll(); }, -100);
}

CurlHttp::~CurlHttp() { pass_.reset(); }

std::size_t CurlHttp::activeTransfers() const { return impl_->transfers.size(); }

OutsideWait<HttpResponse> CurlHttp::send(HttpRequest request) {
    // A structured binding is not moved implicitly on return, hence the std::move at each return
    // below. Failures to start are answered through the same wait, with status 0 and a reason, so
    // callers have one path to handle.
    auto [wait, completer] = makeOutsideWait<HttpResponse>();
    Impl& impl = *impl_;
    if (!impl.multi) {
        completer.complete(HttpResponse{0, "HTTP client unavailable", {}});
        return std::move(wait);
    }
    impl.transfers.emplace_back();
    Impl::Transfer& t = impl.transfers.back();
    t.owner = &impl;
    t.limit = limitFor(request);
    t.easy = curl_easy_init();
    if (!t.easy) {
        impl.transfers.pop_back();
        completer.complete(HttpResponse{0, "could not start a transfer", {}});
        return std::move(wait);
    }
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limit));
    // No connection made in time, or an answer that stalls, fails the transfer instead of
    // holding it for ever (curl's own connect limit is 300 s, and a stall has none).
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectSeconds() * 1000.0));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounds to whole seconds and keeps at least 1, because 0 would switch the stall check off:
    // 0.2 becomes 1 and 30.6 becomes 31.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(lowSpeedSeconds() + 0.5)));
    // curl's own "Expect: 100-continue" would hold every larger POST for a round trip.
    t.headers = curl_slist_append(nullptr, "Expect:");
    for (const HttpField& h : request.headers) {
        // A header split over lines would smuggle another one in: such a header is not sent.
        if (h.name.find_first_of("\r\n:") != std::string::npos || h.value.find_first_of("\r\n") != std::string::npos) {
            Log::warning("HTTP: a request header with a line break in it was not sent");
            continue;
        }
        t.headers = curl_slist_append(t.headers, (h.name + ": " + h.value).c_str());
    }
    // Curl does not copy the list; the Transfer keeps it until release().
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    if (request.method == HttpMethod::Post) {
        // Multipart parts win over form fields: when a request carries both, the form is not sent.
        if (!request.multipart.empty()) {
            t.mime = curl_mime_init(e);
            for (const HttpPart& p : request.multipart) {
                curl_mimepart* part = curl_mime_addpart(t.mime);
                curl_mime_name(part, p.name.c_str());
                curl_mime_data(part, p.data.data(), p.data.size());
                if (!p.fileName.empty()) curl_mime_filename(part, p.fileName.c_str());
                if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
            }
            curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
        } else {
            t.postFields = encodeForm(request.form);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postFields.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.postFields.c_str());
        }
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (CURLMcode mc = curl_multi_add_handle(impl.multi, e); mc != CURLM_OK) {
        std::string why = curl_multi_strerror(mc);
        // The new entry is the last one, so this frees the handle, form and headers built above
        // before the failure is answered.
        impl.release(std::prev(impl.transfers.end()));
        completer.complete(HttpResponse{0, why, {}});
        return std::move(wait);
    }
    const Impl::Transfer* key = &t;
    Impl* implPtr = &impl;
    // The client outlives no transfer: its destruction releases them all, so the handler
    // only runs while `impl` is alive (the completer is reset with the transfer).
    t.completer = std::move(completer);
    t.completer.onCancel([implPtr, key] { implPtr->cancel(key); });
    return std::move(wait);
}

void CurlHttp::poll() {
    Impl& impl = *impl_;
    // A client without a multi handle never keeps a transfer, so the empty test also keeps a null
    // handle away from curl. The flag stops a nested poll() from re-entering curl's loop.
    if (impl.transfers.empty() || impl.polling) return;
    impl.polling = true;
    int running = 0;
    curl_multi_perform(impl.multi, &running);
    // Waits only while something is still running, then performs again so that data which arrived
    // during the wait counts in this frame.
    if (frameWaitMs_ > 0 && running > 0) {
        int ready = 0;
        curl_multi_poll(impl.multi, nullptr, 0, frameWaitMs_, &ready);
        curl_multi_perform(impl.multi, &running);
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl.multi, &queued)) {
        // Handle and result are read out before finish() runs, because releasing the handle
        // invalidates the message.
        if (msg->msg == CURLMSG_DONE) impl.finish(msg->easy_handle, msg->data.result);
    }
    impl.polling = false;
}

}  // namespace zorvex
