#pragma once
// The address-book picker ("Prefabs/ContactListCanvas"), made on demand and destroyed when
// closed: the phone's contacts are read ten at a time, filtered by a word, and the ticked ones
// are handed, as JSON text, to whoever opened the list. Nothing leaves the list but what the
// player ticked.
//
// Parts: "Window/InputField", "Window/FilterButton", "Window/Button" (send), "Window/CloseButton",
// "Window/List" (scroll list; its content's first child is the row template with "Background",
// "Name", "Phone" and "Toggle"), "LoadingLabel" and "LoadingSpinner" in its viewport.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/address_book.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

struct ContactData {
    scene::Node* trans = nullptr;
    scene::Toggle* toggle = nullptr;
    std::string name;
    std::string phone;
};

class ContactList : public scene::Behaviour {
public:
    static constexpr const char* kPrefab = "Prefabs/ContactListCanvas";
    static constexpr scene::BoundChild kInput{"Window/InputField", "InputField"};
    static constexpr scene::BoundChild kFilter{"Window/FilterButton", "Button"};
    static constexpr scene::BoundChild kSend{"Window/Button", "Button"};
    static constexpr scene::BoundChild kClose{"Window/CloseButton", "Button"};
    static constexpr scene::BoundChild kList{"Window/List", "ScrollRect"};
    static constexpr scene::BoundChild kLoading{"Window/List/Viewport/LoadingLabel", "Text"};
    static constexpr scene::BoundChild kSpinner{"Window/List/Viewport/LoadingSpinner"};
    static constexpr std::array kBoundChildren{kInput, kFilter, kSend, kClose, kList, kLoading, kSpinner};
    static constexpr int LOAD_BUNCH = 10;
    static constexpr int kSortingOrder = 115;
    static void registerType();

    using Callback = std::function<void(const std::string& contactsJson)>;

    static inline ContactList* instance = nullptr;

    scene::Node* contactContainer = nullptr;
    scene::Node* contactPrefab = nullptr;
    scene::Text* loadingLabel = nullptr;
    bool hideLoadingLabel = false;
    scene::Node* loadingSpinner = nullptr;
    scene::Button* sendButton = nullptr;
    int selectedCount = 0;
    Callback callback;
    std::vector<ContactData> list;
    scene::InputField* inputField = nullptr;
    std::string keyword;
    int index = 0;

    // Opens the picker (made once) and starts reading the address book. `closed` runs when the
    // player closes it without sending.
    static void ShowContacts(Callback callback, std::function<void()> closed = {});
    static bool IsVisible() { return instance != nullptr; }

    void OnFilterButton();
    void onSendButton();
    void onCloseButton();
    // Whether reading has ended (an empty page came).
    bool doneReading() const { return doneReading_; }

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void startReading();
    void onPage(const std::vector<AddressBookContact>& page);
    void addRow(const std::string& name, const std::string& phone);
    void filter();
    void onToggled(bool on);
    void setSendable(bool on);
    void close();

    std::function<void()> closed_;
    bool doneReading_ = false;
    EventTokens events_;
};

}  // namespace zorvex::home
