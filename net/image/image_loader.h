#pragma once
// Player portraits: fetched one at a time, kept in memory and in the "PortraitTEMP" folder of
// the data folder, and answered from there afterwards.
//
// A request is one text, "<cache key>-<address>": the part before the first "-" is the cache
// key (screens use the user id), the rest the picture's address. The key names the picture's
// file, so only a plain key is accepted: 1 to 64 characters, each a letter, a digit, "_" or
// ".", and neither "." nor ".." nor starting with "." (no hidden files, no way out of the
// folder; a "/" or a "-" can never be part of it). A request with any other key is refused:
// it is answered with no picture and never touches the folder.
//
// A download that fails (other than "not found") is tried again at its next turn, then after
// growing pauses; after `maxTries` failed tries the key is given up: its requests are answered
// with no picture at once until ForgetFailures() (the menu calls it on every arrival). A
// picture whose header declares more than `maxPixels` pixels is refused before it is decoded,
// from the network and from the folder alike.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/connection/server_request.h"
#include "platform/engine.h"
#include "platform/picture.h"

namespace zorvex {

// What a portrait request is answered with: a downloaded or cached picture, the built-in
// placeholder "no-winner-avatar" (`builtin` names it, no pixels), or none (nothing to show:
// the screen keeps its default picture).
struct PortraitPicture {
    std::shared_ptr<const Picture> pixels;
    std::string builtin;

    bool none() const { return !pixels && builtin.empty(); }
};

struct ImageLoaderSettings {
    // Addresses containing this text (compared in lower case) belong to the placeholder-avatar
    // service of the test data and get the built-in picture.
    std::string placeholderService = "placeholder-avatar";
    // Portrait addresses on the production services host are fetched from the development
    // services host instead (both empty: addresses are used as they are).
    std::string productionHost;
    std::string developmentHost;
    // Largest width x height decoded (16 MiB of pixels at 2048 x 2048).
    std::int64_t maxPixels = 2048 * 2048;
    // Failed downloads of one key before it is given up, and the pause after the second
    // failure (doubled after each further one; the first is retried at its next turn).
    int maxTries = 4;
    double firstPauseSeconds = 1.0;
};

class ImageLoader {
public:
    using Callback = std::function<void(PortraitPicture)>;
    static constexpr const char* NO_WINNER_AVATAR = "no-winner-avatar";
    static constexpr const char* FOLDER = "PortraitTEMP";

    // The single loader, created on first use with its folder.
    static ImageLoader& instance();

    // Delivers the picture for the request, at once or later, once.
    static void LoadImage(std::optional<std::string> request, Callback callback);
    // Stores a picture the game already has as the file of its key (PNG), replacing the one in
    // memory when the key is cached there. Nothing happens for an empty key or address.
    static void SaveImage(const std::string& request, const Picture& picture);
    // Forgets the key: memory and file.
    static void RemoveImage(const std::string& request);
    static bool FileExist(const std::string& request);
    static bool IsDownloading();

    // Whether a cache key may name a file (see above).
    static bool IsPlainKey(std::string_view key);
    // The request's key and address (split at the first "-").
    static std::pair<std::string, std::string> Split(std::string_view request);

    static void Configure(ImageLoaderSettings settings);
    static const ImageLoaderSettings& Settings();
    // The folder the files are kept in.
    static std::filesystem::path dataPath();
    // Drops the memory cache, the queue and any download (files stay): a fresh start for the
    // tests and for a new data folder.
    static void Reset();
    // Gives every given-up or pausing key a fresh start: called when the menu is reached.
    static void ForgetFailures();
    // Whether the key's downloads were given up.
    static bool GaveUp(const std::string& request);
    static std::size_t QueueLength();

private:
    ImageLoader();
    struct Entry {
        std::string request;
        Callback callback;
    };
    struct Failures {
        int count = 0;
        double notBefore = 0;  // game time of the next try
    };
    void ensureServing();
    bool waiting(const std::string& key, double now) const;
    void failed(Entry entry);
    bool tooLarge(std::string_view bytes, const std::string& what) const;
    void serve();
    void answerAll(const std::string& request, const PortraitPicture& picture, const Callback* first);
    static Routine download(Entry entry);
    std::string mapHost(const std::string& address) const;

    std::map<std::string, std::shared_ptr<const Picture>> dictionary_;
    std::deque<Entry> queueList_;
    std::map<std::string, Failures> failures_;  // by key; those at maxTries are given up
    bool downloading_ = false;
    ImageLoaderSettings settings_;
    std::filesystem::path folder_;
    FollowingOwner owner_;
    PassToken pass_;
    std::weak_ptr<detail::EngineLink> passEngine_;
};

}  // namespace zorvex
