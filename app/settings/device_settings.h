#pragma once
// The device sandboxes' values kept in the settings asset (assets/AppSettings.json).
#include <string>

namespace zorvex {

struct DeviceSettings {
    // "sandboxPhotoFile": the picture the sandbox photo album offers (a path; empty: none, so a
    // photo change is cancelled). The command line's --photo comes first.
    std::string sandboxPhotoFile;
    // "sandboxContactsFile": the sandbox address book (a JSON file; a relative path is below the
    // assets folder; empty: no address book, so the invitation says it is not available). The
    // command line's --contacts comes first.
    std::string sandboxContactsFile;
    // "inviteWebsite": the web address invitations point at; a shared invitation is this,
    // "app/?invite=" and the player's referral code.
    std::string inviteWebsite;

    // Reads the asset in AppSettings::AssetsFolder(); a missing file or member leaves the default.
    static DeviceSettings Load();
};

}  // namespace zorvex
