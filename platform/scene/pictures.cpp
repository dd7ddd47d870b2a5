#include "platform/scene/pictures.h"

#include <map>

namespace zorvex::scene {

namespace {
std::map<std::string, PictureInfo, std::less<>>& catalogue() {
    static std::map<std::string, PictureInfo, std::less<>> c;
    return c;
}
}  // namespace

const PictureInfo* Pictures::find(std::string_view name) {
    auto it = catalogue().find(name);
    return it == catalogue().end() ? nullptr : &it->second;
}

void Pictures::add(PictureInfo info) {
    std::string key = info.name;
    catalogue()[std::move(key)] = std::move(info);
}

void Pictures::clear() { catalogue().clear(); }
std::size_t Pictures::count() { return catalogue().size(); }

}  // namespace zorvex::scene
