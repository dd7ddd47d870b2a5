#pragma once
// A text converter for the object mapper that replaces every occurrence of one text by
// another while reading (the feed sends line breaks in dialog texts as a backslash and an
// "n"; the feed reader turns them into real line breaks with this). Reading only.
#include "platform/json/mapper.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace zorvex {

// A required argument that was absent (the .NET ArgumentNullException).
class ArgumentNullError : public std::invalid_argument {
public:
    explicit ArgumentNullError(std::string paramName);
    const std::string& paramName() const { return paramName_; }

private:
    std::string paramName_;
};

// Raised by operations a converter does not support.
class NotImplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class ReplacingStringConverter : public JsonConverter {
public:
    // Raises std::invalid_argument "string.IsNullOrEmpty(oldValue)" when oldValue is absent or
    // empty, and ArgumentNullError naming "newValue" when newValue is absent.
    ReplacingStringConverter(const std::optional<std::string>& oldValue, const std::optional<std::string>& newValue);

    bool CanConvert(std::type_index objectType) const override;
    bool CanWrite() const override { return false; }
    // JSON null reads as absent; any other scalar is taken as text with every occurrence of
    // oldValue replaced, left to right; an object or an array raises MappingError.
    std::optional<std::string> ReadJson(const json& value) const override;
    // Raises NotImplementedError.
    void WriteJson(std::string& out, const std::optional<std::string>& value) const override;

    const std::string& oldValue() const { return oldValue_; }
    const std::string& newValue() const { return newValue_; }

private:
    std::string oldValue_;
    std::string newValue_;
};

}  // namespace zorvex
