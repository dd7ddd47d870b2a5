#include "net/iap/store_settings.h"

#include "app/settings/settings_asset.h"

namespace zorvex {

ZORVEX_FIELDS(StoreSettings) {
    v("storePublicKey", r.storePublicKey);
    v("sandboxStoreKey", r.sandboxStoreKey);
}

StoreSettings StoreSettings::Load() { return ReadSettingsAsset<StoreSettings>("store settings"); }

}  // namespace zorvex
