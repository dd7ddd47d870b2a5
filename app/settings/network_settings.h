#pragma once
// The network's deployment values kept in the settings asset (assets/AppSettings.json): the
// largest answer body the HTTP client accepts before it fails the transfer, and every
// transfer's time limits, and the largest portrait picture decoded.
#include <cstdint>

namespace zorvex {

struct NetworkSettings {
    std::int64_t httpMaxBodyBytes = 0;  // "httpMaxBodyBytes"; 0 or less: the client's default (8 MB)
    // "httpConnectTimeoutSeconds": a connection not made within it fails; 0 or less: 10 s.
    std::int64_t httpConnectTimeoutSeconds = 0;
    // "httpLowSpeedSeconds": an answer below 1 byte/s for this long fails; 0 or less: 30 s.
    std::int64_t httpLowSpeedSeconds = 0;
    // "portraitMaxPixels": the largest width x height of a portrait decoded; 0 or less: the
    // portrait loader's default.
    std::int64_t portraitMaxPixels = 0;

    // Reads the asset in AppSettings::AssetsFolder(); a missing file or member leaves the default.
    static NetworkSettings Load();
};

}  // namespace zorvex
