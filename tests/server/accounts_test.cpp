#include <gtest/gtest.h>

#include "platform/log.h"
#include "server/storage/storage.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

class Accounts : public ServerTest {
protected:
    std::string phoneSignUp(const std::string& phone) {
        const json r = user({{"action", "signup"}, {"phone_number", phone}, {"version", "1.0"}}).doc();
        EXPECT_EQ(r.getString("status"), "success");
        return r.getString("user_key");
    }
    json requestCode(const std::string& phone, const std::string& key = "") {
        Fields f = {{"action", "confirm_phone"}, {"phone_number", phone}};
        if (!key.empty()) f.emplace_back("userkey", key);
        return user(f).doc();
    }
    json confirm(const std::string& phone, const std::string& code, const std::string& key = "") {
        Fields f = {{"action", "confirm_phone"}, {"phone_number", phone}, {"confirmation_code", code}};
        if (!key.empty()) f.emplace_back("user_key", key);
        return user(f).doc();
    }
    std::string lastCode(const std::string& phone) { return server_->outbox()->latestFor(phone).value_or(""); }
};

TEST_F(Accounts, PhoneSignUpAndConfirmation) {
    LogCapture log;
    const std::string key = phoneSignUp("5551234567");
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    json info = userinfo(key);
    EXPECT_EQ(info.getString("username"), "5551234567");
    EXPECT_EQ(info.getString("phone_verified"), "0");

    EXPECT_EQ(requestCode("5551234567", key).getString("status"), "success");
    const std::string code = lastCode("5551234567");
    ASSERT_EQ(code.size(), 6u);
    const std::string wrong = code == "000000" ? "111111" : "000000";
    const json refused = confirm("5551234567", wrong, key);
    EXPECT_EQ(refused.getString("status"), "error");
    EXPECT_EQ(refused.getString("message"), "The confirmation code is not correct.");

    const json ok = confirm("5551234567", code, key);
    EXPECT_EQ(ok.getString("status"), "success");
    EXPECT_EQ(ok.getString("user_key"), key);  // the same device keeps its key
    EXPECT_EQ(userinfo(key).getString("phone_verified"), "1");
    EXPECT_EQ(userinfo(key).getString("phone_confirmation_code"), "");

    // A second sign-up with the same phone is refused.
    const json again = user({{"action", "signup"}, {"phone_number", "5551234567"}, {"version", "1.0"}}).doc();
    EXPECT_EQ(again.getString("status"), "error");
    // Neither the key nor the code ever reaches the log.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find(code), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    }
}

TEST_F(Accounts, SignInByPhoneOnAnotherDeviceReplacesTheKey) {
    const std::string oldKey = phoneSignUp("5550000001");
    const double id = userinfo(oldKey).getNumber("id");
    EXPECT_EQ(requestCode("5550000001").getString("status"), "success");
    const json ok = confirm("5550000001", lastCode("5550000001"));
    ASSERT_EQ(ok.getString("status"), "success");
    const std::string newKey = ok.getString("user_key");
    EXPECT_NE(newKey, oldKey);
    EXPECT_EQ(userinfo(newKey).getNumber("id"), id);
    const json expired = userinfo(oldKey);
    EXPECT_EQ(expired.getNumber("code"), 5);
    EXPECT_TRUE(expired.has("message"));
}

TEST_F(Accounts, PhoneRefusals) {
    const json unknown = requestCode("5559999999");
    EXPECT_EQ(unknown.getString("status"), "error");
    EXPECT_EQ(unknown.getString("message"), "This phone number is not registered.");
    for (const char* bad : {"12345", "55512345678", "555-123-456", "abcdefghij", ""}) {
        const json r = requestCode(bad);
        EXPECT_EQ(r.getString("status"), "error") << bad;
        EXPECT_NE(r.getString("message").find("not a valid phone"), std::string::npos) << bad;
    }
    EXPECT_EQ(confirm("5559999999", "123456").getString("status"), "error");
}

TEST_F(Accounts, CodeLimits) {
    const std::string key = phoneSignUp("5550000002");
    // Five codes an hour.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(requestCode("5550000002", key).getString("status"), "success") << i;
    const json sixth = requestCode("5550000002", key);
    EXPECT_EQ(sixth.getString("status"), "error");
    clock_->advance(3601 * 1000);
    EXPECT_EQ(requestCode("5550000002", key).getString("status"), "success");

    // Five wrong codes void the code.
    const std::string code = lastCode("5550000002");
    const std::string wrong = code == "999999" ? "888888" : "999999";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(confirm("5550000002", wrong, key).getString("status"), "error");
    EXPECT_EQ(confirm("5550000002", code, key).getString("status"), "error");

    // A code lasts ten minutes.
    clock_->advance(3601 * 1000);
    EXPECT_EQ(requestCode("5550000002", key).getString("status"), "success");
    clock_->advance(601 * 1000);
    const json late = confirm("5550000002", lastCode("5550000002"), key);
    EXPECT_EQ(late.getString("status"), "error");
    EXPECT_NE(late.getString("message").find("expired"), std::string::npos);
    EXPECT_EQ(userinfo(key).getString("phone_verified"), "0");
}

TEST_F(Accounts, UserNameSignUpAndSignIn) {
    const std::string first = signUp("Alice", "correct horse");
    EXPECT_EQ(userinfo(first).getString("username"), "Alice");
    struct Case {
        const char* name;
        const char* password;
        const char* confirm;
    } refused[] = {
        {"alice", "x", "x"},                      // taken, in another case
        {"al", "x", "x"},                         // too short
        {"abcdefghijklmnopqrstu", "x", "x"},      // 21 characters
        {"bob", "one", "two"},                    // passwords differ
        {"bob", "", ""},                          // no password
        {"bo\x01" "b", "x", "x"},                 // control character
    };
    for (const auto& c : refused) {
        const Reply r = user({{"action", "signup"}, {"username", c.name}, {"email_address", ""},
                              {"password", c.password}, {"password_confirm", c.confirm}, {"version", "1"}});
        EXPECT_NE(r.body.find("invalid"), std::string::npos) << c.name << ": " << r.body;
    }

    EXPECT_NE(user({{"action", "login"}, {"username", "alice"}, {"password", "wrong"}}).body.find("invalid"), std::string::npos);
    EXPECT_NE(user({{"action", "login"}, {"username", "nobody"}, {"password", "x"}}).body.find("invalid"), std::string::npos);
    const std::string second = user({{"action", "login"}, {"username", "ALICE"}, {"password", "correct horse"}}).body;
    ASSERT_EQ(second.size(), 32u);
    EXPECT_NE(second, first);
    EXPECT_EQ(userinfo(first).getNumber("code"), 5);  // one live key per account
    EXPECT_EQ(userinfo(second).getString("username"), "Alice");

    // Only an argon2id hash is stored; keys are stored hashed too.
    server_->storage().read([&](StoreTx& tx) {
        auto row = tx.one("SELECT password_hash, key_hash FROM users WHERE username_lc = 'alice'");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(0).rfind("$argon2id$", 0), 0u);
        EXPECT_EQ(row->text(0).find("correct horse"), std::string::npos);
        EXPECT_NE(row->text(1), second);
    });
}

TEST_F(Accounts, RenameAndMerge) {
    const std::string phoneKey = phoneSignUp("5550000003");
    EXPECT_EQ(user({{"action", "update_username"}, {"user_key", phoneKey}, {"username", "Carol"}}).doc().getString("status"),
              "success");
    EXPECT_EQ(userinfo(phoneKey).getString("username"), "Carol");
    const std::string other = signUp("Dave");
    const json taken = user({{"action", "update_username"}, {"user_key", other}, {"username", "carol"}}).doc();
    EXPECT_EQ(taken.getString("status"), "error");
    EXPECT_EQ(taken.getString("message"), "That username is already taken.");

    const int undosBefore = static_cast<int>(userinfo(other).getNumber("undo_buttons"));
    const json merged =
        user({{"action", "merge_accounts"}, {"old_userkey", phoneKey}, {"new_userkey", other}}).doc();
    EXPECT_EQ(merged.getString("status"), "success");
    const json info = userinfo(other);
    EXPECT_EQ(info.getString("phone_number"), "5550000003");
    // The phone account never confirmed its number (no starting undos) and bought or won nothing.
    EXPECT_EQ(static_cast<int>(info.getNumber("undo_buttons")), undosBefore);
    EXPECT_EQ(userinfo(phoneKey).getNumber("code"), 5);
}

}  // namespace
}  // namespace zorvex::server::testing
