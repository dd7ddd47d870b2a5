#include "net/image/image_loader.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/log.h"
#include "platform/paths.h"

namespace zorvex {
namespace {

bool blank(std::string_view s) { return TrimText(s).empty(); }

std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::filesystem::path& file, std::string_view bytes) {
    // Written beside the target and renamed, so a crash never leaves half a picture.
    std::filesystem::path temp = file;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

PortraitPicture builtinAvatar() { return PortraitPicture{nullptr, ImageLoader::NO_WINNER_AVATAR}; }

}  // namespace

ImageLoader::ImageLoader() {
    folder_ = dataFolder() / FOLDER;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) Log::warning("cannot create the portrait folder: " + ec.message());
}

ImageLoader& ImageLoader::instance() {
    static ImageLoader* loader = new ImageLoader();  // lives for the whole run
    return *loader;
}

bool ImageLoader::IsPlainKey(std::string_view key) {
    if (key.empty() || key.size() > 64 || key.front() == '.') return false;
    for (char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;  // "." and ".." start with "." and are refused above
}

std::pair<std::string, std::string> ImageLoader::Split(std::string_view request) {
    const std::size_t dash = request.find('-');
    if (dash == std::string_view::npos) return {std::string(request), std::string()};
    return {std::string(request.substr(0, dash)), std::string(request.substr(dash + 1))};
}

void ImageLoader::Configure(ImageLoaderSettings settings) { instance().settings_ = std::move(settings); }

const ImageLoaderSettings& ImageLoader::Settings() { return instance().settings_; }

std::filesystem::path ImageLoader::dataPath() { return instance().folder_; }

void ImageLoader::Reset() {
    ImageLoader& self = instance();
    self.owner_.stopAll();
    self.dictionary_.clear();
    self.queueList_.clear();
    self.failures_.clear();
    self.downloading_ = false;
    self.pass_.reset();
    self.folder_ = dataFolder() / FOLDER;
    std::error_code ec;
    std::filesystem::create_directories(self.folder_, ec);
}

void ImageLoader::ForgetFailures() { instance().failures_.clear(); }

bool ImageLoader::GaveUp(const std::string& request) {
    const ImageLoader& self = instance();
    auto it = self.failures_.find(Split(request).first);
    return it != self.failures_.end() && it->second.count >= self.settings_.maxTries;
}

bool ImageLoader::waiting(const std::string& key, double now) const {
    auto it = failures_.find(key);
    return it != failures_.end() && it->second.notBefore > now;
}

bool ImageLoader::tooLarge(std::string_view bytes, const std::string& what) const {
    const std::optional<PictureSize> size = pictureFileSize(bytes);
    if (!size) return false;  // no size to check: the codec refuses it if it is no picture
    if (size->pixels() <= settings_.maxPixels) return false;
    Log::warning("portrait refused: " + what + " is " + std::to_string(size->width) + "x" +
                 std::to_string(size->height) + ", above the limit of " + std::to_string(settings_.maxPixels) + " pixels");
    return true;
}

// A failed try: the entry waits at the back of the queue (at once the first time, then for a
// pause that doubles), or, at the last try, the key is given up and its requests answered.
void ImageLoader::failed(Entry entry) {
    const std::string key = Split(entry.request).first;
    Failures& f = failures_[key];
    ++f.count;
    if (f.count >= settings_.maxTries) {
        Log::warning("portrait download given up after " + std::to_string(f.count) + " tries (key " + key + ")");
        f.notBefore = 0;
        const std::string request = entry.request;
        answerAll(request, PortraitPicture{}, &entry.callback);
        return;
    }
    const double pause = f.count < 2 ? 0.0 : settings_.firstPauseSeconds * static_cast<double>(1 << std::min(f.count - 2, 16));
    f.notBefore = Engine::current().clock().time() + pause;
    queueList_.push_back(std::move(entry));
}

std::size_t ImageLoader::QueueLength() { return instance().queueList_.size(); }
bool ImageLoader::IsDownloading() { return instance().downloading_; }

void ImageLoader::LoadImage(std::optional<std::string> request, Callback callback) {
    ImageLoader& self = instance();
    if (!request) {
        if (callback) callback(builtinAvatar());
        return;
    }
    auto [key, address] = Split(*request);
    const std::string& placeholder = self.settings_.placeholderService;
    // An empty marker names no service: it must not match every address.
    if (blank(address) ||
        (!placeholder.empty() && LowerText(address).find(LowerText(placeholder)) != std::string::npos)) {
        if (callback) callback(builtinAvatar());
        return;
    }
    if (key.empty()) return;
    if (!IsPlainKey(key)) {
        Log::warning("portrait request refused: its key is no plain id");
        if (callback) callback(PortraitPicture{});
        return;
    }
    if (auto it = self.dictionary_.find(key); it != self.dictionary_.end()) {
        if (callback) callback(PortraitPicture{it->second, {}});
        return;
    }
    if (GaveUp(key)) {
        if (callback) callback(PortraitPicture{});
        return;
    }
    self.queueList_.push_back({*request, std::move(callback)});
    self.ensureServing();
}

void ImageLoader::SaveImage(const std::string& request, const Picture& picture) {
    ImageLoader& self = instance();
    auto [key, address] = Split(request);
    if (key.empty() || blank(address)) return;
    if (!IsPlainKey(key)) {
        Log::warning("portrait not saved: its key is no plain id");
        return;
    }
    std::optional<std::string> png = PictureCodec::current().encodePng(picture);
    if (!png) return;
    const std::filesystem::path file = self.folder_ / key;
    Log::log("Save to file: " + file.string());
    writeFile(file, *png);
    if (auto it = self.dictionary_.find(key); it != self.dictionary_.end())
        it->second = std::make_shared<const Picture>(picture);
}

void ImageLoader::RemoveImage(const std::string& request) {
    ImageLoader& self = instance();
    const std::string key = Split(request).first;
    if (!IsPlainKey(key)) return;
    self.dictionary_.erase(key);
    std::error_code ec;
    std::filesystem::remove(self.folder_ / key, ec);
}

bool ImageLoader::FileExist(const std::string& request) {
    const std::string key = Split(request).first;
    if (!IsPlainKey(key)) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(instance().folder_ / key, ec);
}

void ImageLoader::ensureServing() {
    Engine& engine = Engine::current();
    auto link = passEngine_.lock();
    if (pass_.active() && link && link->engine == &engine) return;
    passEngine_ = engine.link();
    pass_ = engine.addPass(Phase::Update, [this](double) { serve(); });
}

void ImageLoader::answerAll(const std::string& request, const PortraitPicture& picture, const Callback* first) {
    if (first && *first) (*first)(picture);
    // Answering may queue more requests: collect the matching ones first.
    std::vector<Callback> waiting;
    for (auto it = queueList_.begin(); it != queueList_.end();) {
        if (it->request == request) {
            waiting.push_back(std::move(it->callback));
            it = queueList_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& cb : waiting)
        if (cb) cb(picture);
}

// Once per frame: memory hits are answered in a row; a picture read from the folder or a
// download ends the frame's turn (also a download that failed at once: it waits for the next
// turn at the back of the queue instead of being retried within the frame for ever).
// Keys pausing after a failure are passed over; the others keep their order.
void ImageLoader::serve() {
    const double now = Engine::current().clock().time();
    while (!downloading_ && !queueList_.empty()) {
        auto next = std::find_if(queueList_.begin(), queueList_.end(),
                                 [&](const Entry& e) { return !waiting(Split(e.request).first, now); });
        if (next == queueList_.end()) return;
        Entry entry = std::move(*next);
        queueList_.erase(next);
        const std::string key = Split(entry.request).first;
        if (auto it = dictionary_.find(key); it != dictionary_.end()) {
            if (entry.callback) entry.callback(PortraitPicture{it->second, {}});
            continue;
        }
        if (GaveUp(key)) {
            if (entry.callback) entry.callback(PortraitPicture{});
            continue;
        }
        const std::filesystem::path file = folder_ / key;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            if (auto bytes = readFile(file); bytes && !tooLarge(*bytes, "file " + key)) {
                if (auto picture = PictureCodec::current().decode(*bytes)) {
                    auto shared = std::make_shared<const Picture>(std::move(*picture));
                    dictionary_[key] = shared;
                    answerAll(entry.request, PortraitPicture{shared, {}}, &entry.callback);
                    return;  // one picture decoded from the folder per frame
                }
            }
            // A file that does not read is no cache: fetch the picture again.
            std::filesystem::remove(file, ec);
        }
        downloading_ = true;
        owner_.get().start(download(std::move(entry)));
        return;
    }
}

std::string ImageLoader::mapHost(const std::string& address) const {
    if (settings_.productionHost.empty() || settings_.developmentHost.empty()) return address;
    const std::size_t scheme = address.find("://");
    const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t hostEnd = address.find_first_of(":/?#", hostStart);
    const std::string host = address.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    if (LowerText(host) != LowerText(settings_.productionHost)) return address;
    return address.substr(0, hostStart) + settings_.developmentHost +
           (hostEnd == std::string::npos ? std::string() : address.substr(hostEnd));
}

Routine ImageLoader::download(Entry entry) {
    ImageLoader& self = instance();
    const auto [key, address] = Split(entry.request);
    HttpRequest request = HttpRequest::get(self.mapHost(address));
    // A download whose routine goes away unanswered (its engine ended, the loader was reset)
    // must not leave the loader downloading for ever: the flag clears and the entry goes back
    // to the head of the queue, fetched by whichever engine serves the queue next.
    struct Guard {
        ImageLoader& self;
        Entry& entry;
        bool done = false;
        ~Guard() {
            if (done) return;
            self.downloading_ = false;
            self.queueList_.push_front(std::move(entry));
        }
    } guard{self, entry};
    HttpResponse r = co_await Transfer(std::move(request));
    guard.done = true;
    self.downloading_ = false;
    if (r.ok()) {
        if (self.tooLarge(r.body, "download " + address)) {
            self.failures_[key].count = self.settings_.maxTries;  // no use fetching it again
            self.answerAll(entry.request, PortraitPicture{}, &entry.callback);
            co_return;
        }
        std::optional<Picture> picture = PictureCodec::current().decode(r.body);
        if (!picture) {
            // Not a picture: nothing is stored, and asking again would only fetch it again.
            Log::warning("portrait download is no picture: " + address);
            self.answerAll(entry.request, PortraitPicture{}, &entry.callback);
            co_return;
        }
        const std::filesystem::path file = self.folder_ / key;
        Log::log("Save to file: " + file.string());
        writeFile(file, r.body);
        auto shared = std::make_shared<const Picture>(std::move(*picture));
        self.dictionary_[key] = shared;
        self.failures_.erase(key);
        self.answerAll(entry.request, PortraitPicture{shared, {}}, &entry.callback);
    } else if (r.status == 404) {
        self.answerAll(entry.request, PortraitPicture{}, &entry.callback);
    } else {
        self.failed(std::move(entry));
    }
}

}  // namespace zorvex
