/*
 * Holds the installed port in a function-local static, so the slot exists whichever of install or
 * current runs first.
 */
#include "app/startup/phone_login_port.h"

namespace zorvex::startup {
namespace {
std::shared_ptr<PhoneLoginPort>& slot() {
    static std::shared_ptr<PhoneLoginPort> port;
    return port;
}
}  // namespace

PhoneLoginPort* PhoneLoginPort::current() { return slot().get(); }
void PhoneLoginPort::install(std::shared_ptr<PhoneLoginPort> port) { slot() = std::move(port); }

}  // namespace zorvex::startup
