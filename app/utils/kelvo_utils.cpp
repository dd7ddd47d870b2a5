#include "app/utils/kelvo_utils.h"

#include "net/records/lenient_int.h"

namespace zorvex {

std::int32_t KelvoUtils::ConvertToInt(std::string_view value) { return lenientInt(value); }

}  // namespace zorvex
