// The address-book contact list and the board's invitation that opens it, against the
// reference server the game runs itself: the book read ten at a time, the filter, the check
// boxes and the send button, and only the ticked numbers ever reaching the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "app/dialogs/popup_window.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "game/undo/undo_control.h"
#include "game/undo/undo_purchase_window.h"
#include "home/contacts/contact_list.h"
#include "platform/log.h"
#include "platform/sim/contacts/file_address_book.h"
#include "platform/sim/permissions/sandbox_permissions.h"
#include "server/core/services.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"

namespace zorvex::e2e {
namespace {

using board::TopDialog;
using board::UndoControl;
using board::VisibleDialog;
using home::ContactList;
namespace paths = board::paths;

// 25 contacts in the book's own order (not by name); "Hal Nobody" has no number.
std::string Book() {
    std::string out = "[";
    for (int i = 0; i < 25; ++i) {
        const std::string name = i == 4 ? "Hal Nobody" : "Friend " + std::string(1, static_cast<char>('Y' - i));
        const std::string phones = i == 4 ? "" : "\"55501" + std::to_string(10000 + i) + "\"";
        out += std::string(i ? "," : "") + R"({"name":")" + name + R"(","phones":[)" + phones + "]}";
    }
    // Names the filter is tried on, with two numbers for one of them.
    out += R"(,{"name":"Ana Souza","phones":["5550299001","5550299002"]},{"name":"Jonas BANKS","phones":["5550299003"]}])";
    return out;
}

class ContactsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        book = data.path() / "book.json";
        std::ofstream(book) << Book();
    }
    void TearDown() override {
        app.reset();
        AppSettings::SetOverrides({});
    }
    scene::Automation& ui() { return app->automation(); }

    // Signed up on a fresh device with the book, a round ready to spin.
    void start() {
        app = StartGame(data, {"--contacts", book.string()});
        ASSERT_TRUE(app);
        ASSERT_NE(app->addressBook(), nullptr);
        board::BoardPlayer player(ui(), {});
        const double end = app->clock().time() + 120;
        while (!RoundReady() && app->clock().time() < end) {
            player.step();
            ui().frame();
        }
        ASSERT_TRUE(RoundReady());
        Game::settings().undoTutorialDone = true;
        Game::settings().Save();
        permissions = dynamic_cast<sim::SandboxPermissions*>(&Permissions::current());
        ASSERT_NE(permissions, nullptr);
    }
    bool listRead() {
        return ui().waitUntil([] { return ContactList::instance && ContactList::instance->doneReading(); }, 10);
    }
    home::ContactData& row(const std::string& name) {
        auto& l = ContactList::instance->list;
        auto it = std::find_if(l.begin(), l.end(), [&](const home::ContactData& c) { return c.name == name; });
        if (it == l.end()) throw std::runtime_error("no row " + name);
        return *it;
    }
    void tick(const std::string& name) {
        ASSERT_TRUE(ui().tapAt(row(name).toggle->node().worldRect().center())) << name;
        ui().advance(0.1);
    }
    bool sendable() const { return ContactList::instance->sendButton->interactable; }
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        scene::Node* content = ContactList::instance->contactContainer;
        for (std::size_t i = 1; i < content->childCount(); ++i)
            if (content->child(i)->activeSelf()) out.push_back(content->child(i)->find("Name").getComponent<scene::Text>()->text());
        return out;
    }
    void filter(const std::string& word) {
        ContactList::instance->inputField->setText(word);
        ASSERT_TRUE(ui().tap("ContactListCanvas/Window/FilterButton"));
        ui().advance(0.1);
    }
    VisibleDialog dialog() {
        EXPECT_TRUE(ui().waitUntil([] { return TopDialog().has_value(); }, 15));
        ui().advance(0.6);
        return TopDialog().value_or(VisibleDialog{});
    }
    std::set<std::string> serverPhones() {
        std::set<std::string> out;
        app->localServer()->services().storage.read([&](server::StoreTx& tx) {
            for (const auto& r : tx.query("SELECT phone FROM invited_phones")) out.insert(r.text(0));
        });
        return out;
    }

    DataFolder data;
    std::filesystem::path book;
    std::unique_ptr<launcher::Launcher> app;
    sim::SandboxPermissions* permissions = nullptr;
};

// From the undo offer to the send: the permission asked first, the book read in pages of ten,
// two ticked, one unticked, and only the one left ticked sent and credited.
TEST_F(ContactsE2E, TheInvitationSendsOnlyTheTickedContacts) {
    start();
    ASSERT_TRUE(ui().tap(paths::UNDO_BUTTON));
    ASSERT_TRUE(ui().waitUntil([] { return board::UndoPurchaseWindow::Visible(); }, 5));
    ui().advance(0.3);
    ASSERT_TRUE(ui().tap(std::string(paths::SHOP) + "/Panel/Invite"));
    permissions->scriptAnswer(sim::SandboxPermissions::Answer::Grant);
    const VisibleDialog offer = dialog();
    const auto invite = std::find_if(offer.buttons.begin(), offer.buttons.end(), [](const auto& b) { return b.label == "Invite By Text Msg"; });
    ASSERT_NE(invite, offer.buttons.end());
    EXPECT_TRUE(app->addressBook()->requests.empty()) << "nothing is read before the player allows it";
    ASSERT_TRUE(ui().tapAt(invite->node->worldRect().center()));
    EXPECT_EQ(permissions->requests, (std::vector<std::string>{UndoControl::READ_CONTACTS}));

    ASSERT_TRUE(listRead());
    EXPECT_EQ(app->addressBook()->requests, (std::vector<std::pair<int, int>>{{1, 10}, {11, 10}, {21, 10}, {31, 10}}));
    EXPECT_EQ(ContactList::instance->list.size(), 26u) << "the contact without a number is left out";
    const std::vector<std::string> names = shown();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "by name";
    EXPECT_EQ(std::count(names.begin(), names.end(), "Hal Nobody"), 0);
    EXPECT_FALSE(sendable());

    LogCapture log;
    tick("Ana Souza");
    tick("Friend A");
    EXPECT_TRUE(sendable());
    tick("Friend A");
    EXPECT_TRUE(sendable()) << "one still ticked";
    ASSERT_TRUE(ui().tap("ContactListCanvas/Window/Button"));
    EXPECT_FALSE(ContactList::IsVisible());

    const VisibleDialog told = dialog();
    EXPECT_EQ(told.title, "Contacts");
    EXPECT_EQ(told.message, "Success! You've earned 1 undo!");
    EXPECT_EQ(serverPhones(), (std::set<std::string>{"5550299001"})) << "only the ticked contact's first number";
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("5550299001"), std::string::npos) << line.text;
}

// The filter: anywhere in the name, any case; each filtering unticks every box; clearing it
// shows every row again.
TEST_F(ContactsE2E, TheFilterMatchesAnywhereAndUnticksEverything) {
    start();
    std::optional<std::string> sent;
    ContactList::ShowContacts([&](const std::string& text) { sent = text; });
    ASSERT_TRUE(listRead());
    tick("Ana Souza");
    ASSERT_TRUE(sendable());
    struct Case {
        const char* word;
        std::vector<std::string> rows;
    };
    for (const Case& c : {Case{"AN", {"Ana Souza", "Jonas BANKS"}}, Case{"banks", {"Jonas BANKS"}},
                          Case{"friend q", {"Friend Q"}}, Case{"zzz", {}}}) {
        filter(c.word);
        EXPECT_EQ(shown(), c.rows) << c.word;
        EXPECT_FALSE(sendable()) << c.word;
        EXPECT_EQ(ContactList::instance->selectedCount, 0) << c.word;
        for (const auto& r : ContactList::instance->list) EXPECT_FALSE(r.toggle->isOn()) << c.word << ": " << r.name;
    }
    filter("");
    EXPECT_EQ(shown().size(), 26u);

    // Ticking after a filter sends just that one, as JSON with a name and a phone.
    filter("jonas");
    tick("Jonas BANKS");
    ASSERT_TRUE(ui().tap("ContactListCanvas/Window/Button"));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(*sent, R"([{"name":"Jonas BANKS","phone":"5550299003"}])");
    EXPECT_TRUE(serverPhones().empty()) << "the list itself sends nothing";
}

// Closed without sending: the invitation hears nothing was picked, nothing is sent, and the
// list can be opened again.
TEST_F(ContactsE2E, ClosingTheListSendsNothing) {
    start();
    permissions->grant(UndoControl::READ_CONTACTS);
    UndoControl::instance->undoInviteProceed(true);
    ASSERT_TRUE(listRead());
    tick("Friend B");
    ASSERT_TRUE(ui().tap("ContactListCanvas/Window/CloseButton"));
    ui().advance(0.5);
    EXPECT_FALSE(ContactList::IsVisible());
    EXPECT_FALSE(TopDialog().has_value()) << "no answer to show: nothing was sent";
    EXPECT_TRUE(serverPhones().empty());
    UndoControl::instance->undoInviteProceed(true);
    EXPECT_TRUE(listRead()) << "opens again";
    // Asked again while open, the list keeps its rows instead of reading the book twice.
    const std::size_t rows = ContactList::instance->list.size();
    UndoControl::instance->undoInviteProceed(true);
    ui().advance(0.5);
    EXPECT_EQ(ContactList::instance->list.size(), rows);
}

}  // namespace
}  // namespace zorvex::e2e
