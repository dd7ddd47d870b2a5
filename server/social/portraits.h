#pragma once
// Stored portraits: the re-encoded PNG of each upload is a row of the database, so every server
// of the database serves it, whichever one took the upload. A portrait's address is
// "<public url>portraits/<32 hex digits>.png". Uploads from before the table are files of the
// data folder's "portraits" folder and are still served from there.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvex::server {

class Router;
class StoreTx;
struct Services;

inline constexpr std::string_view kPortraitFolder = "portraits";

// Schema of the portrait table: script i brings it from version i to i + 1.
const std::vector<std::string_view>& portraitMigrations();

// A name the upload gives (32 lower-case hex digits and ".png").
bool isPortraitName(std::string_view name);

// Inside a write.
void storePortrait(StoreTx& tx, const std::string& name, const std::vector<unsigned char>& png, std::int64_t nowMs);
// Removes the portrait at `address` when it is one of ours (stored by any server of the
// database): its row, inside a write; any other
// address is left alone. A file from before the table goes once that write is committed.
void removeOwnPortrait(StoreTx& tx, const std::string& address);
void removeOwnPortraitFile(const Services& services, const std::string& address);
// Whether a portrait of that name is stored (a row or a file).
bool portraitExists(StoreTx& tx, const Services& services, const std::string& name);

// Serves GET "portraits/NAME".
void registerPortraitPage(Router& router, Services& services);

}  // namespace zorvex::server
