/*
 * Keeps two process-wide maps keyed by picture name, one of sizes and borders, one of pixels.
 * setPixels writes both, so find also knows pictures set at run time, while add fills only the
 * first. The counter rises in setPixels and clear, not in add.
 */
#include "platform/scene/pictures.h"

#include <map>

namespace zorvex::scene {

namespace {
std::map<std::string, PictureInfo, std::less<>>& catalogue() {
    static std::map<std::string, PictureInfo, std::less<>> c;
    return c;
}
std::map<std::string, std::shared_ptr<const Picture>, std::less<>>& runtime() {
    static std::map<std::string, std::shared_ptr<const Picture>, std::less<>> r;
    return r;
}
std::uint64_t gRevision = 0;
}  // namespace

const PictureInfo* Pictures::find(std::string_view name) {
    auto it = catalogue().find(name);
    return it == catalogue().end() ? nullptr : &it->second;
}

void Pictures::add(PictureInfo info) {
    std::string key = info.name;
    catalogue()[std::move(key)] = std::move(info);
}

void Pictures::clear() {
    catalogue().clear();
    runtime().clear();
    ++gRevision;
}

void Pictures::setPixels(const std::string& name, std::shared_ptr<const Picture> pixels) {
    ++gRevision;
    // Forgetting a name drops its size entry as well, even one that came from add.
    if (!pixels || pixels->empty()) {
        runtime().erase(name);
        catalogue().erase(name);
        return;
    }
    // Borders stay 0, so a sliced entry of the same name becomes an unsliced one.
    PictureInfo info;
    info.name = name;
    info.width = pixels->width;
    info.height = pixels->height;
    catalogue()[name] = info;
    runtime()[name] = std::move(pixels);
}

std::shared_ptr<const Picture> Pictures::pixels(std::string_view name) {
    auto it = runtime().find(name);
    return it == runtime().end() ? nullptr : it->second;
}

std::uint64_t Pictures::revision() { return gRevision; }
std::size_t Pictures::count() { return catalogue().size(); }

}  // namespace zorvex::scene
