#pragma once
// The end of a game day: at midnight in the game's time zone the day's leader wins the daily
// prize (and at the end of Sunday the week's leader the weekly one). Idempotent: a day is closed
// once, however often this runs, and days missed while the server was down are closed on start.
#include <cstdint>
#include <string>

namespace zorvex::server {

struct Services;
class StoreTx;

// Closes every day before today not closed yet; returns true when it closed any.
bool closePastDays(Services& services);
// The same inside an open write transaction (the one that holds the periodic lease).
bool closePastDays(Services& services, StoreTx& tx);

}  // namespace zorvex::server
