#pragma once
// The rules behind the challenge row, kept apart from its views: the display order of the
// player's challenges, the state each slot shows (label, colours, picture opacity), the wager
// steps of the set-up dialog and the pop-in of the five slots. Pure functions; main thread or not.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "net/records/challenge_payload.h"
#include "platform/scene/types.h"

namespace zorvex::home {

// The label colours of the row (text colour, frame colour).
// Every text stays readable on its frame (a contrast of at least 4.4 to 1): white on a deeper
// blue than the light #11BAFF of old (2.2 to 1), brown on yellow, dark green on green, and white
// on a deeper red for a lost challenge (brown on coral read at 1.6 to 1).
struct SlotColours {
    scene::Color waitingLabel = scene::Color::white();
    scene::Color waitingColor{0, 0.4509804f, 0.8f, 1};
    scene::Color selectedLabel{0.5882353f, 0.3529412f, 0, 1};
    scene::Color selectedColor{1, 0.9019608f, 0.23137255f, 1};
    scene::Color wonLabel{0.1176471f, 0.3019608f, 0, 1};
    scene::Color wonColor{0.3529412f, 0.8901961f, 0.02745098f, 1};
    scene::Color loseLabel = scene::Color::white();
    scene::Color loseColor{0.7372549f, 0.2196078f, 0.1647059f, 1};
    // A settled tie: white on slate, apart from the yellow of a challenge still in play.
    scene::Color tieLabel = scene::Color::white();
    scene::Color tieColor{0.3137255f, 0.3764706f, 0.4392157f, 1};
};

struct SlotState {
    std::string label;
    scene::Color text;
    scene::Color frame;
    float alpha = 1;  // the other player's picture
};

inline constexpr int kMaxSlots = 5;
inline constexpr const char* kExpiredLabel = "Expired";
inline constexpr const char* kTieLabel = "TIE";

// 2 for a request not yet answered, 1 for a declined or finished challenge, 3 for one in play.
std::int32_t ChallengePriority(const ChallengeActivePayload& c);

// Sets each record's priority and orders them highest first.
void SortByPriority(std::vector<ChallengeActivePayload>& slots);

// What the slot of `c` shows to the player `myId`.
SlotState SlotStateFor(const ChallengeActivePayload& c, std::int32_t myId, const SlotColours& colours = {});

// A request nobody accepted in time: the server shows it declined, with the reason.
bool IsExpired(const ChallengeActivePayload& c);
// What a tap on an expired challenge tells the player `myId`: the challenger that the wager came
// back, the opponent that the challenge can no longer be accepted.
std::string ExpiredMessage(const ChallengeActivePayload& c, std::int32_t myId);

// A challenge the server settled with equal totals: finished, no winner, both wagers returned.
bool IsSettledTie(const ChallengeActivePayload& c);
// What a tap on a settled tie tells the player.
std::string TieMessage(const ChallengeActivePayload& c, std::int32_t myId);

// A request of the player `myId` that expired: its wager is due back on the player's balance.
bool IsOwnExpiredRequest(const ChallengeActivePayload& c, std::int32_t myId);

// The rounds played and total score of the player `myId` and of the other party.
struct ChallengeSides {
    std::int32_t myRounds = 0, myScore = 0, theirRounds = 0, theirScore = 0;
    bool iAmChallenger = false;
};
ChallengeSides SidesOf(const ChallengeActivePayload& c, std::int32_t myId);

// The player may play a round: the other party has played at least as many and the player has
// rounds left.
bool CanPlayRound(const ChallengeActivePayload& c, std::int32_t myId);

// The set-up dialog's wager buttons: never above the player's undos, then never above the
// opponent's; never below 1.
std::int32_t WagerUp(std::int32_t wager, std::int32_t myUndos, std::int32_t opponentUndos);
std::int32_t WagerDown(std::int32_t wager);
// A request may only go out with a wager the player's balance covers.
bool WagerAllowed(std::int32_t wager, std::int32_t myUndos);

// The slots pop in one after the other: each value grows by 4 per second from its start below 0
// and the slot's scale follows it between 0 and 1.
class SlotPopIn {
public:
    // Advances by `dt` seconds; false once every slot has reached full size.
    bool step(float dt);
    // The scale of slot `i` now (0 until its turn).
    float scale(int i) const;
    bool running() const { return running_; }

private:
    std::array<float, kMaxSlots> values_{-2.f, -2.5f, -3.f, -3.5f, -4.f};
    bool running_ = true;
};

}  // namespace zorvex::home
