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
    std::string nameSignUp(const std::string& name, const std::string& password) {
        return user({{"action", "signup"}, {"username", name}, {"email_address", ""}, {"password", password},
                     {"password_confirm", password}, {"version", "1"}})
            .body;
    }
    // Every account row, one text per row: what an attack must leave as it was.
    std::vector<std::string> accounts() {
        std::vector<std::string> rows;
        server_->storage().read([&](StoreTx& tx) {
            for (const auto& r : tx.query("SELECT id, username, username_lc, COALESCE(phone, '-'), phone_verified, "
                                          "COALESCE(key_hash, '-') FROM users ORDER BY id")) {
                std::string row;
                for (std::size_t i = 0; i < r.cols.size(); ++i) row += r.text(i) + "|";
                rows.push_back(row);
            }
        });
        return rows;
    }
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
        {"alice", "xxxxxxx", "xxxxxxx"},          // taken, in another case
        {"al", "xxxxxxx", "xxxxxxx"},             // too short
        {"abcdefghijklmnopqrstu", "xxxxxxx", "xxxxxxx"},  // 21 characters
        {"bob", "one-one", "two-two"},            // passwords differ
        {"bob", "", ""},                          // no password
        {"bo\x01" "b", "xxxxxxx", "xxxxxxx"},     // control character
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

// Asking for a code with someone else's number attaches nothing: the number's owner signs up and
// confirms it as if the attacker had never tried, and the attacker's account never gets it.
TEST_F(Accounts, APhoneIsAttachedOnlyWithItsCode) {
    const std::string victimPhone = "5550004000";
    const std::string attacker = signUp("mallory", "mallory-pass");
    const double attackerId = userinfo(attacker).getNumber("id");
    const auto before = accounts();
    // Without a code (the code goes to the phone, which the attacker does not have).
    EXPECT_EQ(requestCode(victimPhone, attacker).getString("status"), "success");
    EXPECT_EQ(accounts(), before);
    EXPECT_EQ(userinfo(attacker).getString("phone_number"), "");
    // A wrong code, and the right code of another account, attach nothing either.
    const std::string attackerCode = lastCode(victimPhone);
    EXPECT_EQ(confirm(victimPhone, attackerCode == "000000" ? "111111" : "000000", attacker).getString("status"), "error");
    EXPECT_EQ(accounts(), before);

    // The owner: the number is not registered, signs up, confirms with the code of the phone.
    EXPECT_EQ(requestCode(victimPhone).getString("message"), "This phone number is not registered.");
    const std::string owner = phoneSignUp(victimPhone);
    ASSERT_EQ(owner.size(), 32u);
    EXPECT_EQ(requestCode(victimPhone, owner).getString("status"), "success");
    const std::string ownerCode = lastCode(victimPhone);
    // The owner's code is for the owner's account: with the attacker's key it is refused.
    EXPECT_EQ(confirm(victimPhone, ownerCode, attacker).getString("status"), "error");
    const json ok = confirm(victimPhone, ownerCode, owner);
    ASSERT_EQ(ok.getString("status"), "success") << ok.stringify();
    EXPECT_EQ(ok.getString("user_key"), owner);
    const double ownerId = userinfo(owner).getNumber("id");
    EXPECT_NE(ownerId, attackerId);
    EXPECT_EQ(userinfo(owner).getString("phone_verified"), "1");
    EXPECT_EQ(userinfo(attacker).getString("phone_number"), "");

    // A later sign-in by phone on a new device reaches the owner's account, not the attacker's.
    ASSERT_EQ(requestCode(victimPhone).getString("status"), "success");
    const json signIn = confirm(victimPhone, lastCode(victimPhone));
    ASSERT_EQ(signIn.getString("status"), "success");
    EXPECT_EQ(userinfo(signIn.getString("user_key")).getNumber("id"), ownerId);

    // The honest path: a user-name account adds its own phone with that phone's code.
    const std::string nora = signUp("nora", "nora-pass");
    EXPECT_EQ(requestCode("5550004001", nora).getString("status"), "success");
    EXPECT_EQ(userinfo(nora).getString("phone_number"), "");  // not before the code
    ASSERT_EQ(confirm("5550004001", lastCode("5550004001"), nora).getString("status"), "success");
    EXPECT_EQ(userinfo(nora).getString("phone_number"), "5550004001");
    EXPECT_EQ(userinfo(nora).getString("phone_verified"), "1");
}

// The same hijack through a phone sign-up merged into a user-name account: the unconfirmed
// number rides along, but the owner's code never signs in to an account with a password.
TEST_F(Accounts, AnUnconfirmedNumberMergedIntoAPasswordAccountSignsNobodyIn) {
    const std::string victimPhone = "5550004100";
    const std::string attacker = signUp("mallory", "mallory-pass");
    const double attackerId = userinfo(attacker).getNumber("id");
    const std::string squatter = phoneSignUp(victimPhone);
    ASSERT_EQ(user({{"action", "merge_accounts"}, {"old_userkey", squatter}, {"new_userkey", attacker}})
                  .doc()
                  .getString("status"),
              "success");
    ASSERT_EQ(userinfo(attacker).getString("phone_number"), victimPhone);
    ASSERT_EQ(userinfo(attacker).getString("phone_verified"), "0");

    // The owner asks for a sign-in code: no account is reachable by the number alone.
    const auto before = accounts();
    EXPECT_EQ(requestCode(victimPhone).getString("message"), "This phone number is not registered.");
    EXPECT_EQ(confirm(victimPhone, "123456").getString("status"), "error");
    EXPECT_EQ(accounts(), before);
    // So the owner signs up, which the unconfirmed claim does not block, and confirms.
    const std::string owner = phoneSignUp(victimPhone);
    ASSERT_EQ(requestCode(victimPhone, owner).getString("status"), "success");
    ASSERT_EQ(confirm(victimPhone, lastCode(victimPhone), owner).getString("status"), "success");
    const double ownerId = userinfo(owner).getNumber("id");
    EXPECT_NE(ownerId, attackerId);
    EXPECT_EQ(userinfo(attacker).getString("phone_number"), "");
    ASSERT_EQ(requestCode(victimPhone).getString("status"), "success");
    const json signIn = confirm(victimPhone, lastCode(victimPhone));
    EXPECT_EQ(userinfo(signIn.getString("user_key")).getNumber("id"), ownerId);
}

// A user name that looks like a phone number is just a name: the number's owner still signs up
// and confirms by phone.
TEST_F(Accounts, APhoneLikeUserNameLocksNobodyOut) {
    const std::string phone = "5550004200";
    ASSERT_EQ(nameSignUp(phone, "squatter-pass").size(), 32u);
    const std::string owner = phoneSignUp(phone);
    ASSERT_EQ(owner.size(), 32u);
    ASSERT_EQ(requestCode(phone, owner).getString("status"), "success");
    const json ok = confirm(phone, lastCode(phone), owner);
    EXPECT_EQ(ok.getString("status"), "success") << ok.stringify();
    EXPECT_EQ(userinfo(owner).getString("phone_verified"), "1");
    // Once verified, the number is taken for phone sign-ups (and only then).
    EXPECT_EQ(user({{"action", "signup"}, {"phone_number", phone}, {"version", "1"}}).doc().getString("message"),
              "This phone number is already registered.");
}

TEST_F(Accounts, PasswordsHaveAtLeastSevenCharacters) {
    const auto before = accounts();
    for (const char* shortOne : {"abcdef", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9\xc3\xa8" /* six letters, twelve bytes */}) {
        const std::string r = nameSignUp("shorty", shortOne);
        EXPECT_NE(r.find("invalid"), std::string::npos) << r;
        EXPECT_NE(r.find("at least 7 characters"), std::string::npos) << r;
    }
    EXPECT_EQ(accounts(), before);
    EXPECT_EQ(nameSignUp("shorty", "abcdefg").size(), 32u);
}

// Names compare over all of Unicode and must show something.
TEST_F(Accounts, NamesAreNormalisedCaseFoldedAndVisible) {
    const std::string first = nameSignUp("\xc3\x84rger", "password-1");  // "Ärger", precomposed
    ASSERT_EQ(first.size(), 32u);
    const std::string street = nameSignUp("Stra\xc3\x9f" "e", "password-1");  // "Straße"
    ASSERT_EQ(street.size(), 32u);
    const auto before = accounts();
    struct Case {
        const char* name;
        const char* why;
    } refused[] = {
        {"\xc3\xa4rger", "taken: lower case"},
        {"A\xcc\x88rger", "taken: A + combining diaeresis"},
        {"\xc3\x84RGER", "taken: upper case"},
        {"STRASSE", "taken: full case folding"},
        {"\xe2\x80\x8b\xe2\x80\x8b\xe2\x80\x8b", "zero-width spaces"},
        {"ab\xe2\x80\x8b" "c", "a zero-width space inside"},
        {"ab\xe2\x80\xae" "cd", "a right-to-left override"},
        {"\xe3\x85\xa4\xe3\x85\xa4\xe3\x85\xa4", "Hangul fillers draw nothing"},
        {"\xe3\x80\x80\xe3\x80\x80\xe3\x80\x80", "ideographic spaces"},
        {"a\xcc\x81\xcc\x81", "too short once composed"},
        {"\xcc\x81\xcc\x81\xcc\x81", "combining marks only"},
        {"ab\xff" "cd", "not UTF-8"},
    };
    for (const auto& c : refused) {
        const std::string r = nameSignUp(c.name, "password-1");
        EXPECT_NE(r.find("invalid"), std::string::npos) << c.why << ": " << r;
    }
    // Renaming follows the same rules.
    const std::string other = nameSignUp("someone", "password-1");
    const auto withOther = accounts();
    for (const auto& c : refused) {
        const json r = user({{"action", "update_username"}, {"user_key", other}, {"username", c.name}}).doc();
        EXPECT_EQ(r.getString("status"), "error") << c.why;
    }
    EXPECT_EQ(accounts(), withOther);
    EXPECT_EQ(withOther.size(), before.size() + 1);

    // Any spelling of the name signs in; the name is stored and shown in its composed form.
    const std::string again = user({{"action", "login"}, {"username", "A\xcc\x88RGER"}, {"password", "password-1"}}).body;
    ASSERT_EQ(again.size(), 32u);
    EXPECT_EQ(userinfo(again).getString("username"), "\xc3\x84rger");
    const std::string cafe = nameSignUp("Cafe\xcc\x81s", "password-1");  // e + combining acute
    ASSERT_EQ(cafe.size(), 32u);
    EXPECT_EQ(userinfo(cafe).getString("username"), "Caf\xc3\xa9s");
    EXPECT_EQ(nameSignUp("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "password-1").size(), 32u);  // a CJK name is fine
}

}  // namespace
}  // namespace zorvex::server::testing
