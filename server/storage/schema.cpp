#include "server/storage/storage.h"

namespace zorvex::server {

// Each entry is one migration, applied in its own transaction; the schema version (SQLite's
// user_version) counts the entries applied. Never edit an entry that has shipped: append.
const std::vector<std::string_view>& schemaMigrations() {
    static const std::vector<std::string_view> migrations = {
        // 1: accounts, codes, games, day totals, winners, settings of the running server.
        R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL,
  username_lc TEXT NOT NULL UNIQUE,
  phone TEXT UNIQUE,
  phone_verified INTEGER NOT NULL DEFAULT 0,
  email TEXT NOT NULL DEFAULT '',
  password_hash TEXT,
  key_hash TEXT UNIQUE,
  undos INTEGER NOT NULL DEFAULT 0,
  referral_code TEXT UNIQUE,
  referrer INTEGER NOT NULL DEFAULT 0,
  profile_image TEXT NOT NULL DEFAULT '',
  version TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL,
  last_login_ms INTEGER NOT NULL DEFAULT 0,
  games_played INTEGER NOT NULL DEFAULT 0,
  review_prompt INTEGER NOT NULL DEFAULT 0,
  rating INTEGER NOT NULL DEFAULT 0,
  granted_free_undos INTEGER NOT NULL DEFAULT 0,
  suspended INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE phone_codes (
  phone TEXT PRIMARY KEY,
  code_hash BLOB NOT NULL,
  expires_ms INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE code_sends (
  phone TEXT NOT NULL,
  sent_ms INTEGER NOT NULL
);
CREATE INDEX code_sends_phone ON code_sends(phone, sent_ms);
CREATE TABLE games (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  challenge_id INTEGER,
  day TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL,
  seed TEXT NOT NULL,
  draws INTEGER NOT NULL DEFAULT 0,
  board TEXT NOT NULL,
  pending INTEGER NOT NULL DEFAULT 0,
  pending_in_speed INTEGER NOT NULL DEFAULT 0,
  state TEXT NOT NULL,
  undos_used INTEGER NOT NULL DEFAULT 0,
  free_undo_used INTEGER NOT NULL DEFAULT 0,
  speed_offer_ms INTEGER NOT NULL DEFAULT 0,
  speed_end_ms INTEGER NOT NULL DEFAULT 0,
  speed_used INTEGER NOT NULL DEFAULT 0,
  free_speed INTEGER NOT NULL DEFAULT 0,
  score INTEGER NOT NULL DEFAULT 0,
  bonus INTEGER NOT NULL DEFAULT 0,
  points INTEGER NOT NULL DEFAULT 0,
  counted INTEGER NOT NULL DEFAULT 0,
  jackpot INTEGER NOT NULL DEFAULT 0,
  last_tile INTEGER NOT NULL DEFAULT 0,
  last_answer TEXT NOT NULL DEFAULT ''
);
CREATE INDEX games_user_day ON games(user_id, day);
CREATE TABLE day_scores (
  day TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  total INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL,
  last_game INTEGER NOT NULL,
  PRIMARY KEY (day, user_id)
);
CREATE INDEX day_scores_rank ON day_scores(day, total DESC, updated_ms ASC);
CREATE TABLE winners (
  id INTEGER PRIMARY KEY,
  type TEXT NOT NULL,
  period TEXT NOT NULL,
  user_id INTEGER NOT NULL,
  game_id INTEGER NOT NULL DEFAULT 0,
  score INTEGER,
  amount TEXT NOT NULL,
  claim_code TEXT UNIQUE,
  claimed INTEGER NOT NULL DEFAULT 0,
  added_ms INTEGER NOT NULL,
  UNIQUE (type, period)
);
CREATE TABLE meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql",
        // 2: the client's name for the new-game chain that made a game, so that a repeated
        // request of the chain (its answer was lost) gets that game instead of a second one.
        R"sql(
ALTER TABLE games ADD COLUMN request_key TEXT NOT NULL DEFAULT '';
CREATE INDEX games_by_request_key ON games (user_id, request_key);
)sql",
        // 3: what money rules need. Games: whether another account had seen one of the round's
        // numbers before it was dealt here (a challenge round dealt after the opponent's: no
        // jackpot, not on the day's board), when the last number was dealt (the spin interval),
        // and the last undo or speed play with its answer (a repeated request is answered
        // again). Users: the part of the starting undos not spent yet (never moved by a merge),
        // whether the account has had its starting undos (an account made before this had them
        // at sign-up), and the phone numbers that have had them.
        R"sql(
ALTER TABLE games ADD COLUMN foreseen INTEGER NOT NULL DEFAULT 0;
ALTER TABLE games ADD COLUMN dealt_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE games ADD COLUMN last_paid TEXT NOT NULL DEFAULT '';
ALTER TABLE games ADD COLUMN last_paid_answer TEXT NOT NULL DEFAULT '';
CREATE INDEX games_challenge_seed ON games(seed) WHERE challenge_id IS NOT NULL;
CREATE INDEX games_lost ON games(day) WHERE state = 'L';
ALTER TABLE users ADD COLUMN gift_undos INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN gift_given INTEGER NOT NULL DEFAULT 1;
CREATE TABLE phone_gifts (
  phone TEXT PRIMARY KEY,
  given_ms INTEGER NOT NULL
);
INSERT INTO phone_gifts (phone, given_ms) SELECT phone, created_ms FROM users WHERE phone IS NOT NULL;
)sql",
        // 4: a phone sign-up is shown under a generated name until its owner chooses one (those
        // still named by their phone number are renamed when the accounts start); a code is for
        // one account, the one it was asked for.
        R"sql(
ALTER TABLE users ADD COLUMN name_chosen INTEGER NOT NULL DEFAULT 1;
UPDATE users SET name_chosen = 0 WHERE phone IS NOT NULL AND username = phone AND password_hash IS NULL;
ALTER TABLE phone_codes ADD COLUMN user_id INTEGER NOT NULL DEFAULT 0;
)sql",
        // 5: a player's games in play, found without walking every game they ever played.
        R"sql(
CREATE INDEX games_open ON games(user_id) WHERE state = 'P';
)sql",
        // 6: many servers on one database. Work that must run on one server at a time is done
        // by the holder of its lease; the feeds that holder builds are kept here, so that every
        // server serves the same documents; failed sign-ins are counted here, so that guesses
        // spread over the servers are counted together. Development servers also keep the codes
        // of their dev outbox here (a real deployment sends them and keeps none). The day totals a
        // server's board in memory takes from the others are found by their time.
        R"sql(
CREATE TABLE leases (
  name TEXT PRIMARY KEY,
  holder TEXT NOT NULL,
  expires_ms INTEGER NOT NULL
);
CREATE TABLE feeds (
  name TEXT PRIMARY KEY,
  body TEXT NOT NULL,
  generated_ms INTEGER NOT NULL
);
CREATE TABLE login_failures (
  subject TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  last_ms INTEGER NOT NULL
);
CREATE INDEX day_scores_changed ON day_scores(day, updated_ms);
CREATE TABLE dev_outbox (
  phone TEXT PRIMARY KEY,
  code TEXT NOT NULL
);
)sql",
    };
    return migrations;
}

}  // namespace zorvex::server
