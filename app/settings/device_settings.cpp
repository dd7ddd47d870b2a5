/*
 * Maps three members of the shared settings asset onto a record, filled by the reader common to
 * such groups.
 */
#include "app/settings/device_settings.h"

#include "app/settings/settings_asset.h"

namespace zorvex {

ZORVEX_FIELDS(DeviceSettings) { v("sandboxPhotoFile", r.sandboxPhotoFile);
    v("sandboxContactsFile", r.sandboxContactsFile);
    v("inviteWebsite", r.inviteWebsite); }

DeviceSettings DeviceSettings::Load() { return ReadSettingsAsset<DeviceSettings>("device settings"); }

}  // namespace zorvex
