/*
 * Rewrites text while it is read from JSON. The constructor checks and copies the pair of texts
 * once, and ReadJson scans each scalar with them; writing is refused, in line with CanWrite
 * returning false.
 */
#include "platform/json/replacing_string_converter.h"

#include <typeinfo>

namespace zorvex {

// The base is initialised before the member, so the message is built before paramName is moved
// from.
ArgumentNullError::ArgumentNullError(std::string paramName)
    : std::invalid_argument("Value cannot be null. (Parameter '" + paramName + "')"),
      paramName_(std::move(paramName)) {}

ReplacingStringConverter::ReplacingStringConverter(const std::optional<std::string>& oldValue,
                                                   const std::optional<std::string>& newValue) {
    if (!oldValue || oldValue->empty()) throw std::invalid_argument("string.IsNullOrEmpty(oldValue)");
    if (!newValue) throw ArgumentNullError("newValue");
    oldValue_ = *oldValue;
    newValue_ = *newValue;
}

bool ReplacingStringConverter::CanConvert(std::type_index objectType) const {
    return objectType == std::type_index(typeid(std::string));
}

std::optional<std::string> ReplacingStringConverter::ReadJson(const json& value) const {
    std::optional<std::string> text = scalarText(value);
    if (!text) return std::nullopt;
    std::string out;
    out.reserve(text->size());
    std::size_t from = 0;
    // The search resumes behind the match in the source, so inserted text is not scanned again:
    // "a" to "aa" turns "aba" into "aabaa".
    for (std::size_t at = text->find(oldValue_); at != std::string::npos; at = text->find(oldValue_, from)) {
        out.append(*text, from, at - from);
        out += newValue_;
        from = at + oldValue_.size();
    }
    out.append(*text, from, std::string::npos);
    return out;
}

void ReplacingStringConverter::WriteJson(std::string&, const std::optional<std::string>&) const {
    throw NotImplementedError("not implemented");
}

}  // namespace zorvex
