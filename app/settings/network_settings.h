#pragma once
// The network's deployment values kept in the settings asset (assets/AppSettings.json): the
// largest answer body the HTTP client accepts before it fails the transfer.
#include <cstdint>

namespace zorvex {

struct NetworkSettings {
    std::int64_t httpMaxBodyBytes = 0;  // "httpMaxBodyBytes"; 0 or less: the client's default (8 MB)

    // Reads the asset in AppSettings::AssetsFolder(); a missing file or member leaves the default.
    static NetworkSettings Load();
};

}  // namespace zorvex
