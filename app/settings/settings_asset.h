#pragma once
// Deployment values that live in the settings asset (assets/AppSettings.json) beside the build's
// own settings, each group read into a record of its own with the object mapper.
#include <fstream>
#include <sstream>
#include <string>

#include "app/settings/app_settings.h"
#include "platform/json/mapper.h"
#include "platform/log.h"

namespace zorvex {

// Reads the asset in AppSettings::AssetsFolder() into a T. A missing file gives T{}; an unreadable
// one is logged under `what` (the mapper's message only: the asset holds keys) and gives T{}.
template <class T>
T ReadSettingsAsset(const char* what) {
    const std::filesystem::path file = AppSettings::AssetsFolder() / "AppSettings.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) return T{};
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return JsonMapper::fromText<T>(text.str());
    } catch (const MappingError& e) {
        Log::error(std::string(what) + ": cannot read " + file.string() + ": " + e.message());
        return T{};
    }
}

}  // namespace zorvex
