#include "app/utils/kelvo_utils.h"

#include "net/records/lenient_int.h"
#include "platform/in_app_browser.h"

namespace zorvex {

std::int32_t KelvoUtils::ConvertToInt(std::string_view value) { return lenientInt(value); }

void KelvoUtils::OpenWeb(const std::string& url) { InAppBrowser::current().open(url); }

}  // namespace zorvex
