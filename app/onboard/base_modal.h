#pragma once
// The base of every modal the ModalManager shows: it holds its request (`info`) and, on the
// frame after its object becomes active, runs Init() and then the opener's init callback.
#include <memory>

#include "app/onboard/modal_info.h"
#include "platform/scene/behaviour.h"

namespace zorvex {

class BaseModal : public scene::Behaviour {
public:
    // Prepares the modal for a fresh showing (called before the opener's init callback).
    virtual void Init() {}

    void onEnable() override;
    void onDisable() override;
    void update() override;

    std::shared_ptr<ModalInfo> info;

protected:
    // Runs `callback` of the current request with this modal's object, when both are set.
    void run(const ModalInfo::Callback ModalInfo::* callback);

private:
    bool initPending_ = false;
};

}  // namespace zorvex
