// The service slot every process-wide service uses: the fallback until something is installed,
// the installed one after, the fallback again when nothing is installed, and the replaced one
// handed back to whoever wants to restore it.
#include "platform/service_slot.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvex {
namespace {

struct Greeter {
    virtual ~Greeter() = default;
    virtual std::string name() const = 0;
};
struct Nobody final : Greeter {
    std::string name() const override { return "nobody"; }
};
struct Named final : Greeter {
    explicit Named(std::string n) : n_(std::move(n)) {}
    std::string name() const override { return n_; }
    std::string n_;
};

template <class Slot, class Make>
void installReplaceAndFallBack(Make make) {
    EXPECT_EQ(Slot::current().name(), "nobody");
    auto replaced = Slot::install(make("first"));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->name(), "nobody");
    EXPECT_EQ(Slot::current().name(), "first");
    EXPECT_EQ(Slot::install(make("second"))->name(), "first");
    EXPECT_EQ(Slot::install(nullptr)->name(), "second");
    EXPECT_EQ(Slot::current().name(), "nobody");
}

TEST(ServiceSlot, InstallsReplacesAndFallsBackWithEitherOwner) {
    installReplaceAndFallBack<ServiceSlot<Greeter, Nobody>>([](const char* n) { return std::make_shared<Named>(n); });
    installReplaceAndFallBack<ServiceSlot<Greeter, Nobody, std::unique_ptr<Greeter>>>(
        [](const char* n) { return std::unique_ptr<Greeter>(std::make_unique<Named>(n)); });
}

}  // namespace
}  // namespace zorvex
