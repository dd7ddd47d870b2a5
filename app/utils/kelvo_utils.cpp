/*
 * Thin wrappers over the lenient number parser, the in-app browser and the permission service. A
 * settings screen that does not open is only logged, so the caller gets no sign of it.
 */
#include "app/utils/kelvo_utils.h"

#include "net/records/lenient_int.h"
#include "platform/in_app_browser.h"
#include "platform/log.h"
#include "platform/permissions.h"

namespace zorvex {

std::int32_t KelvoUtils::ConvertToInt(std::string_view value) { return lenientInt(value); }

void KelvoUtils::OpenWeb(const std::string& url) { InAppBrowser::current().open(url); }

bool KelvoUtils::ShouldShowRequestPermissionRationale(std::string_view permission) {
    return Permissions::current().shouldShowRationale(permission);
}

void KelvoUtils::OpenAndroidSettings() {
    if (!Permissions::current().openApplicationSettings()) Log::log("settings: no application settings screen here");
}

}  // namespace zorvex
