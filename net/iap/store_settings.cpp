#include "net/iap/store_settings.h"

#include <fstream>
#include <sstream>

#include "app/settings/app_settings.h"
#include "net/records/mapper.h"
#include "platform/log.h"

namespace zorvex {

ZORVEX_FIELDS(StoreSettings) {
    v("storePublicKey", r.storePublicKey);
    v("sandboxStoreKey", r.sandboxStoreKey);
}

StoreSettings StoreSettings::Load() {
    const std::filesystem::path file = AppSettings::AssetsFolder() / "AppSettings.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return JsonMapper::fromText<StoreSettings>(text.str());
    } catch (const MappingError& e) {
        Log::error("store settings: cannot read " + file.string() + ": " + e.message());
        return {};
    }
}

}  // namespace zorvex
