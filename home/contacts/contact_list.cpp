/*
 * Lets the player filter and tick phone contacts, then gives the ticked ones to the opener as JSON
 * text. ShowContacts() makes the prefab, whose awake() sets the shared instance, and
 * startReading() asks for the first page. Pages arrive through pageEvent; onPage() turns them into
 * rows and asks for the next page until an empty one comes. Sending, the close button and the Back
 * key end in close(), which drops the instance before the opener's function runs. selectedCount
 * has to follow the check boxes, as it decides whether sending is possible.
 */
#include "home/contacts/contact_list.h"

#include <algorithm>
#include <cctype>

#include "app/dialogs/popup_window.h"
#include "app/sound/sound_manager.h"
#include "platform/json/json.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::home {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void showBackground(scene::Node& row, bool on) {
    if (scene::Node* bg = row.findOptional("Background")) bg->setActive(on);
}

}  // namespace

void ContactList::registerType() { scene::ComponentRegistry::addController<ContactList>("ContactList"); }

void ContactList::ShowContacts(Callback cb, std::function<void()> closed) {
    const bool fresh = !instance;
    if (fresh) {
        scene::Node* made = scene::Resources::instantiate(kPrefab, nullptr);
        // instance is set by awake(), so a made node alone is not enough. On failure the opener
        // hears closed() and is not left waiting.
        if (!made || !instance) {
            Log::error("contacts: the contact list could not be made");
            if (closed) closed();
            return;
        }
    } else if (instance->closed_) {
        // A second opener takes the list over; the first one hears that it was closed.
        auto previous = std::move(instance->closed_);
        // A moved-from std::function may still hold a target, so it is emptied by hand.
        instance->closed_ = nullptr;
        previous();
    }
    instance->callback = std::move(cb);
    instance->closed_ = std::move(closed);
    // An open list keeps the rows it has read (reading again would list every contact twice).
    if (fresh) instance->startReading();
}

void ContactList::awake() {
    instance = this;
    if (auto* canvas = node().getComponent<scene::Canvas>()) {
        canvas->overrideSorting = true;
        canvas->sortingOrder = kSortingOrder;
    }
    loadingLabel = bindChild(kLoading)->getComponent<scene::Text>();
    loadingSpinner = bindChild(kSpinner);
    contactContainer = bindChild(kList)->getComponent<scene::ScrollRect>()->content();
    if (!contactContainer || contactContainer->childCount() == 0) throw scene::SceneError("contacts: the list has no row template");
    // The template stays hidden as the container's first child and addRow() copies it, so contact
    // rows begin at sibling index 1.
    contactPrefab = contactContainer->child(0);
    contactPrefab->setActive(false);
    sendButton = bindChild(kSend)->getComponent<scene::Button>();
    setSendable(false);
    inputField = bindChild(kInput)->getComponent<scene::InputField>();
    events_ += bindChild(kFilter)->getComponent<scene::Button>()->onClick.subscribe([this] { OnFilterButton(); });
    events_ += sendButton->onClick.subscribe([this] { onSendButton(); });
    events_ += bindChild(kClose)->getComponent<scene::Button>()->onClick.subscribe([this] { onCloseButton(); });
    events_ += AddressBook::current().pageEvent.subscribe([this](const std::vector<AddressBookContact>& page) { onPage(page); });
}

void ContactList::startReading() {
    scene::Color c = loadingLabel->color;
    c.a = 1;
    loadingLabel->color = c;
    hideLoadingLabel = false;
    loadingSpinner->setActive(true);
    doneReading_ = false;
    // Where the next request starts: the first page begins at 1, the following ones at 11, 21 and
    // so on.
    index = LOAD_BUNCH + 1;
    AddressBook::current().requestPage(1, LOAD_BUNCH);
}

void ContactList::onPage(const std::vector<AddressBookContact>& page) {
    // Even an empty first page lets the label fade; the spinner stays until reading has ended.
    hideLoadingLabel = true;
    bool added = false;
    for (const AddressBookContact& c : page) {
        // A contact without a number gets no row, but its page still counts as non-empty, so
        // reading goes on.
        if (c.phones.empty()) continue;
        addRow(c.name, c.phones.front());
        added = true;
    }
    if (added) filter();
    if (!page.empty()) {
        const int from = index;
        index += LOAD_BUNCH;
        AddressBook::current().requestPage(from, LOAD_BUNCH);
    } else {
        doneReading_ = true;
        loadingSpinner->setActive(false);
    }
}

void ContactList::addRow(const std::string& name, const std::string& phone) {
    scene::Node& row = scene::instantiate(*contactPrefab, contactContainer);
    row.setName("Contact" + std::to_string(list.size()));
    showBackground(row, contactContainer->childCount() % 2 == 0);
    if (scene::Node* n = row.findOptional("Name"))
        if (auto* t = n->getComponent<scene::Text>()) t->setText(name);
    if (scene::Node* p = row.findOptional("Phone"))
        if (auto* t = p->getComponent<scene::Text>()) t->setText(phone);
    scene::Toggle* toggle = nullptr;
    if (scene::Node* t = row.findOptional("Toggle")) toggle = t->getComponent<scene::Toggle>();
    if (!toggle) throw scene::SceneError("contacts: a row has no check box");
    events_ += toggle->onValueChanged.subscribe([this](bool on) { onToggled(on); });
    row.setActive(true);
    list.push_back(ContactData{&row, toggle, name, phone});
}

void ContactList::OnFilterButton() {
    SoundManager::PlayClick();
    filter();
}

// Sorts by name, then shows the rows whose name contains the typed word, ignoring case through
// lower(). An empty word is found in any name, so it shows the whole list. Ticks are cleared here,
// which is why the count restarts at zero and a hidden row cannot be sent.
void ContactList::filter() {
    keyword = lower(inputField->text());
    selectedCount = 0;
    setSendable(false);
    std::stable_sort(list.begin(), list.end(), [](const ContactData& a, const ContactData& b) { return a.name < b.name; });
    std::size_t shown = 0;
    for (ContactData& c : list) {
        // Without the notification, onToggled() does not run for the row, so the count stays at
        // zero and no sound plays.
        c.toggle->setIsOnWithoutNotify(false);
        const bool show = lower(c.name).find(keyword) != std::string::npos;
        c.trans->setActive(show);
        if (!show) continue;
        // Index 0 belongs to the template, so the first match goes to 1, the second to 2. Hidden
        // rows end up behind the shown ones.
        c.trans->setSiblingIndex(shown + 1);
        showBackground(*c.trans, shown % 2 == 1);
        ++shown;
    }
}

void ContactList::onToggled(bool on) {
    selectedCount += on ? 1 : -1;
    if (selectedCount < 0) selectedCount = 0;
    setSendable(selectedCount > 0);
    SoundManager::PlayClip(Clip::TileDeselect, 1.f);
}

void ContactList::setSendable(bool on) {
    sendButton->interactable = on;
    // The button shows whether it can be pressed: dimmed until a contact is ticked.
    if (auto* image = sendButton->node().getComponent<scene::Image>()) image->color.a = on ? 1.f : 0.45f;
}

void ContactList::onSendButton() {
    if (selectedCount <= 0) return;
    json chosen = json::_array();
    std::size_t count = 0;
    for (const ContactData& c : list) {
        if (!c.toggle->isOn()) continue;
        json o = json::_object();
        o._set("name", c.name);
        o._set("phone", c.phone);
        chosen._push(o);
        ++count;
    }
    // Other people's numbers: the log tells how many were chosen, never who.
    Log::log("contacts: " + std::to_string(count) + " chosen");
    // Both functions leave the object before close(). With closed_ empty, onDestroy() cannot
    // report a closing without sending, and the local cb can still be called once the node is
    // destroyed.
    Callback cb = std::move(callback);
    callback = nullptr;
    closed_ = nullptr;
    const std::string text = chosen.stringify();
    close();
    if (cb) cb(text);
}

void ContactList::onCloseButton() {
    SoundManager::PlayClick();
    // Moved out first so that onDestroy() finds nothing to call and the opener hears of the
    // closing once.
    auto closed = std::move(closed_);
    closed_ = nullptr;
    callback = nullptr;
    close();
    if (closed) closed();
}

void ContactList::close() {
    events_.clear();
    node().destroy();
    // Dropped at once, so an opener that calls ShowContacts() from its callback gets a fresh list.
    if (instance == this) instance = nullptr;
}

void ContactList::update() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    // While a popup is visible, the Back key does not close the list.
    if (scenes && scenes->keyDownThisFrame(scene::Key::Back) && !PopupWindow::IsVisible()) {
        onCloseButton();
        return;
    }
    if (hideLoadingLabel && scenes) {
        scene::Color c = loadingLabel->color;
        // Each frame takes away a share of the remaining alpha: at 0.02 s the step is 0.1, so 1
        // becomes 0.9, then 0.81. The clamp keeps frames longer than 0.2 s from overshooting.
        const float step = std::clamp(static_cast<float>(5 * scenes->deltaTime()), 0.f, 1.f);
        c.a += (0 - c.a) * step;
        loadingLabel->color = c;
    }
}

void ContactList::onDestroy() {
    events_.clear();
    // A newer list may already have taken the place, and then it must keep it.
    if (instance == this) instance = nullptr;
    // Destroyed with its scene while open: the opener still hears of it.
    if (auto closed = std::move(closed_)) {
        closed_ = nullptr;
        closed();
    }
}

}  // namespace zorvex::home
