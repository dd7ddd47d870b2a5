// Social, challenge, photo, feed and purchase-validation answers.
#include "net/connection/base64.h"
#include "net/records/game_payload.h"
#include "tests/net/connection_fixture.h"

namespace zorvex::testing {
namespace {

// Turns the image field of an upload back into bytes. Each character adds six bits, and a byte is
// taken off the top once eight or more are waiting. For "Zg==", Z is 25 and g is 32, which makes
// 12 bits of value 1632. Shifted right by 4 that is 102, the letter f, and the four bits left over
// are dropped.
std::string decodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    int bits = 0, acc = 0;
    for (char c : text) {
        const int v = value(c);
        // The "=" padding and any line breaks have no value and are passed over, so the end of the
        // text needs no special case.
        if (v < 0) continue;
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Bits already written are still in the accumulator above this byte, and the mask cuts
            // them off.
            out.push_back(static_cast<char>((acc >> bits) & 0xff));
        }
    }
    return out;
}

// The lengths from zero to four bytes cover each way a text can end: a full group of three, one
// byte over with two "=" signs, and two bytes over with one.
TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("foob"), "Zm9vYg==");
    // These three bytes split into the values 62, 63, 62 and 63, the two symbols at the end of the
    // alphabet. The length is given because the bytes are data and not a text.
    EXPECT_EQ(Base64Encode(std::string("\xfb\xff\xbf", 3)), "+/+/");
}

TEST_F(ConnectionTest, SearchAnswers) {
    struct Case {
        const char* name;
        FakeReply reply;
        std::vector<int> ids;  // empty: the not-found message
    };
    // The list is read up to the first entry that cannot be read, and the players before it are
    // kept. In the case with four entries the third has an object as its id, so 1 and 2 are
    // returned and the readable 4 is never reached. An id written as a text, such as "2", still
    // counts as a number.
    const std::vector<Case> cases = {
        {"two players", FakeReply::json(R"([{"id":1,"username":"ann"},{"id":"2","username":"bo"}])"), {1, 2}},
        {"empty list", FakeReply::json("[]"), {}},
        {"short blank body", FakeReply::text("  [ ]  \n"), {}},
        {"third cannot be read", FakeReply::json(R"([{"id":1},{"id":2},{"id":{"x":1}},{"id":4}])"), {1, 2}},
        {"second is no object", FakeReply::json(R"([{"id":1},7,{"id":3}])"), {1}},
        {"not json", FakeReply::text("<html><body>error</body></html>"), {}},
    };
    for (const Case& c : cases) {
        server.script("/actions/user.php", {c.reply});
        Calls calls;
        Connection::SearchUser("an", calls.callback());
        ASSERT_TRUE(settle(calls)) << c.name;
        // Having no players to show is answered with a message and no data, whether the list was
        // empty or the body was no list at all.
        if (c.ids.empty()) {
            EXPECT_EQ(calls.message(), Connection::MSG_NO_USERS) << c.name;
            EXPECT_FALSE(calls.only().hasData());
            continue;
        }
        const auto* players = calls.data<std::vector<UserChallengePayload>>();
        ASSERT_NE(players, nullptr) << c.name;
        std::vector<int> ids;
        for (const auto& p : *players) ids.push_back(p.id);
        EXPECT_EQ(ids, c.ids) << c.name;
    }
    EXPECT_TRUE(logs.containsText("SEARCH USER = an"));
}

TEST_F(ConnectionTest, FriendsFollowingAndContacts) {
    // The nine replies are used up in order: three for adding a friend, three for following and
    // three for the contacts. Adding a request to one group shifts the replies of the groups after
    // it.
    server.script("/actions/user.php",
                  {FakeReply::json(R"({"data":{"id":12,"username":"cy","profile":"http://x/c.png","score":40}})"),
                   FakeReply::json(R"({"data":{"id":13,"username":"di","profile":""}})"),
                   FakeReply::json(R"({"code":4,"message":"No such code"})"),
                   FakeReply::json(R"({"status":"success"})"),
                   FakeReply::json(R"({"status":"error","message":"Already following"})"),
                   FakeReply::json(R"({"status":"error"})"),
                   FakeReply::text(" 3\n"), FakeReply::text("12345"), FakeReply::text("You already sent these.")});
    Calls friends;
    for (int i = 0; i < 3; ++i) {
        Connection::AddFriend("ABC123", friends.callback());
        // The answers collect in one list, so the second request waits for two in total. Waiting
        // before the next request also keeps each reply with the request it is meant for.
        ASSERT_TRUE(settle(friends, static_cast<std::size_t>(i + 1)));
    }
    const auto* first = friends.responses[0].dataAs<LeaderboardEntryPayload>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->user->id, 12);
    EXPECT_EQ(first->user->profile_image, "http://x/c.png");
    EXPECT_EQ(first->score, 40);
    // The second friend's reply has no score, and a missing score reads as 0.
    EXPECT_EQ(friends.responses[1].dataAs<LeaderboardEntryPayload>()->score, 0);
    EXPECT_FALSE(friends.responses[2].hasData());
    // No dialog was shown for the refusal: its message comes back to be shown.
    EXPECT_EQ(friends.responses[2].message, "No such code");

    Calls follows;
    Connection::Follow(12, follows.callback());
    ASSERT_TRUE(settle(follows, 1));
    Connection::UnFollow(12, follows.callback());
    // Follow and UnFollow read their answers the same way: "success" becomes OK, and an error
    // passes on the server's message.
    ASSERT_TRUE(settle(follows, 2));
    Connection::Follow(12, follows.callback());
    ASSERT_TRUE(settle(follows, 3));
    EXPECT_EQ(*follows.responses[0].dataAs<std::string>(), "OK");
    EXPECT_EQ(follows.responses[1].message, "Already following");
    // The third reply is an error without a message, so the general connection message stands in
    // and the caller still has something to show.
    EXPECT_EQ(follows.responses[2].message, Connection::MSG_CONNECTION);
    EXPECT_FALSE(follows.responses[2].hasData());

    Calls contacts;
    for (int i = 0; i < 3; ++i) {
        Connection::SendContacts("ann|5551234567", contacts.callback());
        ASSERT_TRUE(settle(contacts, static_cast<std::size_t>(i + 1)));
    }
    // The blank and the line break around the 3 are ignored and it becomes a count. The body 12345
    // is not taken as a count and comes back as a message, just like the sentence after it.
    EXPECT_EQ(*contacts.responses[0].dataAs<std::int32_t>(), 3);
    EXPECT_EQ(contacts.responses[1].message, "12345");
    EXPECT_EQ(contacts.responses[2].message, "You already sent these.");
    EXPECT_EQ(lastRequest().field("contacts"), "ann|5551234567");
}

TEST_F(ConnectionTest, ChallengeAnswers) {
    enum class Op { Request, Accept, Decline, List };
    struct Case {
        const char* name;
        Op op;
        FakeReply reply;
        // Empty when the exchange should succeed. In this table each case expects either a message
        // or a text, never both.
        std::optional<std::string> message;
        std::optional<std::string> text;  // expected text data
    };
    // Accepting and declining are sent for challenge 17, and the answer must name the same id as a
    // text. The number 17 and the text "18" therefore both give the connection message, while a
    // null answer means the challenge is no longer available and has its own message for each of
    // the two.
    const std::vector<Case> cases = {
        {"requested", Op::Request, FakeReply::text("88"), std::nullopt, "88"},
        {"opponent away", Op::Request, FakeReply::text("0"), Connection::MSG_USER_NOT_AVAILABLE, std::nullopt},
        // A challenge id is never empty: a blank answer or an empty redirect names none.
        {"blank line is no id", Op::Request, FakeReply::text("\n"), Connection::MSG_CONNECTION, std::nullopt},
        {"empty redirect", Op::Request, FakeReply::text("", 302), Connection::MSG_CONNECTION, std::nullopt},
        {"accepted", Op::Accept, FakeReply::json(R"({"id":"17"})"), std::nullopt, "17"},
        {"accept answered null", Op::Accept, FakeReply::text("null"), Connection::MSG_ACCEPT_NOT_AVAILABLE, std::nullopt},
        {"accept answered empty", Op::Accept, FakeReply::text(""), Connection::MSG_ACCEPT_NOT_AVAILABLE, std::nullopt},
        {"accept id as number", Op::Accept, FakeReply::json(R"({"id":17})"), Connection::MSG_CONNECTION, std::nullopt},
        {"accept other id", Op::Accept, FakeReply::json(R"({"id":"18"})"), Connection::MSG_CONNECTION, std::nullopt},
        {"accept not json", Op::Accept, FakeReply::text("<br>"), Connection::MSG_CONNECTION, std::nullopt},
        {"declined", Op::Decline, FakeReply::json(R"({"id":"17"})"), std::nullopt, "17"},
        {"decline answered null", Op::Decline, FakeReply::text("null"), Connection::MSG_DECLINE_NOT_AVAILABLE,
         std::nullopt},
        {"list too short", Op::List, FakeReply::text("{}"), Connection::MSG_CONNECTION, std::nullopt},
        {"list unreadable", Op::List, FakeReply::json(R"({"active":"nope"})"), Connection::MSG_CONNECTION, std::nullopt},
    };
    for (const Case& c : cases) {
        server.script("/actions/user.php", {c.reply});
        Calls calls;
        switch (c.op) {
            case Op::Request: Connection::RequestChallenge(3, 2, calls.callback()); break;
            case Op::Accept: Connection::AcceptChallenge("17", calls.callback()); break;
            case Op::Decline: Connection::DeclineChallenge("17", calls.callback()); break;
            case Op::List: Connection::GetChallenges(calls.callback()); break;
        }
        ASSERT_TRUE(settle(calls)) << c.name;
        // Both sides are optional, so for a successful case this also checks that no message was
        // set.
        EXPECT_EQ(calls.message(), c.message) << c.name;
        if (c.text) {
            ASSERT_NE(calls.data<std::string>(), nullptr) << c.name;
            EXPECT_EQ(*calls.data<std::string>(), *c.text) << c.name;
        } else {
            EXPECT_FALSE(calls.only().hasData()) << c.name;
        }
    }
    // A list that can be read is checked apart from the table because its data is a challenge
    // record and not a text.
    server.script("/actions/user.php",
                  {FakeReply::json(R"({"active":[{"id":"5","challenger_id":1,"opponent_id":2}],"suggestions":[]})")});
    Calls list;
    Connection::GetChallenges(list.callback());
    ASSERT_TRUE(settle(list));
    ASSERT_NE(list.data<ChallengePayload>(), nullptr);
    EXPECT_EQ(list.data<ChallengePayload>()->active.at(0).id, "5");
}

// Sends photos whose pixels encode their own position, then decodes what the server received. The
// first pixel of the result tells where the crop began, and the size tells whether the photo was
// scaled.
class PhotoUploadTest : public ConnectionTest {
protected:
    // A photo whose pixel (x, y) has red = x % 256 and green = y % 256, so a crop shows where it
    // started.
    static std::string photo(int w, int h) {
        Picture p;
        p.width = w;
        p.height = h;
        p.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixels are stored row by row with four bytes each. In a photo 500 wide, pixel
                // (50, 0) starts at byte 200 and pixel (0, 1) at byte 2000.
                std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                            static_cast<std::size_t>(x)) * 4u];
                px[0] = static_cast<std::uint8_t>(x % 256);
                px[1] = static_cast<std::uint8_t>(y % 256);
                px[2] = 7;
                px[3] = 255;
            }
        return *PictureCodec::current().encodePng(p);
    }
    // Reads the photo out of the last request. The result is empty if there was no image field, so
    // the tests check it before looking at the size.
    std::optional<Picture> sent() {
        auto image = lastRequest().field("image");
        if (!image) return std::nullopt;
        return PictureCodec::current().decode(decodeBase64(*image));
    }
};

TEST_F(PhotoUploadTest, SendsTheCentredSquare) {
    server.fallback("/actions/user.php", FakeReply::json(R"({"status":"success","message":"http://x/p/42.png"})"));
    Calls calls;
    // The shorter side is 400, so (500 - 400) / 2 = 50 columns are cut off on each side and no
    // rows. A square of 400 is small enough to be sent without scaling.
    Connection::UploadPhoto(photo(500, 400), calls.callback());
    ASSERT_TRUE(settle(calls));
    EXPECT_EQ(*calls.data<std::string>(), "http://x/p/42.png");
    // The names are compared as a list, so the order of the fields is checked too, and an extra
    // field would fail the test.
    EXPECT_EQ(lastRequest().fieldNames(), (std::vector<std::string>{"action", "userkey", "image"}));
    auto small = sent();
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 400);
    EXPECT_EQ(small->height, 400);
    EXPECT_EQ(small->rgba[0], 50) << "starts at column 50";
    EXPECT_EQ(small->rgba[1], 0);

    Calls big;
    // The square is 1080 on each side, which is over the limit of 530, so it is scaled down to
    // 512.
    Connection::UploadPhoto(photo(1080, 1920), big.callback());
    ASSERT_TRUE(settle(big));
    auto scaled = sent();
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width, 512);
    EXPECT_EQ(scaled->height, 512);
    // Row 0 of the square is row 420 of the photo (420 % 256 = 164); scaling blends neighbours.
    EXPECT_NEAR(scaled->rgba[1], 164, 2);
}

TEST_F(PhotoUploadTest, KeepsSquaresUpTo530Pixels) {
    server.fallback("/actions/user.php", FakeReply::json(R"({"message":"http://x/p.png"})"));
    Calls calls;
    // One row too tall on purpose: the photo is cut to 530 x 530, which is the largest square sent
    // as it is. If the limit were lower, the width would come back as 512.
    Connection::UploadPhoto(photo(530, 531), calls.callback());
    ASSERT_TRUE(settle(calls));
    auto square = sent();
    ASSERT_TRUE(square);
    EXPECT_EQ(square->width, 530);
}

TEST_F(PhotoUploadTest, FailuresGiveThePhotoMessage) {
    // The server's own words, such as "Too big", are not passed on here. All four replies lead to
    // the same photo message, including the success whose address is a number.
    const std::vector<std::pair<const char*, FakeReply>> cases = {
        {"error status", FakeReply::json(R"({"status":"error","message":"Too big"})")},
        {"not json", FakeReply::text("<html>")},
        {"address of wrong type", FakeReply::json(R"({"status":"success","message":5})")},
        {"error envelope", FakeReply::json(R"({"code":5,"message":"Not signed in"})")},
    };
    for (const auto& [name, reply] : cases) {
        server.script("/actions/user.php", {reply});
        Calls calls;
        // The photo itself is good, so the failure can come only from the reply.
        Connection::UploadPhoto(photo(8, 8), calls.callback());
        ASSERT_TRUE(settle(calls)) << name;
        EXPECT_EQ(calls.message(), Connection::MSG_PHOTO_PROBLEM) << name;
    }
    Calls broken;
    Connection::UploadPhoto("not a png", broken.callback());
    ASSERT_TRUE(settle(broken));
    EXPECT_EQ(broken.message(), Connection::MSG_PHOTO_PROBLEM);
    // The four photos of the table were sent, one request each. The fifth text fails to decode
    // before any request is made, so the count stays at 4.
    EXPECT_EQ(server.requestCount(), 4u) << "a photo that does not read is not sent";
}

TEST_F(ConnectionTest, GameFeedTurnsEscapedLineBreaksIntoLines) {
    // In these raw strings the title holds an escaped backslash followed by n, which JSON reads as
    // two characters, and the feed turns them into a line break. The message already holds a real
    // line break and keeps it. In the status the backslash comes before a d, so it is left alone.
    server.script("/cron/payload.json",
                  {FakeReply::json(R"({"timestamp":5,"isOnline":{"title":"Hi\\nthere","message":"a\nb","status":"c\\d"}})"),
                   FakeReply::json(R"({"timestamp":5,"isOnline":{"title":{"x":1}}})"), FakeReply::text("x", 500)});
    Calls calls;
    Connection::GamePayload(calls.callback());
    ASSERT_TRUE(settle(calls));
    const auto* feed = calls.data<GamePayload>();
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->timestamp, 5);
    EXPECT_EQ(feed->isOnline->title, "Hi\nthere");
    EXPECT_EQ(feed->isOnline->message, "a\nb");
    EXPECT_EQ(feed->isOnline->status, "c\\d");
    EXPECT_TRUE(logs.containsText("REQUEST gamepayload " + server.baseUrl() + "cron/payload.json"));

    Calls unreadable;
    Connection::GamePayload(unreadable.callback());
    ASSERT_TRUE(settle(unreadable));
    // A title that is an object makes the whole feed unreadable. The readable timestamp beside it
    // is not handed over on its own.
    EXPECT_FALSE(unreadable.only().hasData());
    EXPECT_EQ(unreadable.message(), Connection::MSG_CONNECTION) << "nothing was shown for it";
    EXPECT_TRUE(logs.containsText("EXCEPTION PARSING CRON PAYLOAD :"));
    EXPECT_TRUE(logs.containsText("parsed = null"));

    // The third reply is a server error. The caller gets the same message as for a feed that
    // cannot be read, and only the log tells the two apart.
    Calls down;
    Connection::GamePayload(down.callback());
    ASSERT_TRUE(settle(down));
    EXPECT_EQ(down.message(), Connection::MSG_CONNECTION);
}

TEST_F(ConnectionTest, PurchaseValidation) {
    struct Case {
        const char* name;
        FakeReply reply;
        // Empty for a purchase that should be accepted. The check on the data below relies on
        // this: an answer has data exactly when it has no message.
        std::optional<std::string> message;
    };
    // Only a JSON true counts as valid, and the number 1 is refused. A refusal with a reason
    // passes the reason on, an answer that cannot be understood gives the purchase message, and a
    // dropped connection gives the connection message, as the server's verdict is then unknown.
    const std::vector<Case> cases = {
        {"valid", FakeReply::json(R"({"valid":true})"), std::nullopt},
        {"refused with reason", FakeReply::json(R"({"valid":false,"message":"Receipt reused"})"), "Receipt reused"},
        {"valid as a number", FakeReply::json(R"({"valid":1})"), Connection::MSG_PURCHASE_PROBLEM},
        {"not json", FakeReply::text("OK"), Connection::MSG_PURCHASE_PROBLEM},
        {"down", FakeReply::reset(), Connection::MSG_CONNECTION},
    };
    for (const Case& c : cases) {
        server.script("/actions/iap.php", {c.reply});
        Calls calls;
        // The fields are the product id, the transaction id, the receipt and the package name. The
        // receipt has a text that is easy to search for in the log afterwards.
        Connection::ValidatePurchase({"undo5", "GPA.1", "tok-secret", "zorvex.app"}, calls.callback());
        ASSERT_TRUE(settle(calls)) << c.name;
        EXPECT_EQ(calls.message(), c.message) << c.name;
        EXPECT_EQ(calls.only().hasData(), !c.message) << c.name;
    }
    // Runs over the log lines of all five cases together, so the receipt must stay out of the log
    // on failures as well as on success.
    for (const auto& line : logs.lines()) EXPECT_EQ(line.text.find("tok-secret"), std::string::npos) << line.text;
}

}  // namespace
}  // namespace zorvex::testing
