/*
 * Keeps portraits as database rows and falls back to files in a folder for names without a row.
 * Removal starts from an address, which is cut down to a checked name first, and takes two steps
 * because only the row belongs to the transaction. Lookups and page requests start from a name and
 * try the row before the file.
 */
#include "server/social/portraits.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/core/services.h"
#include "server/http/router.h"
#include "server/storage/storage.h"

namespace zorvex::server {
namespace {

std::filesystem::path folderOf(const Services& s) { return std::filesystem::path(s.config.dataDir) / kPortraitFolder; }

// The name in an address of our portraits, or "" for any other address. Whichever server of the
// database (or earlier base address) wrote it: the random name alone finds the picture.
std::string ownName(const std::string& address) {
    const std::string marker = "/" + std::string(kPortraitFolder) + "/";
    // The last marker counts, so a base address that itself contains a folder of this name still
    // yields the final part. Anything after the name, such as a query, fails the name check and
    // makes the address foreign.
    const auto at = address.rfind(marker);
    if (at == std::string::npos) return {};
    std::string name = address.substr(at + marker.size());
    return isPortraitName(name) ? name : std::string();
}

}  // namespace

const std::vector<std::string_view>& portraitMigrations() {
    static const std::vector<std::string_view> migrations = {
        // 1: the re-encoded PNG of each upload, by the name in its address.
        R"sql(
CREATE TABLE portraits (
  name TEXT PRIMARY KEY,
  png BLOB NOT NULL,
  created_ms INTEGER NOT NULL
);
)sql",
    };
    return migrations;
}

bool isPortraitName(std::string_view name) {
    // 32 digits and a suffix of 4 make 36. The length is tested first because substr(32) throws on
    // a shorter name.
    if (name.size() != 36 || name.substr(32) != ".png") return false;
    for (char c : name.substr(0, 32)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

void storePortrait(StoreTx& tx, const std::string& name, const std::vector<unsigned char>& png, std::int64_t nowMs) {
    // A plain insert: a name already taken breaks the primary key instead of replacing the stored
    // picture.
    tx.exec("INSERT INTO portraits (name, png, created_ms) VALUES (?, ?, ?)",
            {name, std::string(png.begin(), png.end()), nowMs});
}

void removeOwnPortrait(StoreTx& tx, const std::string& address) {
    const std::string name = ownName(address);
    if (name.empty()) return;
    tx.exec("DELETE FROM portraits WHERE name = ?", {name});
}

void removeOwnPortraitFile(const Services& services, const std::string& address) {
    const std::string name = ownName(address);
    if (name.empty()) return;
    // Deleting a file cannot be rolled back, hence the separate step. A missing file is no error,
    // and a failure lands in ec and is dropped.
    std::error_code ec;
    std::filesystem::remove(folderOf(services) / name, ec);
}

bool portraitExists(StoreTx& tx, const Services& services, const std::string& name) {
    if (tx.one("SELECT 1 FROM portraits WHERE name = ?", {name})) return true;
    std::error_code ec;
    return std::filesystem::exists(folderOf(services) / name, ec);
}

void registerPortraitPage(Router& router, Services& services) {
    router.pagePrefix(std::string(kPortraitFolder) + "/", [&services](const PageRequest& r) {
        // Skips the folder name and its slash, 9 + 1 = 10 characters.
        const std::string name(r.path.substr(kPortraitFolder.size() + 1));
        if (!isPortraitName(name)) return Answer::notFound();
        std::optional<std::string> png;
        services.storage.read([&](StoreTx& tx) {
            if (auto row = tx.one("SELECT png FROM portraits WHERE name = ?", {name})) png = row->text(0);
        });
        if (!png) {
            std::ifstream in(folderOf(services) / name, std::ios::binary);
            if (!in) return Answer::notFound();
            std::ostringstream bytes;
            bytes << in.rdbuf();
            png = bytes.str();
        }
        Answer a;
        a.contentType = "image/png";
        a.body = std::move(*png);
        return a;
    });
}

}  // namespace zorvex::server
