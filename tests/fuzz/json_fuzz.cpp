// Any input either parses or fails with JsonError. What parses writes out as text that parses
// again to the same text, and a copy built member by member writes the same text too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/log.h"

namespace {

using zorvex::json;
using zorvex::jsonType;

json rebuild(const json& node) {
    switch (node.type()) {
        case jsonType::_object: {
            json copy = json::_object();
            for (std::size_t i = 0; i < node.length(); ++i) copy._set(node.key(i), rebuild(node.value(i)));
            return copy;
        }
        case jsonType::_array: {
            json copy = json::_array();
            for (std::size_t i = 0; i < node.length(); ++i) copy._push(rebuild(node.value(i)));
            return copy;
        }
        case jsonType::_number: return json::_number(node.number_value());
        case jsonType::_string: return json::_string(node.string_value());
        case jsonType::_boolean: return json::_boolean(node.boolean_value());
        case jsonType::_null: return json::_null();
        case jsonType::_undefined: return json::_undefined();
    }
    return json();
}

[[noreturn]] void failWith(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "%s\nfirst:  %s\nsecond: %s\n", what, a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        zorvex::Log::setMinimumLevel(zorvex::LogLevel::Error);
        zorvex::Log::setSink([](zorvex::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;

    const std::string_view source(reinterpret_cast<const char*>(data), size);
    json parsed;
    try {
        parsed = json::JSONParse(source);
    } catch (const zorvex::JsonError&) {
        return 0;
    }
    const std::string first = parsed.stringify();
    const std::string second = json::JSONParse(first).stringify();  // must not throw
    if (first != second) failWith("stringify does not survive a second parse", first, second);
    const std::string built = rebuild(parsed).stringify();
    if (built != first) failWith("a rebuilt copy writes differently", first, built);
    (void)parsed.toString();
    // Names are unique after reading, so each one leads back to its own place.
    for (std::size_t i = 0; parsed.type() == jsonType::_object && i < parsed.length(); ++i) {
        if (parsed.indexOf(parsed.key(i)) != static_cast<int>(i)) failWith("member lookup", first, std::string(parsed.key(i)));
    }
    return 0;
}
