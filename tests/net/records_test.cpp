/*
 * Reads JSON texts into the client's records and checks what the game gets out of them: totals,
 * sort orders, player views, dates and shown amounts. Most tests take their own small text or
 * table of cases; the feed at the top is shared by those that need a whole game record. Text goes
 * in through JsonMapper::fromText, and some tests send the record back through toText to see that
 * nothing changes on the way. The pattern throughout is that a missing or null member reads as
 * absent, and a bad number in a table gives a default instead of an error. A member of the wrong
 * kind is the exception, for it stops the whole read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "net/records/lenient_int.h"
#include "net/records/number_format.h"
#include "net/records/payload.h"
#include "net/records/player_list.h"
#include "platform/json/replacing_string_converter.h"
#include "net/records/vocabulary.h"

namespace zorvex {

namespace {

// A small game-wide feed as the server writes it.
const char* const kFeed = R"({
  "config": {
    "zones": [
      {"score": 0, "name": "None", "description": "", "isPercentage": false, "value": 0, "multiplier": 1, "percentage": 0, "minimum": 0},
      {"score": 27, "name": "Rocket", "description": "25% toward\\nfirst place", "isPercentage": true, "value": 0.25, "multiplier": 0, "percentage": 0.25, "minimum": 250}
    ],
    "products": {"undos": {"5": ["undo_5"], "10": ["undo_10", "undo_10_alt"], "40": ["undo_40"]}},
    "prizes": {"jackpot": [10000.5], "daily": [25], "weekly": [100, 1]},
    "undoCost": [1, 2, 3]
  },
  "leaderboards": {
    "today": [
      {"user": {"id": 1, "username": "ann", "profile_image": "a.png"}, "score": 5, "date": "2026-12-22"},
      {"user": {"id": 2, "username": "bo", "profile_image": "b.png", "undo_buttons": 3}, "score": 12, "date": "2026-12-22"},
      {"user": {"id": 3, "username": "cy", "profile_image": ""}, "score": 7, "date": "2026-12-22"}
    ],
    "weekly": [], "global": []
  },
  "winners": {
    "daily": {"user_id": 4, "type": "daily", "amount": "25.00", "score": null, "game_id": "77",
              "profile_image": "d.png", "username": "dee", "added": "2026-12-21 23:59:59"},
    "weekly": {"user_id": 0, "type": "weekly", "amount": "0", "score": 0}
  },
  "timestamp": 1766400000,
  "isOnline": {"id": "1", "status": "1", "title": "Welcome", "message": "Sign in\\nto play", "enabled": "1", "time": "x"},
  "somethingNew": {"the client": "ignores it"}
})";

// The feed holds an escaped backslash followed by n, which JSON reads as two characters and not as
// a line break. This converter turns the pair into a real line break in the texts it reads.
// Without these settings the two characters stay in the text.
MapperSettings feedSettings() {
    return MapperSettings{{std::make_shared<ReplacingStringConverter>(std::string("\\n"), std::string("\n"))}};
}

}  // namespace

TEST(Records, GameFeedReadsWithEveryRecord) {
    // The feed ends with a member that no record knows. Reading must pass over it, so that the
    // server can add members without breaking the client.
    const auto feed = JsonMapper::fromText<GamePayload>(kFeed, feedSettings());
    ASSERT_TRUE(feed.config && feed.leaderboards && feed.winners && feed.isOnline);
    ASSERT_EQ(feed.config->zones.size(), 2u);
    const BonusZone& rocket = feed.config->zones[1];
    EXPECT_EQ(rocket.score, 27);
    EXPECT_TRUE(rocket.isPercentage);
    EXPECT_FLOAT_EQ(rocket.value, 0.25f);
    EXPECT_EQ(rocket.minimum, 250);
    EXPECT_EQ(rocket.description, "25% toward\nfirst place");
    EXPECT_EQ(feed.isOnline->message, "Sign in\nto play");
    EXPECT_EQ(feed.timestamp, 1766400000);
    EXPECT_EQ(feed.config->undoCost, (std::vector<std::int32_t>{1, 2, 3}));

    ASSERT_TRUE(feed.config->prizes);
    EXPECT_FLOAT_EQ(feed.config->prizes->jackpot.at(0), 10000.5f);
    // The feed sends no "second" list. It reads as an empty list, not as an error.
    EXPECT_TRUE(feed.config->prizes->second.empty());

    // The pack named 10 offers its first identifier; the packs stay in the order sent.
    ASSERT_TRUE(feed.config->products);
    const PayloadProducts& products = *feed.config->products;
    ASSERT_NE(products.productFor("10"), nullptr);
    EXPECT_EQ(*products.productFor("10"), "undo_10");
    // The pack name must match exactly: 15 is not rounded to a neighbouring pack, and the answer
    // is a null pointer.
    EXPECT_EQ(products.productFor("15"), nullptr);
    std::vector<std::string> order;
    for (const auto& [count, ids] : products.undos) order.push_back(count);
    // Sorted as texts, the order would be 10, 40, 5. The container therefore has to keep the order
    // of arrival.
    EXPECT_EQ(order, (std::vector<std::string>{"5", "10", "40"}));

    // No "super" winner in the feed: absent. A null score: absent, 0 for the views.
    const WinnersPayload& winners = *feed.winners;
    EXPECT_FALSE(winners.super);
    EXPECT_FALSE(winners.global);
    ASSERT_TRUE(winners.daily && winners.weekly);
    EXPECT_FALSE(winners.daily->score);
    // The fields of UserInfo are id, name, undos, score and picture. A winner carries no undo
    // count, so that is 0, and the null score becomes 0 as well.
    EXPECT_EQ(winners.daily->ToUserInfo(), (UserInfo{4, "dee", 0, 0, "d.png"}));
    EXPECT_TRUE(winners.daily->hasWinner());
    EXPECT_FALSE(winners.weekly->hasWinner());
    // Compares an optional with 0, which holds only if a value is present. The weekly score was
    // sent as 0 and is kept apart from the daily one, sent as null.
    EXPECT_EQ(winners.weekly->score, 0);
}

TEST(Records, LeaderboardEntriesSortByScoreAndGiveTheirPlayer) {
    // Takes a copy of the list, because the feed read on this line is a temporary and is gone at
    // its end.
    auto today = JsonMapper::fromText<GamePayload>(kFeed).leaderboards->today;
    EXPECT_EQ(today[1].ToUserInfo(), (UserInfo{2, "bo", 3, 12, "b.png"}));
    // Sorts from the lowest score up, so 5, 12, 7 becomes 5, 7, 12. A view that wants the best
    // player first has to read it from the end.
    std::sort(today.begin(), today.end());
    std::vector<std::int32_t> scores;
    for (const auto& e : today) scores.push_back(e.score);
    EXPECT_EQ(scores, (std::vector<std::int32_t>{5, 7, 12}));
    EXPECT_LT(today[0].CompareTo(today[1]), 0);
    EXPECT_EQ(today[1].CompareTo(today[1]), 0);

    const LeaderboardEntryPayload noUser;  // a row without its player gives an empty one
    EXPECT_EQ(noUser.ToUserInfo(), UserInfo{});
}

TEST(Records, TextMemberGivenAnObjectMakesTheWholeFeedUnreadable) {
    std::string broken = kFeed;
    // The 18 characters replaced are exactly the member "title": "Welcome", quotes included. The
    // rest of the feed stays valid, so the error can come only from this member.
    broken.replace(broken.find(R"("title": "Welcome")"), 18, R"("title": {"text": "Welcome"})");
    try {
        JsonMapper::fromText<GamePayload>(broken, feedSettings());
        ADD_FAILURE() << "the feed must not read";
    } catch (const MappingError& e) {
        // The path names the member from the root down, which lets a log line point at the spot in
        // a large feed.
        EXPECT_EQ(e.path(), "isOnline.title");
    }
}

// SetUndo stores the count and returns true only if it differs from the one held, so a caller can
// skip its update when nothing changed.
TEST(Records, UserPayloadSetUndoReportsARealChange) {
    UserPayload user;
    user.undo_buttons = 4;
    EXPECT_FALSE(user.SetUndo(4));
    EXPECT_EQ(user.undo_buttons, 4);
    EXPECT_TRUE(user.SetUndo(9));
    EXPECT_EQ(user.undo_buttons, 9);
    user.id = 5;
    user.username = "eve";
    user.todayScore = 20;
    user.profile_image = "e.png";
    EXPECT_EQ(user.ToUserInfo(), (UserInfo{5, "eve", 9, 20, "e.png"}));
}

TEST(Records, FullUserRecordKeepsWhatItNeedsAndNoSecrets) {
    const auto user = JsonMapper::fromText<FullUserPayload>(R"({
        "id": 42, "username": "zed", "profile_image": "z.png", "undo_buttons": 6, "todayScore": 31,
        "email_address": "z@example.org", "phone_verified": "1", "phone_confirmation_code": "493021",
        "password_reset": "reset-token-123", "referral_code": "AB12CD", "version": "1.2.0",
        "review_prompt": "1", "granted_free_undos": "3", "player_high_score": "1234",
        "stats": {"today": {"score": 55, "date": "2026-12-22", "rank": 2}},
        "challenges": {"active": [{"id": "9", "challenger_id": 42, "opponent_id": 7, "undo_wager": "2",
                                   "opponent": {"id": 7, "username": "sev", "challenges_won": "1"}}],
                       "suggestions": [{"id": 8, "username": "ate"}]},
        "connections": {"referrer": 3, "friends": [["", "7", "90", "sev", "s.png"]],
                        "followers": [{"id": 8}], "following": []},
        "high_score": {"score": "33", "id": "5"}, "lifetime": {"score": "900", "played": "40"},
        "payment_method": "Bank", "win": "{\"amount\":\"25\"}"
    })");
    EXPECT_EQ(user.id, 42);
    EXPECT_EQ(user.undo_buttons, 6);
    // The server sends some numbers as text. The record keeps the text, and lenientInt turns it
    // into a number where it is needed.
    EXPECT_EQ(lenientInt(user.player_high_score), 1234);
    EXPECT_EQ(lenientInt(user.granted_free_undos), 3);
    ASSERT_TRUE(user.stats && user.stats->today);
    EXPECT_EQ(user.stats->today->rank, 2);
    ASSERT_TRUE(user.challenges);
    ASSERT_EQ(user.challenges->active.size(), 1u);
    ASSERT_TRUE(user.challenges->active[0].opponent);
    EXPECT_EQ(user.challenges->active[0].opponent->challenges_won, "1");
    // The text gives the opponent's record but only an id for the challenger, so the challenger's
    // record stays absent. Code that shows a challenge must expect either to be missing.
    EXPECT_FALSE(user.challenges->active[0].challenger);
    EXPECT_EQ(user.challenges->suggestions.at(0).username, "ate");
    ASSERT_TRUE(user.connections);
    EXPECT_EQ(user.connections->referrer, 3);
    ASSERT_EQ(user.connections->friendsData().size(), 1u);
    // A friend row is a plain list: after the first place come the id, the score, the name and the
    // picture. It has no undo count, so that is 0.
    EXPECT_EQ(user.connections->friendsData()[0].ToUserInfo(), (UserInfo{7, "sev", 0, 90, "s.png"}));
    EXPECT_EQ(user.high_score->score, "33");
    // A JSON text inside a text: reading takes off one layer of escaping and leaves the inner
    // object unread.
    EXPECT_EQ(user.win, R"({"amount":"25"})");

    // Written back (log lines, stored copies), the record carries neither the pending code
    // nor the reset token.
    const std::string written = JsonMapper::toText(user);
    EXPECT_EQ(written.find("493021"), std::string::npos);
    EXPECT_EQ(written.find("reset-token-123"), std::string::npos);
    // Reading the written text and writing it again must give the same text, so a stored copy does
    // not change with each pass.
    EXPECT_EQ(JsonMapper::toText(JsonMapper::fromText<FullUserPayload>(written)), written);
}

// Each player's scores above zero are paired by position, and the higher score of a pair wins.
// With 20 and 18 against 25, the first pair goes to the opponent, and the second is 18 against a
// missing place, which counts 0, so each has one win.
TEST(Records, ChallengeTotalsRoundsAndWins) {
    struct Round {
        std::int32_t user;
        // Text, as the server sends it. Text that is no number counts as 0 and so is no played
        // round.
        const char* score;
    };
    struct Case {
        const char* name;
        std::vector<Round> rounds;
        std::int32_t challengerTotal, opponentTotal, challengerRounds, opponentRounds, challengerWins, opponentWins;
    };
    // Challenger 1, opponent 2.
    const Case cases[] = {
        {"no rounds", {}, 0, 0, 0, 0, 0, 0},
        {"one round each", {{1, "20"}, {2, "15"}}, 20, 15, 1, 1, 1, 0},
        {"missing places count 0", {{1, "20"}, {1, "18"}, {2, "25"}}, 38, 25, 2, 1, 1, 1},
        {"equal scores win for neither", {{1, "10"}, {2, "10"}}, 10, 10, 1, 1, 0, 0},
        {"zero rounds are skipped when pairing", {{1, "0"}, {1, "12"}, {2, "11"}}, 12, 11, 1, 1, 1, 0},
        {"only the first three scores count", {{1, "1"}, {1, "1"}, {1, "1"}, {1, "99"}, {2, "5"}, {2, "5"}, {2, "5"}},
         102, 15, 4, 3, 0, 3},
        {"lenient scores", {{1, "x"}, {2, "-3"}, {1, "7"}}, 7, -3, 1, 0, 1, 0},
        {"three wins", {{2, "3"}, {1, "30"}, {2, "2"}, {1, "31"}, {1, "32"}, {2, "1"}}, 93, 6, 3, 3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChallengeActivePayload challenge;
        challenge.challenger_id = 1;
        challenge.opponent_id = 2;
        // The list mixes both players' rounds. Only the order within one player matters: in the
        // last case 3, 2, 1 meets 30, 31, 32 although the entries alternate unevenly.
        for (const Round& r : c.rounds) challenge.rounds.push_back(ChallengeRound{"", "", r.user, r.score});
        // The total adds up all of a player's rounds, even those past the third or below zero: 1 +
        // 1 + 1 + 99 = 102, and a lone "-3" gives -3.
        EXPECT_EQ(challenge.challengerTotalScore(), c.challengerTotal);
        EXPECT_EQ(challenge.opponentTotalScore(), c.opponentTotal);
        // Counts the scores above zero without a cap, so four rounds give 4 although MAX_ROUNDS is
        // 3. The limit applies only to the pairing for wins.
        EXPECT_EQ(challenge.challengerRounds(), c.challengerRounds);
        EXPECT_EQ(challenge.opponentRounds(), c.opponentRounds);
        EXPECT_EQ(challenge.challengerWins(), c.challengerWins);
        EXPECT_EQ(challenge.opponentWins(), c.opponentWins);
    }
    EXPECT_EQ(ChallengeActivePayload::MAX_ROUNDS, 3);
}

// A row is dropped when it has too few places or when its id or score is no number; the "6O" below
// ends in a letter. Plain JSON numbers are accepted like texts, and so are a negative id and an
// empty name. Three of the six rows remain.
TEST(Records, FriendsDataSkipsBadRowsAndIsBuiltOnce) {
    auto connections = JsonMapper::fromText<ConnectionsPayload>(R"({"friends": [
        ["", "11", "40", "kim", "k.png"],
        ["", "12", "50", "short"],
        ["", "x13", "60", "bad id", "b.png"],
        ["", "14", "6O", "bad score", "b.png"],
        ["", 15, 70, "numbers as numbers", "n.png"],
        ["", "-16", "0", "", ""]
    ]})");
    const auto& entries = connections.friendsData();
    std::vector<UserInfo> infos;
    for (const auto& e : entries) infos.push_back(e.ToUserInfo());
    EXPECT_EQ(infos, (std::vector<UserInfo>{{11, "kim", 0, 40, "k.png"},
                                            {15, "numbers as numbers", 0, 70, "n.png"},
                                            {-16, "", 0, 0, ""}}));
    connections.friends.clear();
    // The list is built at the first call and kept in the record. Clearing the source rows
    // afterwards changes nothing, so rows must be complete before friendsData() is first called.
    EXPECT_EQ(&connections.friendsData(), &entries);
    EXPECT_EQ(connections.friendsData().size(), 3u);
}

TEST(Records, LenientIntegerReading) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // The whole text must be a number once outer blanks are removed: "12a" gives 0, not 12. A
    // number one past the 32 bit range also gives 0 and is not cut to the nearest limit, so a
    // result of 0 can mean zero or unreadable.
    const Case cases[] = {{"12", 12},   {"-12", -12},         {"12a", 0},         {"", 0},    {" 7 ", 7},
                          {"+5", 5},    {"1.5", 0},           {"2147483647", 2147483647}, {"2147483648", 0},
                          {"-2147483648", -2147483648LL},     {"--1", 0},         {"-", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(lenientInt(c.text), c.value);
    }
}

// Rows are converted place by place from the left and stop at the first one that cannot be read.
// What came before is kept, and nothing is thrown.
TEST(Records, PlayerListRowsConvertUntilTheFirstBadPosition) {
    const auto table = JsonMapper::fromText<PlayerListObject>(R"({"data": [
        ["2026-12-21", "33", "25.50", "12", "7", "ann", "a.png"],
        ["2026-12-20 18:30:00", "30", "lots", "9", "8", "bo", "b.png"],
        ["not a date", "1"]
    ]})");
    ASSERT_EQ(table.Data.size(), 3u);
    const WinnerData full = PlayerListObject::ConvertToWinner(table.Data[0]);
    // A date without a time means midnight.
    EXPECT_EQ(full.date, *parseDateTime("2026-12-21 00:00:00"));
    EXPECT_EQ(full.score, 33);
    EXPECT_FLOAT_EQ(full.amount, 25.5f);
    EXPECT_EQ(full.yourScore, 12);
    EXPECT_EQ(full.userId, 7);
    EXPECT_EQ(full.username, "ann");
    EXPECT_EQ(full.profileURL, "a.png");

    const WinnerData partial = PlayerListObject::ConvertToWinner(table.Data[1]);
    EXPECT_EQ(partial.score, 30);
    EXPECT_EQ(partial.amount, 0.f);
    // The place holds a readable "9", but "lots" just before it ended the conversion.
    EXPECT_EQ(partial.yourScore, 0);  // after the failure everything keeps its default
    EXPECT_FALSE(partial.username);

    const WinnerData none = PlayerListObject::ConvertToWinner(table.Data[2]);
    // The date is the first place, so a bad one leaves the whole row at its defaults, even though
    // the score "1" behind it could be read.
    EXPECT_EQ(none.date, DateTime{});
    EXPECT_EQ(none.score, 0);

    std::vector<RankingData> ranking;
    for (const auto& row : std::vector<std::vector<std::string>>{
             {"5", "100", "20", "2026-12-22T10:00:00Z", "3", "c", "c.png"},
             {"6", "101", "25", "2026-12-22 09:00:00", "1", "a", "a.png"},
             {"7", "102", "22", "2026-13-40", "2"}})
        ranking.push_back(PlayerListObject::ConvertToRanking(row));
    EXPECT_EQ(ranking[2].score, 22);
    // The row says rank 2, but the date stands before the rank. Its rank stays 0, which is why it
    // comes first after the sort, ahead of ranks 1 and 3.
    EXPECT_EQ(ranking[2].rank, 0);  // stopped at the impossible date
    std::sort(ranking.begin(), ranking.end());
    EXPECT_EQ(ranking[0].userId, 7);
    EXPECT_EQ(ranking[1].rank, 1);
    EXPECT_EQ(ranking[1].username, "a");
    EXPECT_EQ(ranking[2].rank, 3);
    EXPECT_EQ(ranking[2].date - *parseDateTime("2026-12-22"), std::chrono::hours(10));
}

// The tables' dates: ISO or US order, an optional time (seconds optional, a fraction dropped),
// UTC only ("Z" at most).
TEST(Records, TableDatesReadTheirFormsOnly) {
    using namespace std::chrono;
    // Midnight of the day that the accepted forms share; a time in the text is added to it as
    // hours, minutes and seconds.
    const DateTime day{sys_days{2026y / December / 21}};
    struct Case {
        const char* text;
        std::optional<DateTime> expected;
    };
    // Outer blanks are allowed, but what follows the date must be a complete time. A fraction
    // needs seconds before it, so "10:30.5" fails. "24:00" is not taken as the next day, and 30
    // February is refused instead of rolling over into March.
    const std::vector<Case> cases = {
        {"2026-12-21", day},
        {" 2026-12-21\t", day},
        {"2026-12-21 10:30", day + 10h + 30min},
        {"2026-12-21T10:30:15Z", day + 10h + 30min + 15s},
        {"2026-12-21 10:30:15.999", day + 10h + 30min + 15s},
        {"12/21/2026", day},
        {"12/21/2026 23:59:59", day + 23h + 59min + 59s},
        {"2026-12-21T10:30:15z", std::nullopt},
        {"2026-12-21T10:30:15+02:00", std::nullopt},
        {"2026-12-21T10:30.5", std::nullopt},
        {"2026-12-21T24:00", std::nullopt},
        {"2026-02-30", std::nullopt},
        {"2026-12-21T", std::nullopt},
        {"2026-12-21x", std::nullopt},
        {"21.12.2026", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseDateTime(c.text), c.expected) << c.text;
}

TEST(Records, DailyRoundsAndVocabularyRecordsRead) {
    const auto rounds = JsonMapper::fromText<DailyRounds>(R"({"data": {"2026-12-22": {"7": [3, 5], "8": []}}})");
    // Rounds are looked up in two steps, first by date and then by player id, both as text. find
    // gives a null pointer for a missing entry, hence the checks before each use.
    const auto* day = rounds.data.find("2026-12-22");
    ASSERT_NE(day, nullptr);
    ASSERT_NE(day->find("7"), nullptr);
    EXPECT_EQ(*day->find("7"), (std::vector<std::int32_t>{3, 5}));

    const auto jackpots = JsonMapper::fromText<JackpotsPayload>(R"({"super": 1e6, "second_tier": "2.5"})");
    EXPECT_DOUBLE_EQ(jackpots.super, 1e6);
    // One jackpot comes as a number with an exponent, the other as text. Both must read into the
    // same kind of member.
    EXPECT_DOUBLE_EQ(jackpots.second_tier, 2.5);
    // A time in milliseconds is far beyond 32 bits, so this fails if the member is ever made
    // narrower.
    EXPECT_EQ(JsonMapper::fromText<FetchedPayload>(R"({"time": 1766400000123})").time, 1766400000123);
}

TEST(Records, AmountsShowWithSeparatorsAndTwoDecimals) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Rounding works on the value really stored. 0.125 is exact in binary and goes up to 0.13, but
    // 1.005f is stored slightly below 1.005 and gives 1.00. Rounding comes before the separators,
    // so 999999.999 carries over into 1,000,000.00 with two commas.
    const Case cases[] = {
        {10000.5f, 2, "10,000.50"}, {25, 2, "25.00"},           {0.125, 2, "0.13"},  // a true midpoint goes up
        {1.005f, 2, "1.00"},        {999999.999, 2, "1,000,000.00"}, {-1234.5, 2, "-1,234.50"},
        {1234567, 0, "1,234,567"},  {2.5, 0, "3"},              {999, 0, "999"},     {0, 2, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text);
    }
    const auto prizes = JsonMapper::fromText<GamePayload>(kFeed).config->prizes;
    // Shows the first amount of a list with a dollar sign. A list the feed did not send gives no
    // text at all, so a view can tell it from a prize of $0.00.
    EXPECT_EQ(Prizes::Shown(prizes->jackpot), "$10,000.50");
    EXPECT_EQ(Prizes::Shown(prizes->daily), "$25.00");
    EXPECT_EQ(Prizes::Shown(prizes->third), std::nullopt);
}

TEST(Records, PayloadRoundTripsThroughTheWriter) {
    Payload payload;
    payload.game = JsonMapper::fromText<GamePayload>(kFeed, feedSettings());
    const std::string text = JsonMapper::toText(payload);
    // rfind with start 0 can match only at the very beginning, so this checks the first characters
    // without fixing the rest. An absent user is written as null, and members come in a set order.
    EXPECT_EQ(text.rfind(R"({"user":null,"game":{"config":{"zones":[{"score":0,)", 0), 0u);
    // Read without the converter this time: the line breaks were real before writing, so the
    // writer's own escapes bring them back.
    const auto back = JsonMapper::fromText<Payload>(text);
    EXPECT_FALSE(back.user);
    ASSERT_TRUE(back.game && back.game->isOnline);
    EXPECT_EQ(back.game->isOnline->message, "Sign in\nto play");
    EXPECT_EQ(JsonMapper::toText(back), text);
}

}  // namespace zorvex
