#pragma once
// The address book's test mode: the contacts come from a JSON file, an array of objects with a
// "name" and a "phones" array of texts, read when a page is asked for; each page arrives in the
// next frame. A missing or unreadable file is an empty address book. Tests read which pages
// were asked for.
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/address_book.h"
#include "platform/engine.h"
#include "platform/sim/next_frame_queue.h"

namespace zorvex::sim {

class FileAddressBook final : public AddressBook {
public:
    FileAddressBook(Engine& engine, std::filesystem::path file);

    void setFile(std::filesystem::path file) { file_ = std::move(file); }
    const std::filesystem::path& file() const { return file_; }
    void requestPage(int from, int count) override;

    // Every page asked for: (from, count).
    std::vector<std::pair<int, int>> requests;

    // The whole book as the file holds it (empty when it cannot be read).
    static std::vector<AddressBookContact> Read(const std::filesystem::path& file);

private:
    std::filesystem::path file_;
    NextFrameQueue queue_;
};

}  // namespace zorvex::sim
