/*
 * Serves the game's web pages: rules, help, terms and FAQ from text held here, and the two claim
 * flows in which a winner leaves payment details. A claim starts from an address with a user key,
 * which startSession trades for a cookie before redirecting the browser to the same page. The form
 * shown there is posted to an action that checks the session again inside its write transaction
 * and then stores the details. registerWebPages ties all this to the router, and also hooks into
 * account merges and the user record.
 */
#include <cstdio>
#include <memory>

#include "platform/log.h"
#include "server/core/random.h"
#include "server/core/services.h"
#include "server/http/router.h"
#include "server/storage/storage.h"
#include "server/tables/users.h"
#include "server/web/html.h"
#include "server/web/web.h"

namespace zorvex::server {
namespace {

using web::escape;

// Both claim forms post to this path, and their hidden "action" field carries the name under which
// registerWebPages registers the handler.
const std::string kClaimScript = "actions/claim.php";
// The claim page's session: the page takes the user key from its address once and hands the
// browser this cookie instead, so the key leaves the address bar, the history and Referer.
const std::string kSessionCookie = "zorvex_claim";
// One hour in milliseconds, 3,600,000, as the clock counts. The session row uses it as it is and
// the cookie's Max-Age divides it by 1000, giving 3600 seconds, so the two run out together.
constexpr std::int64_t kSessionMs = 60 * 60 * 1000;

// The title is plain text, because the page frame escapes it; the body is finished HTML. The
// status is set after the page is built, so refusals (403, 404) come in the same frame as ordinary
// pages.
Answer htmlAnswer(int status, std::string_view title, std::string_view body) {
    Answer a = Answer::html(web::page(title, body));
    a.status = status;
    return a;
}

// Writes two decimals whatever the amount: 250 gives "$250.00" and 12.5 gives "$12.50". snprintf
// stops at the size of the buffer, so an absurdly large amount is cut short instead of running
// over it.
std::string dollars(double amount) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "$%.2f", amount);
    return buf;
}

// Goes into the page as HTML, without escaping. The 30 days promised for payment are repeated in
// claimPrize and prizePage, so a change here has to be made there too.
const char* kTermsBody =
    "<p>These terms apply to every game of Zorvex played for prizes. By playing you accept them.</p>\n"
    "<h2>Eligibility</h2>\n<p>You must be 18 or older and play from a place where games of skill for prizes are "
    "lawful. One account per person; accounts are personal and may not be sold or shared.</p>\n"
    "<h2>Fair play</h2>\n<p>Every number is dealt by our server. Automated play, tampering with the game or its "
    "connection, and collusion between players void prizes and may close the account.</p>\n"
    "<h2>Prizes</h2>\n<p>Prizes are paid to the payment details given on the claim page within 30 days of a "
    "complete claim. We may ask for proof of identity and age before paying. Unclaimed prizes lapse after 90 "
    "days.</p>\n"
    "<h2>Undos and purchases</h2>\n<p>Undos have no cash value and cannot be exchanged or refunded, except where "
    "the law requires it.</p>\n"
    "<h2>Privacy</h2>\n<p>We keep what the game needs: your name, phone number, scores and the payment details you "
    "give us for a prize. Phone numbers from an address book you send are used only to credit invitations.</p>\n";

// Answers every page and action registered at the end of the file. The methods are const and
// nothing is kept between requests, so the handlers can share one instance; whatever must last
// goes through s_.storage.
class Pages {
public:
    explicit Pages(Services& s) : s_(s) {}

    // Only the zone table and the daily prize follow the configuration. The 33 slots, the cost of
    // undos and the 7 days of a challenge are fixed words in the text and need an edit here when
    // the rules change.
    Answer gameRules(const PageRequest&) const {
        std::string body =
            "<p>The board has 33 empty slots. Each spin deals a number from 1 to 1000. Place it in a slot so that "
            "the numbers on the board always read in ascending order: a number goes between the nearest smaller "
            "and the nearest larger number already placed.</p>\n"
            "<p>Fill all 33 slots and you win the round, and the instant jackpot too when you used no undo and no "
            "speed play.</p>\n"
            "<h2>Undos</h2>\n<p>When a number fits nowhere the round is over, unless you pay an undo to discard it. "
            "A round allows 3 undos; the first costs 1 undo, the second 2 and the third 3.</p>\n"
            "<h2>Speed play</h2>\n<p>A number ending in 33 (33, 133, ... 933) offers a speed play: 33 seconds in which "
            "numbers that fit nowhere are simply spun again.</p>\n"
            "<h2>Bonus zones</h2>\n<p>The more slots you fill, the bigger the bonus added to your score:</p>\n"
            "<table>\n<tr><th>Filled slots</th><th>Zone</th><th>Bonus</th></tr>\n";
        for (const auto& z : s_.config.zones) {
            // A zone with a threshold of zero or less gets no row, so the table begins with the
            // first zone that takes at least one filled slot.
            if (z.score <= 0) continue;
            body += "<tr><td>" + std::to_string(z.score) + "</td><td>" + escape(z.name) + "</td><td>" +
                    escape(z.description) + "</td></tr>\n";
        }
        body += "</table>\n"
                "<h2>Daily prize</h2>\n<p>Your points for the day are the sum of your rounds. The player with the "
                "most points when the day ends at midnight Eastern time wins the daily prize";
        // Without a "daily" prize in the configuration the sentence just ends after "daily prize";
        // with one of 100 it ends "daily prize of $100.00". The full stop comes with the next
        // piece in both cases.
        if (auto it = s_.config.prizes.find("daily"); it != s_.config.prizes.end()) {
            body += " of " + escape(dollars(it->second));
        }
        body += ".</p>\n<h2>Challenges</h2>\n<p>Challenge another player with a wager of undos. Each of you plays "
                "three rounds, and round by round you both get the same numbers, so only skill decides. The higher "
                "total takes both wagers; a tie gives them back. A challenge not accepted within 7 days is "
                "cancelled and the wager returned.</p>\n";
        return htmlAnswer(200, "Game Rules", body);
    }

    // The links are relative and resolve beside help.php, so they hold under whatever path the
    // server's pages have.
    Answer help(const PageRequest&) const {
        return htmlAnswer(200, "Questions & Support",
                          "<p>Something not working, or a question about a prize? Write to our support team from "
                          "the e-mail address of your account, with your user name, and we answer within two "
                          "working days.</p>\n<p>Many answers are already in the <a href=\"faqs.php\">FAQ</a>; the "
                          "rules of play are on the <a href=\"game-rules.php\">Game Rules</a> page and the "
                          "conditions of prizes in the <a href=\"terms.php\">Terms &amp; Conditions</a>.</p>\n");
    }

    // Registered under terms.php and actions/terms.php. The text has no relative links, so it
    // reads the same from both.
    Answer terms(const PageRequest&) const { return htmlAnswer(200, "Terms & Conditions", kTermsBody); }

    // The limits quoted here (10 undos a day, 7 days, 4 MB, 2048 pixels) are plain text and must
    // be kept in step by hand with the rules they describe.
    Answer faqs(const PageRequest&) const {
        return htmlAnswer(
            200, "FAQ",
            "<h2>How do I win the daily prize?</h2>\n<p>Score the most points of the day. The day ends at midnight "
            "Eastern time; the winner is announced in the game with a link to claim the prize.</p>\n"
            "<h2>What is the instant jackpot?</h2>\n<p>Fill all 33 slots in one round without an undo or a speed "
            "play.</p>\n"
            "<h2>How do I get more undos?</h2>\n<p>Buy a pack in the shop, watch a video, invite friends from your "
            "address book (one undo for each new number, up to 10 a day), or win a challenge.</p>\n"
            "<h2>Why did my challenge disappear?</h2>\n<p>A challenge not accepted within 7 days is cancelled and "
            "the wager goes back to the challenger.</p>\n"
            "<h2>How do I change my picture?</h2>\n<p>Open your profile and tap your portrait. Pictures up to 4 MB "
            "and 2048 pixels a side are accepted.</p>\n");
    }

    // "user/" and "user/index.php": the claim page of a won game, or the prize page of a claim code.
    Answer user(const PageRequest& p) const {
        // The key is looked for first, because it has to be exchanged for a session before either
        // page is shown. A claim code comes before a game id, the same preference startSession
        // has, so an address with both leads to the prize page before and after the redirect.
        if (p.query.has("key")) return startSession(p);
        if (p.query.has("claim_code")) return prizePage(p.query, p.cookies);
        if (p.query.has("game_id")) return claimPage(p.query, p.cookies, "");
        return htmlAnswer(404, "Not found", "<p>This page does not exist.</p>");
    }

    // The game opens the claim page with the user key in its address. A live key of the won
    // game's owner opens a session (a cookie only the server reads) and sends the browser to the
    // same address without the key; anything else is refused and opens nothing.
    // The prize page of a daily win (a claim code) opens its session the same way, for the
    // winner's live key only.
    Answer startSession(const PageRequest& p) const {
        // With a claim code the game id is not needed and may be missing or malformed; without
        // one, a valid game id is required.
        const bool prize = p.query.has("claim_code");
        const auto id = gameIdOf(p.query);
        if (!prize && !id) return notYours();
        // The token itself goes only into the cookie, while the table gets its hash. sessionUser
        // accepts nothing but tokens of 64 characters, so a change of length here must be made
        // there as well.
        const std::string token = randomHex(32);
        // Stays false when the transaction finds no matching owner and returns early, so no cookie
        // is handed out without a stored session.
        bool opened = false;
        s_.storage.write([&](StoreTx& tx) {
            auto user = prize ? prizeWinner(tx, p.query) : wonGameOwner(tx, p.query, *id);
            if (!user) return;
            const std::int64_t now = s_.clock.nowMs();
            // Clears the expired sessions of all players, not just this one's, each time a session
            // is opened; the index on expires_ms serves this query.
            tx.exec("DELETE FROM web_sessions WHERE expires_ms <= ?", {now});
            // The key hash is copied from the user's row by the statement itself, which ties the
            // session to the key in force at this moment. Rows are keyed by token, so a player may
            // have several sessions at once, say on two devices.
            tx.exec("INSERT INTO web_sessions (token_hash, user_id, key_hash, expires_ms) "
                    "SELECT ?, id, key_hash, ? FROM users WHERE id = ?",
                    {keyHash(token), now + kSessionMs, user->id});
            opened = true;
        });
        if (!opened) return prize ? notYourPrize() : notYours();
        // Rebuilds the query from every field but the key, with "?" before the first and "&"
        // before the rest: key=K, type=win, game_id=7 becomes "?type=win&game_id=7". Names and
        // values are encoded again so that a "&" inside a value does not split it.
        std::string query;
        for (const auto& [name, value] : p.query.fields) {
            if (name == "key") continue;
            query += (query.empty() ? "?" : "&") + urlEncoded(name) + "=" + urlEncoded(value);
        }
        // The public address is joined to paths without a separator, here and in the forms, so it
        // has to end in a slash.
        Answer a = Answer::redirect(s_.publicUrl + std::string(p.path) + query);
        // HttpOnly hides the token from scripts in the page. SameSite=Lax lets the cookie travel
        // when the game or a link opens the page, but not with a form posted from another site.
        std::string cookie = kSessionCookie + "=" + token + "; Path=" + basePath() + "; Max-Age=" +
                             std::to_string(kSessionMs / 1000) + "; HttpOnly; SameSite=Lax";
        // Secure is added only when the public address is https, since a browser does not send
        // such a cookie over plain http and the claim would lose its session. rfind from position
        // 0 tests for the prefix alone.
        if (s_.publicUrl.rfind("https://", 0) == 0) cookie += "; Secure";
        a.headers.emplace_back("Set-Cookie", std::move(cookie));
        a.headers.emplace_back("Referrer-Policy", "no-referrer");
        return a;
    }

    // POST actions/claim.php, "payment_update" (the claim page) and "claim_prize" (the prize page).
    Answer paymentUpdate(const ActionRequest& r) const {
        const auto id = gameIdOf(r.form);
        if (!id) return notYours();
        const std::int64_t gameId = *id;
        // The fields are checked before the write transaction, so a form with mistakes takes no
        // writer. claimPage then shows the form again with the message, after checking by itself
        // that the game belongs to the player.
        const auto details = readDetails(r.form);
        if (!details.error.empty()) return claimPage(r.form, r.cookies, details.error);
        // The two flags carry three outcomes out of the transaction: noPrize for a won game
        // without the jackpot, ok for a stored claim, and neither when the form comes from someone
        // who did not win the game.
        bool ok = false;
        bool noPrize = false;
        s_.storage.write([&](StoreTx& tx) {
            auto user = claimant(tx, r.form, r.cookies, gameId);
            if (!user) return;
            if (!wonJackpot(tx, gameId)) {
                noPrize = true;
                return;
            }
            saveDetails(tx, user->id, details);
            // A game claimed before keeps its claim row, while saveDetails has already replaced
            // the payment details. Sending the form again therefore corrects the details without
            // failing on the recorded claim.
            tx.exec("INSERT OR IGNORE INTO win_claims (game_id, user_id, created_ms) VALUES (?, ?, ?)",
                    {gameId, user->id, s_.clock.nowMs()});
            ok = true;
        });
        if (noPrize) return htmlAnswer(403, "Prize claim", kNoJackpotText);
        if (!ok) return notYours();
        Log::log("server: prize claim received for game " + std::to_string(gameId));
        return thanks("Your claim for game " + std::to_string(gameId) + " was received.", storedMethod(details.method));
    }

    // Only the winner's session claims: a form without it stores nothing.
    Answer claimPrize(const ActionRequest& r) const {
        // A missing claim code becomes the empty string, which sessionIsPrizeWinner refuses.
        const std::string code = r.form.optionalText("claim_code", 64).value_or("");
        bool winner = false;
        // A first check without a writer, done before the fields are read, so that someone else
        // gets the refusal and not hints about the form.
        s_.storage.read([&](StoreTx& tx) { winner = sessionIsPrizeWinner(tx, r.cookies, code); });
        if (!winner) return notYourPrize();
        const auto details = readDetails(r.form);
        if (!details.error.empty()) return prizePage(r.form, r.cookies, details.error);
        bool ok = false;
        s_.storage.write([&](StoreTx& tx) {
            // Checked again under the write, because the session may have expired or the key may
            // have been replaced since the read above.
            if (!sessionIsPrizeWinner(tx, r.cookies, code)) return;
            // Payment details are saved only for a prize still unclaimed; a second form for the
            // same prize changes nothing.
            auto w = tx.one("SELECT user_id FROM winners WHERE claim_code = ? AND claimed = 0", {code});
            if (!w) return;
            saveDetails(tx, w->i64(0), details);
            // The condition on claimed is part of the update, and only one changed row counts as
            // success, so a prize is claimed once.
            ok = tx.exec("UPDATE winners SET claimed = 1 WHERE claim_code = ? AND claimed = 0", {code}) == 1;
        });
        if (!ok) return htmlAnswer(404, "Prize", "<p>This prize link is not valid, or the prize was claimed already.</p>");
        Log::log("server: a daily prize was claimed");
        return thanks("Your prize claim was received. We pay within 30 days.", storedMethod(details.method));
    }

    // The user-record members of the payment details.
    void fill(StoreTx& tx, std::int64_t userId, json& record) const {
        auto d = tx.one("SELECT method, paypal_email, first_name, last_name, address, zip_postal_code, state, country "
                        "FROM payment_details WHERE user_id = ?",
                        {userId});
        // A player who never gave payment details has no row, and the record then goes without
        // these members.
        if (!d) return;
        // Columns are read by position, so the SELECT list and these calls must keep the same
        // order. The method goes out in its stored spelling, such as "Bank", not the form's
        // "bank".
        record._set("payment_method", d->text(0));
        record._set("paypal_email_address", d->text(1));
        record._set("first_name", d->text(2));
        record._set("last_name", d->text(3));
        record._set("address", d->text(4));
        record._set("zip_postal_code", d->text(5));
        record._set("state", d->text(6));
        record._set("country", d->text(7));
    }

private:
    // Payment details as the form has them: method is "paypal", "bank" or "check" once it has
    // passed the checks, and saveDetails and storedDetails convert from and to the stored
    // spelling. A non-empty error means the details must not be saved. storedDetails fills the
    // struct by position, so the order of the members matters.
    struct Details {
        std::string method, email, first, last, address, zip, state, country;
        std::string error;
    };

    // Reads and checks the form without throwing for a bad field: the problem comes back as a
    // sentence in error, and whatever could be read stays in the other members, so the form can be
    // shown again with it.
    static Details readDetails(const Form& f) {
        Details d;
        auto field = [&](const char* name, std::size_t max) {
            try {
                return f.optionalText(name, max).value_or("");
            } catch (const ApiError&) {
                // A refused field comes back empty and leaves its name in the message. Later
                // fields overwrite earlier ones: if first_name and state are both refused, the
                // player is told about state.
                d.error = "Please check the field " + std::string(name) + ".";
                return std::string();
            }
        };
        d.method = field("method", 16);
        d.email = field("paypal_email", 254);
        d.first = field("first_name", 64);
        d.last = field("last_name", 64);
        d.address = field("address", 256);
        d.zip = field("zip_postal_code", 16);
        d.state = field("state", 64);
        d.country = field("country", 64);
        // A refused field looks empty to the checks below, which would then replace the message
        // with a less exact one.
        if (!d.error.empty()) return d;
        // One message at a time, in the order of this chain. A form without a method fails here,
        // as the empty string is none of the three.
        if (d.method != "paypal" && d.method != "bank" && d.method != "check") {
            d.error = "Please choose how we should pay you.";
        } else if (d.first.empty() || d.last.empty()) {
            d.error = "Please enter your first and last name.";
        } else if (d.method != "check" && (d.email.find('@') == std::string::npos || d.email.find(' ') != std::string::npos)) {
            // The e-mail address is required for a bank transfer too, because the transfer is
            // arranged by mail. The test is only for an "@" and no space: "a@b" passes, "a b@c"
            // does not.
            d.error = d.method == "paypal" ? "Please enter the e-mail address of your PayPal account."
                                           : "Please enter the e-mail address we should write to about the transfer.";
        } else if (d.method == "check" && (d.address.empty() || d.zip.empty() || d.country.empty())) {
            // Only a check needs the postal address, and the state may stay empty even then.
            d.error = "Please enter the postal address the check should go to.";
        }
        return d;
    }

    // The method as the user record carries it and the game shows it ("Pay me via PayPal"; "Bank"
    // reads "ACH Bank Transfer").
    static std::string storedMethod(const std::string& formMethod) {
        if (formMethod == "paypal") return "PayPal";
        if (formMethod == "bank") return "Bank";
        // Everything but the two values above ends up here, so callers pass only a method that
        // readDetails has accepted.
        return "Check";
    }
    // Turns the stored spelling back into the form's, so "bank" saved as "Bank" selects "bank"
    // again. Any other text counts as PayPal, which is also what an empty form selects.
    static std::string formMethodOf(const std::string& stored) {
        if (stored == "Bank") return "bank";
        if (stored == "Check") return "check";
        return "paypal";
    }

    // Keeps one row per player, shared by jackpot claims and daily prizes. A later save replaces
    // every column, so a field left blank this time clears what was stored before.
    void saveDetails(StoreTx& tx, std::int64_t userId, const Details& d) const {
        tx.exec("INSERT INTO payment_details (user_id, method, paypal_email, first_name, last_name, address, "
                "zip_postal_code, state, country, updated_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (user_id) DO UPDATE SET method = excluded.method, paypal_email = excluded.paypal_email, "
                "first_name = excluded.first_name, last_name = excluded.last_name, address = excluded.address, "
                "zip_postal_code = excluded.zip_postal_code, state = excluded.state, country = excluded.country, "
                "updated_ms = excluded.updated_ms",
                {userId, storedMethod(d.method), d.email, d.first, d.last, d.address, d.zip, d.state, d.country,
                 s_.clock.nowMs()});
    }

    // The form's "game_id", or nullopt when it is missing or not a game id.
    static std::optional<std::int64_t> gameIdOf(const Form& f) {
        // Values outside 1 to INT64_MAX, such as 0 or -5, are refused like text that is no number.
        // The exception is turned into nullopt so that callers can answer with a page of their
        // own.
        try {
            return f.integer("game_id", 1, INT64_MAX);
        } catch (const ApiError&) {
            return std::nullopt;
        }
    }

    // The path of the server's pages ("/" or "/zorvex/"), which the session cookie is valid for.
    std::string basePath() const {
        const std::size_t scheme = s_.publicUrl.find("://");
        const std::size_t slash = s_.publicUrl.find('/', scheme == std::string::npos ? 0 : scheme + 3);
        return slash == std::string::npos ? "/" : s_.publicUrl.substr(slash);
    }

    // Percent-encodes every byte except letters, digits and "-", "_", ".", "~", so the text can
    // stand as a name or value in a query: "a b&c" becomes "a%20b%26c".
    static std::string urlEncoded(std::string_view text) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        // The bytes are taken as unsigned because a plain char above 127 may be negative, and the
        // shift below would then index outside the digit table. A two-byte UTF-8 letter such as C3
        // A9 comes out as "%C3%A9".
        for (unsigned char c : text) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                c == '.' || c == '~') {
                out.push_back(static_cast<char>(c));
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    }

    // The player of a live claim session: the cookie's token names an unexpired session opened
    // with the account's current key (a new key, after a log-out, ends it).
    std::optional<UserRow> sessionUser(StoreTx& tx, const Form& cookies) const {
        const auto token = cookies.get(kSessionCookie);
        // A cookie of the wrong length cannot be one of ours and is turned away without a query.
        if (!token || token->size() != 64) return std::nullopt;
        // A session ends at its expiry millisecond: it must be strictly later than now here, and
        // startSession deletes those at or before now, so both agree on the boundary.
        auto row = tx.one("SELECT u.id FROM web_sessions s JOIN users u ON u.id = s.user_id AND u.key_hash = s.key_hash "
                          "WHERE s.token_hash = ? AND s.expires_ms > ?",
                          {keyHash(*token), s_.clock.nowMs()});
        if (!row) return std::nullopt;
        return findUserById(tx, row->i64(0));
    }

    // Who claims game `gameId`: the player of the session cookie, or (a form that carries it)
    // the player of the user key, when the game is that player's won game.
    std::optional<UserRow> claimant(StoreTx& tx, const Form& fields, const Form& cookies, std::int64_t gameId) const {
        // A form with a key is judged by that key alone; when the key is wrong, a valid session
        // cookie does not help.
        if (fields.has("key")) return wonGameOwner(tx, fields, gameId);
        auto user = sessionUser(tx, cookies);
        if (!user) return std::nullopt;
        // The same test as in wonGameOwner, so both ways in demand a won game of this player.
        // Whether it also won the jackpot is asked separately, since the page has its own text for
        // that.
        if (!tx.one("SELECT 1 FROM games WHERE id = ? AND user_id = ? AND state = 'W'", {gameId, user->id})) {
            return std::nullopt;
        }
        return user;
    }

    // The winner of the daily prize named by the form's claim code, when the form's key is that
    // player's live key.
    static std::optional<UserRow> prizeWinner(StoreTx& tx, const Form& f) {
        const auto key = f.get("key");
        const auto code = f.get("claim_code");
        // The key and the code are both needed, and an empty code never reaches the query.
        if (!key || !code || code->empty()) return std::nullopt;
        auto user = findUserByKey(tx, *key);
        if (!user) return std::nullopt;
        // Whether the prize is already claimed plays no part here, so the winner can still open
        // the page later and read that it was.
        if (!tx.one("SELECT 1 FROM winners WHERE claim_code = ? AND user_id = ?", {*code, user->id})) return std::nullopt;
        return user;
    }

    // The session cookie is the winner's of the prize with claim code `code`.
    bool sessionIsPrizeWinner(StoreTx& tx, const Form& cookies, const std::string& code) const {
        if (code.empty()) return false;
        auto user = sessionUser(tx, cookies);
        // A session names a player, not a prize, so one opened from a won game also serves for
        // that player's daily prizes. The query ties the code to the player.
        return user && tx.one("SELECT 1 FROM winners WHERE claim_code = ? AND user_id = ?", {code, user->id});
    }

    static Answer notYourPrize() {
        return htmlAnswer(403, "Prize",
                          "<p>This prize link does not belong to this account. Open it from the game's announcement "
                          "of your win.</p>");
    }

    // The owner of game `gameId` when the form's key is that player's live key and the game was won.
    static std::optional<UserRow> wonGameOwner(StoreTx& tx, const Form& f, std::int64_t gameId) {
        const auto key = f.get("key");
        if (!key) return std::nullopt;
        auto user = findUserByKey(tx, *key);
        if (!user) return std::nullopt;
        if (!tx.one("SELECT 1 FROM games WHERE id = ? AND user_id = ? AND state = 'W'", {gameId, user->id})) {
            return std::nullopt;
        }
        return user;
    }

    // A round won with an undo or a speed play, or a challenge round dealt after the opponent had
    // seen its numbers, fills the board but wins no jackpot.
    static bool wonJackpot(StoreTx& tx, std::int64_t gameId) {
        // Asks only about the game, not about whose it is; both callers have let claimant settle
        // that first.
        return tx.one("SELECT 1 FROM games WHERE id = ? AND jackpot = 1", {gameId}).has_value();
    }
    // Used for a refused post and also on the claim page, where it follows the congratulation and
    // takes the place of the form.
    static constexpr const char* kNoJackpotText =
        "<p>This round used an undo or a speed play, or it was a challenge round whose numbers your opponent had "
        "seen first, so it did not win the instant jackpot: there is no prize to claim for it.</p>";

    // One answer for a missing game id, an ended session, a wrong key and another player's game,
    // so it does not tell which of them it was.
    static Answer notYours() {
        return htmlAnswer(403, "Prize claim",
                          "<p>This link is not valid: it does not belong to a won game of this account. Open the "
                          "claim page from the game again.</p>");
    }

    // `method` goes to the game: its in-app browser closes on a message from the page and shows
    // the chosen payment method.
    // The script's data-message is the message (a browser without scripts reads it there).
    static Answer thanks(const std::string& message, const std::string& method) {
        // The script tries the ZorvexBridge object first, then the WebKit message handler; a
        // browser with neither sends nothing and the page just stays open. The method is read from
        // the attribute and not written into the script, so escaping it for HTML is enough.
        return htmlAnswer(200, "Thank you",
                          "<p>" + escape(message) +
                              "</p>\n<p>You can close this page now.</p>\n<script data-message=\"" + escape(method) +
                              "\">\n"
                              "(function(){var m=document.currentScript.getAttribute('data-message');\n"
                              "if(window.ZorvexBridge&&window.ZorvexBridge.postMessage){window.ZorvexBridge.postMessage(m);}\n"
                              "else if(window.webkit&&window.webkit.messageHandlers&&window.webkit.messageHandlers.zorvex)"
                              "{window.webkit.messageHandlers.zorvex.postMessage(m);}})();\n</script>\n"
                              "<p class=\"note\">Payment method: <span id=\"method\">" +
                              escape(method) + "</span></p>");
    }

    // `hidden` is finished HTML, made with hiddenField, and says which action and which win the
    // form belongs to. The values in `d` are plain text and are escaped here.
    std::string detailsForm(const Details& d, const std::string& hidden) const {
        auto input = [](const char* name, const char* label, const std::string& value, const char* type = "text") {
            return std::string("<label for=\"") + name + "\">" + label + "</label>\n<input id=\"" + name + "\" name=\"" +
                   name + "\" type=\"" + type + "\" value=\"" + escape(value) + "\">\n";
        };
        // PayPal is selected whenever the method is neither "check" nor "bank", so exactly one
        // option is marked even for details that are still empty.
        std::string f = "<form method=\"post\" action=\"" + escape(s_.publicUrl + kClaimScript) + "\">\n" + hidden +
                        "<label for=\"method\">How should we pay you?</label>\n<select id=\"method\" name=\"method\">\n"
                        "<option value=\"paypal\"" +
                        std::string(d.method != "check" && d.method != "bank" ? " selected" : "") +
                        ">PayPal</option>\n<option value=\"bank\"" + std::string(d.method == "bank" ? " selected" : "") +
                        ">ACH Bank Transfer (we write to you to set it up)</option>\n<option value=\"check\"" +
                        std::string(d.method == "check" ? " selected" : "") + ">Check by mail</option>\n</select>\n";
        // These names are the ones readDetails asks for, so a field renamed here has to be renamed
        // there.
        f += input("paypal_email", "E-mail address (PayPal account, or for a bank transfer)", d.email, "email");
        f += input("first_name", "First name", d.first);
        f += input("last_name", "Last name", d.last);
        f += input("address", "Street address (for a check)", d.address);
        f += input("zip_postal_code", "ZIP or postal code", d.zip);
        f += input("state", "State or province", d.state);
        f += input("country", "Country", d.country);
        f += "<button type=\"submit\">Claim my prize</button>\n</form>\n";
        return f;
    }

    // Only the value is escaped; the name goes in as given and has to be a plain literal.
    static std::string hiddenField(const char* name, const std::string& value) {
        return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + escape(value) + "\">\n";
    }

    // Gives empty details for a player who has saved none, which shows as a blank form with PayPal
    // selected.
    Details storedDetails(StoreTx& tx, std::int64_t userId) const {
        Details d;
        auto r = tx.one("SELECT method, paypal_email, first_name, last_name, address, zip_postal_code, state, country "
                        "FROM payment_details WHERE user_id = ?",
                        {userId});
        if (r) {
            // Filled by position: the eight columns in the order of the struct's members, then an
            // empty error.
            d = Details{formMethodOf(r->text(0)), r->text(1), r->text(2), r->text(3), r->text(4),
                        r->text(5), r->text(6), r->text(7), ""};
        }
        return d;
    }

    // The win claim page: the key must be the player's live key and the game a won game of theirs.
    Answer claimPage(const Form& q, const Form& cookies, const std::string& error) const {
        const auto id = gameIdOf(q);
        if (!id) return notYours();
        const std::int64_t gameId = *id;
        std::optional<UserRow> user;
        Details d;
        bool claimed = false;
        bool jackpot = false;
        // One read transaction collects everything the page shows, so owner, jackpot, details and
        // claim belong to the same moment. The text is put together after it has ended.
        s_.storage.read([&](StoreTx& tx) {
            user = claimant(tx, q, cookies, gameId);
            if (!user) return;
            jackpot = wonJackpot(tx, gameId);
            d = storedDetails(tx, user->id);
            claimed = tx.one("SELECT 1 FROM win_claims WHERE game_id = ?", {gameId}).has_value();
        });
        if (!user) return notYours();
        // After a mistake the form shows what the player just typed, read again from the posted
        // fields, in place of the stored details.
        if (!error.empty()) d = readDetails(q);
        std::string body = "<p>Congratulations, " + escape(user->username) + "! You filled all 33 slots in game " +
                           std::to_string(gameId) + ".</p>\n";
        if (!jackpot) return htmlAnswer(200, "Round won", body + kNoJackpotText);
        if (auto it = s_.config.prizes.find("jackpot"); it != s_.config.prizes.end()) {
            body += "<p>Instant jackpot: <b>" + escape(dollars(it->second)) + "</b></p>\n";
        }
        // A claimed jackpot keeps its form so that the details can be corrected, unlike a claimed
        // daily prize, whose page in prizePage shows none.
        if (claimed) body += "<p>Your claim was received. You can still correct your payment details below.</p>\n";
        if (!error.empty()) body += "<p class=\"error\">" + escape(error) + "</p>\n";
        // No key in the page: the form is sent with the session cookie.
        const std::string hidden = hiddenField("action", "payment_update") + hiddenField("type", "win") +
                                   hiddenField("game_id", std::to_string(gameId));
        body += detailsForm(d, hidden);
        body += "<p class=\"note\">Prizes are paid under our <a href=\"" + escape(s_.publicUrl) +
                "terms.php\">Terms &amp; Conditions</a>.</p>\n";
        return htmlAnswer(200, "Claim your prize", body);
    }

    // The prize page of a daily win, found by its claim code.
    Answer prizePage(const Form& q, const Form& cookies, const std::string& error = "") const {
        const std::string code = q.get("claim_code").value_or("");
        std::optional<SqlRow> w;
        bool winner = false;
        s_.storage.read([&](StoreTx& tx) {
            winner = sessionIsPrizeWinner(tx, cookies, code);
            w = tx.one("SELECT w.type, w.amount, w.period, w.claimed, u.username FROM winners w JOIN users u ON "
                       "u.id = w.user_id WHERE w.claim_code = ?",
                       {code});
        });
        // Comes before the winner test because an unknown code also leaves `winner` false; the
        // player then reads that the link is not valid, not that it belongs to someone else.
        if (code.empty() || !w) return htmlAnswer(404, "Prize", "<p>This prize link is not valid.</p>");
        if (!winner) return notYourPrize();
        // The amount is printed as the table holds it, with only the "$" put in front, and does
        // not pass through dollars.
        std::string body = "<p>Congratulations, " + escape(w->text(4)) + "! You won the " + escape(w->text(0)) +
                           " prize of " + escape(w->text(2)) + ": <b>$" + escape(w->text(1)) + "</b></p>\n";
        if (w->i64(3) != 0) {
            body += "<p>This prize has been claimed. We pay within 30 days of the claim.</p>\n";
            return htmlAnswer(200, "Your prize", body);
        }
        if (!error.empty()) body += "<p class=\"error\">" + escape(error) + "</p>\n";
        // A first visit starts with a blank form, without the stored details claimPage would fill
        // in; after a mistake it shows what was typed.
        const Details d = error.empty() ? Details{} : readDetails(q);
        body += detailsForm(d, hiddenField("action", "claim_prize") + hiddenField("claim_code", code));
        return htmlAnswer(200, "Your prize", body);
    }

    // Only a reference, so the services have to outlive every handler that holds this object.
    Services& s_;
};

}  // namespace

// The list is built on the first call and lasts as long as the program, so the reference and the
// views into the literals stay valid.
const std::vector<std::string_view>& webMigrations() {
    static const std::vector<std::string_view> migrations = {
        // 1: sessions of the claim page (only a hash of each token is kept).
        R"sql(
CREATE TABLE web_sessions (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  key_hash TEXT NOT NULL,
  expires_ms INTEGER NOT NULL
);
CREATE INDEX web_sessions_expiry ON web_sessions(expires_ms);
)sql",
    };
    return migrations;
}

// Each handler holds its own copy of the shared pointer, so the Pages object lives until the last
// handler is gone, well after this function has returned.
void registerWebPages(Router& router, Services& services) {
    auto pages = std::make_shared<Pages>(services);
    // A merged-away account's claim sessions end with it.
    services.accountMerges.push_back([](StoreTx& tx, std::int64_t from, std::int64_t) {
        // Only the sessions of `from` are deleted; those of the other account in the merge go on.
        tx.exec("DELETE FROM web_sessions WHERE user_id = ?", {from});
    });
    router.page("game-rules.php", [pages](const PageRequest& p) { return pages->gameRules(p); });
    router.page("help.php", [pages](const PageRequest& p) { return pages->help(p); });
    router.page("terms.php", [pages](const PageRequest& p) { return pages->terms(p); });
    router.page("actions/terms.php", [pages](const PageRequest& p) { return pages->terms(p); });
    router.page("faqs.php", [pages](const PageRequest& p) { return pages->faqs(p); });
    router.page("user/", [pages](const PageRequest& p) { return pages->user(p); });
    router.page("user/index.php", [pages](const PageRequest& p) { return pages->user(p); });
    // The action name must equal the hidden "action" value that claimPage writes into its form.
    router.action(kClaimScript, "payment_update", AnswerStyle::Text,
                  [pages](const ActionRequest& r) { return pages->paymentUpdate(r); });
    // Paired in the same way with the hidden field written by prizePage.
    router.action(kClaimScript, "claim_prize", AnswerStyle::Text,
                  [pages](const ActionRequest& r) { return pages->claimPrize(r); });
    // Adds the stored payment details to the user record, so the game can show the chosen method
    // without asking for it separately.
    router.userRecordFiller([pages](StoreTx& tx, std::int64_t userId, json& record) { pages->fill(tx, userId, record); });
}

}  // namespace zorvex::server
