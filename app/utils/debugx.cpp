/*
 * Forwards errors to the log's error level. A context follows its message in parentheses: "load"
 * with "shop" gives "load (shop)". LogException also puts "exception: " before the text.
 */
#include "app/utils/debugx.h"

#include "platform/log.h"

namespace zorvex {

void Debugx::LogError(std::string_view message) { zorvex::Log::error(message); }
void Debugx::LogError(std::string_view message, std::string_view context) {
    zorvex::Log::error(std::string(message) + " (" + std::string(context) + ")");
}
void Debugx::LogError(const std::exception& exception) { zorvex::Log::error(exception.what()); }
void Debugx::LogException(const std::exception& exception) {
    zorvex::Log::error(std::string("exception: ") + exception.what());
}

}  // namespace zorvex
