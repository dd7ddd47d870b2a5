/*
 * Pairs an answer's arrival on the steady game clock with an estimate of the server's clock at
 * that moment.
 */
#include "net/connection/server_time.h"

#include "net/records/date_time.h"
#include "platform/engine.h"

namespace zorvex {

AnswerTime AnswerTime::arrivedNow(std::string_view dateHeader) {
    using namespace std::chrono;
    const Clock& clock = Engine::current().clock();
    AnswerTime a;
    a.arrival = clock.time();
    const UtcTime device = clock.utcNow();
    a.serverNow = device;
    if (std::optional<DateTime> date = parseHttpDate(dateHeader)) {
        const UtcTime stamped = *date;
        // Stamped 12:00:05, a device at 12:00:06.4 keeps its own reading; one at 12:00:07 takes
        // the server to be at 12:00:05.5.
        if (device >= stamped && device < stamped + seconds(2)) return a;
        a.serverNow = stamped + milliseconds(500);
    }
    return a;
}

}  // namespace zorvex
