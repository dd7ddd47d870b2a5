#pragma once
// Speed play on the game screen: 33 seconds in which a number that fits nowhere only means
// spinning again. The server grants it two ways, both read from a settled spin: a free speed
// play earned by points (offered when the next tile is placed, or saved for later behind the
// speed button), and an offer when the dealt number ends in 33 (also the round's first number,
// from the new game's answer). Starting one asks the server for its window ("speedplay"); the
// big tile counts it down and a dialog closes it. Times come from the server and are counted on
// the game's steady clock from the moment each answer arrived, never on this device's wall
// clock, so a device clock that is wrong by minutes or hours neither shortens nor stretches the
// window, nor mistakes a running window for an offer.
//
// Children: "Button" (the speed button; its "Particles" play while it shows).
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "net/connection/server_time.h"
#include "platform/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class SpeedPlayControl : public scene::Behaviour {
public:
    using UtcTime = std::chrono::system_clock::time_point;

    static SpeedPlayControl* instance;

    static constexpr scene::BoundChild kButton{"Button", "Button"};
    static constexpr scene::BoundChild kParticles{"Button/Particles", "", true};
    static constexpr std::array kBoundChildren{kButton, kParticles};

    static constexpr const char* TITLE = "SPEED PLAY!";
    static constexpr const char* BEGIN = "BEGIN SPEED PLAY";
    static constexpr const char* SAVE = "SAVE FOR LATER";
    static constexpr const char* SKIP = "SKIP";
    static constexpr const char* END_TITLE = "SPEED PLAY";
    static constexpr const char* CONTINUE = "CONTINUE ROUND";
    static constexpr const char* ERROR_TITLE = "Error";
    static constexpr const char* ERROR_MESSAGE = "Unable to start speed play";
    // An answer's speed play time further ahead than this is an offer, not a running window.
    static constexpr double OFFER_AHEAD = 3600.0;

    // What a settled spin's speed play fields mean: a free speed play granted (with or
    // without a running window's end), the tile-ending-in-33 offer (an end more than an hour
    // ahead on the server's clock), a running window's end, or nothing.
    struct Reading {
        bool free = false;
        bool offer = false;
        std::optional<UtcTime> windowEnd;
    };
    static Reading Read(bool freespeed, std::optional<UtcTime> speedend, const AnswerTime& at);
    // Acts on a settled spin's reading (`at`: when its answer arrived, and the server's clock
    // then): a free speed play becomes pending, a running window's end is taken over, or the
    // offer opens.
    static void TakeAnswer(bool freespeed, std::optional<UtcTime> speedend, const AnswerTime& at);
    // Offers the pending free speed play (also the speed button's tap).
    static void OnSpeedButton();

    // Seconds left of the running window as the big tile counts it; none when none runs.
    static std::optional<double> Remaining();
    static bool ButtonShowing();

    // The offers' messages: the jackpot warning until a speed play was used this round.
    static std::string FreeMessage(bool warnJackpot);
    static std::string OfferMessage(bool warnJackpot);
    // The countdown's texts for `remaining` seconds: whole seconds with a point, hundredths.
    static std::pair<std::string, std::string> CountdownTexts(double remaining);

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    enum class Kind { Free, Offer };
    void offer(Kind kind);
    void begin(Kind kind);
    Routine startWindow(Kind kind);
    void setWindow(UtcTime end, double endsAt);
    void showButton(bool show);
    void onPlaced();
    void onScoreChange();
    void onStateChange();
    void endWindow();

    scene::Node* button_ = nullptr;
    scene::Node* particles_ = nullptr;
    // The window the board's SpeedPlayTimer names, and when it ends on the steady clock. A
    // timer the board cleared or replaced (the round ended) means no window.
    UtcTime timerSeen_{};
    double endsAt_ = 0;
    bool starting_ = false;
    EventTokens events_;
};

}  // namespace zorvex::board
