#include "server/social/social.h"

namespace zorvex::server {

// Each entry is one migration of the social tables. Never edit an entry that has shipped: append.
const std::vector<std::string_view>& socialMigrations() {
    static const std::vector<std::string_view> migrations = {
        // 1: friends, follows, invitations, rewarded videos, challenges and their rounds.
        R"sql(
CREATE TABLE friends (
  user_id INTEGER NOT NULL REFERENCES users(id),
  friend_id INTEGER NOT NULL REFERENCES users(id),
  created_ms INTEGER NOT NULL,
  PRIMARY KEY (user_id, friend_id)
);
CREATE TABLE follows (
  follower_id INTEGER NOT NULL REFERENCES users(id),
  followed_id INTEGER NOT NULL REFERENCES users(id),
  created_ms INTEGER NOT NULL,
  PRIMARY KEY (follower_id, followed_id)
);
CREATE INDEX follows_followed ON follows(followed_id);
CREATE TABLE invited_phones (
  phone TEXT PRIMARY KEY,
  sender_id INTEGER NOT NULL REFERENCES users(id),
  day TEXT NOT NULL,
  credited INTEGER NOT NULL,
  sent_ms INTEGER NOT NULL
);
CREATE INDEX invited_phones_sender ON invited_phones(sender_id, day);
CREATE TABLE ad_rewards (
  user_id INTEGER NOT NULL REFERENCES users(id),
  day TEXT NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (user_id, day)
);
CREATE TABLE challenges (
  id INTEGER PRIMARY KEY,
  challenger_id INTEGER NOT NULL REFERENCES users(id),
  opponent_id INTEGER NOT NULL REFERENCES users(id),
  wager INTEGER NOT NULL,
  status TEXT NOT NULL,
  seed TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  answered_ms INTEGER NOT NULL DEFAULT 0,
  finished_ms INTEGER NOT NULL DEFAULT 0,
  winner_id INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX challenges_challenger ON challenges(challenger_id, created_ms);
CREATE INDEX challenges_opponent ON challenges(opponent_id, created_ms);
CREATE INDEX challenges_status ON challenges(status, created_ms);
CREATE TABLE challenge_rounds (
  challenge_id INTEGER NOT NULL REFERENCES challenges(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  round INTEGER NOT NULL,
  game_id INTEGER NOT NULL UNIQUE,
  score INTEGER NOT NULL,
  ended_ms INTEGER NOT NULL,
  PRIMARY KEY (challenge_id, user_id, round)
);
CREATE TABLE purchases (
  transaction_id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  product_id TEXT NOT NULL,
  undos INTEGER NOT NULL,
  store TEXT NOT NULL,
  created_ms INTEGER NOT NULL
);
CREATE TABLE payment_details (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  method TEXT NOT NULL,
  paypal_email TEXT NOT NULL,
  first_name TEXT NOT NULL,
  last_name TEXT NOT NULL,
  address TEXT NOT NULL,
  zip_postal_code TEXT NOT NULL,
  state TEXT NOT NULL,
  country TEXT NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE TABLE win_claims (
  game_id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  created_ms INTEGER NOT NULL
);
)sql",
        // 2: how much of each held wager came from its player's starting gift, which it goes
        // back to when the wager is returned; and how much of it is forfeit, because the account
        // that put it up was merged away (a merge never moves a starting gift).
        R"sql(
ALTER TABLE challenges ADD COLUMN challenger_gift INTEGER NOT NULL DEFAULT 0;
ALTER TABLE challenges ADD COLUMN opponent_gift INTEGER NOT NULL DEFAULT 0;
ALTER TABLE challenges ADD COLUMN challenger_forfeit INTEGER NOT NULL DEFAULT 0;
ALTER TABLE challenges ADD COLUMN opponent_forfeit INTEGER NOT NULL DEFAULT 0;
)sql",
    };
    return migrations;
}

}  // namespace zorvex::server
