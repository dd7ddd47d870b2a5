#pragma once
// The one result record of every server callback. A caller treats the exchange as a success
// exactly when `data` is present; otherwise it shows `message` when there is one (and when
// there is none, the failure was already reported or is silent).
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zorvex {

struct ConnectionResponse {
    std::int32_t code = 0;               // always 0 in the responses the client builds
    std::optional<std::string> message;  // what to tell the user when the exchange failed
    std::any data;                       // the result on success; its type depends on the exchange

    ConnectionResponse() = default;
    ConnectionResponse(std::int32_t code_, std::optional<std::string> message_)
        : code(code_), message(std::move(message_)) {}
    explicit ConnectionResponse(std::any data_) : data(std::move(data_)) {}
    ConnectionResponse(std::optional<std::string> message_, std::any data_)
        : message(std::move(message_)), data(std::move(data_)) {}

    bool hasData() const { return data.has_value(); }
    // The data as a T, or null when there is none or it is of another type.
    template <class T>
    const T* dataAs() const {
        return std::any_cast<T>(&data);
    }
};

}  // namespace zorvex
