#pragma once
// The process-wide slot of a service the application installs at start-up (the HTTP client,
// the preferences, the picture codec, ...): one implementation at a time, and a stand-in
// `Fallback` while none is installed, so current() always has something to give.
//
//     using Slot = ServiceSlot<PictureCodec, NoPictureCodec>;
//     const PictureCodec& PictureCodec::current() { return Slot::current(); }
//
// `Pointer` is the owning pointer the slot keeps: std::shared_ptr (the default) or
// std::unique_ptr of Service. A reference from current() does not survive the next install().
#include <memory>
#include <type_traits>
#include <utility>

namespace zorvex {

template <class Service, class Fallback, class Pointer = std::shared_ptr<Service>>
class ServiceSlot {
    static_assert(std::is_base_of_v<std::remove_const_t<Service>, Fallback>, "the fallback must be a Service");
    static constexpr bool kUnique = std::is_same_v<Pointer, std::unique_ptr<Service>>;
    static_assert(kUnique || std::is_same_v<Pointer, std::shared_ptr<Service>>, "a shared or unique pointer");

public:
    static Service& current() { return *slot(); }

    // Installs `service`; nothing installs a fresh fallback. Returns the one it replaces.
    static Pointer install(Pointer service) {
        Pointer previous = std::move(slot());
        slot() = service ? std::move(service) : fallback();
        return previous;
    }

private:
    static Pointer fallback() {
        if constexpr (kUnique) {
            return std::make_unique<Fallback>();
        } else {
            return std::make_shared<Fallback>();
        }
    }
    static Pointer& slot() {
        static Pointer installed = fallback();
        return installed;
    }
};

}  // namespace zorvex
