// The address-book contact list, one screenshot per state: the book read from the sample file,
// two contacts ticked (the send button pressable), and a filter word narrowing the rows.
#include "tools/zorvex-screens/contacts_screens.h"

#include <filesystem>
#include <random>
#include <unistd.h>

#include "app/launcher/launch_options.h"
#include "home/contacts/contact_list.h"
#include "platform/scene/layout_file.h"
#include "tools/screens_session.h"

namespace zorvex::launcher {

// Starts a headless launcher on the sample address book, opens the contact list and saves three
// pictures, each building on the state before it. The list is reached through its static instance,
// which is used only after the wait for reading has succeeded. A failed save sets the result to 1
// and the run goes on, while a failed start or an unread book ends it at once.
int ContactsScreens(const std::string& out, const Printer& print) {
    const std::filesystem::path data = tools::ScratchDataFolder("zorvex-contacts-screens-");
    int status = 0;
    {
        const std::string assets = FindAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets").string();
        const std::string book = assets + "/contacts/sample_contacts.json";
        std::vector<std::string> args{"zorvex", "--headless", "--data", data.string(), "--contacts", book};
        LaunchOptions o = tools::GameOptions(args);
        Launcher app(o, assets);
        if (!app.start()) {
            print("zorvex-screens: " + app.error());
            return 1;
        }
        scene::Automation& ui = app.automation();
        auto shot = [&](const std::string& name) {
            const std::string file = out + "/" + name + ".png";
            if (SaveShot(app, file, print)) print("wrote " + file);
            else status = 1;
        };
        using home::ContactList;
        // An empty callback is enough, since the send button is not tapped in this run.
        ContactList::ShowContacts([](const std::string&) {});
        if (!ui.waitUntil([] { return ContactList::instance && ContactList::instance->doneReading(); }, 10)) {
            print("zorvex-screens: the contact list did not read the sample address book");
            return 1;
        }
        ui.advance(1.0);
        shot("30_contacts_list");
        // Rows count from zero, so these are the second and the fourth. at() throws if the sample
        // book gives fewer than four.
        for (std::size_t i : {1u, 3u}) {
            auto& row = ContactList::instance->list.at(i);
            ui.tapAt(row.toggle->node().worldRect().center());
        }
        ui.advance(0.3);
        shot("31_contacts_ticked");
        // The word is typed first and then applied with the filter button, on the list that still
        // has its two ticks.
        ui.type("ContactListCanvas/Window/InputField", "ar");
        ui.tap("ContactListCanvas/Window/FilterButton");
        ui.advance(0.5);
        shot("32_contacts_filtered");
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return status;
}

}  // namespace zorvex::launcher
