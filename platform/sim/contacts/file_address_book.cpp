/*
 * Serves contacts from a JSON file one page at a time. requestPage notes the request, reads the
 * file afresh, cuts out the range and queues it for pageEvent. A range or file that gives nothing
 * is answered with an empty page, so the game is not left waiting.
 */
#include "platform/sim/contacts/file_address_book.h"

#include <fstream>
#include <sstream>

#include "platform/json/json.h"
#include "platform/log.h"

namespace zorvex::sim {

FileAddressBook::FileAddressBook(Engine& engine, std::filesystem::path file) : file_(std::move(file)), queue_(engine) {}

// An unset path is quietly an empty book, while a file that cannot be opened or parsed also logs a
// warning.
std::vector<AddressBookContact> FileAddressBook::Read(const std::filesystem::path& file) {
    std::vector<AddressBookContact> out;
    if (file.empty()) return out;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::warning("address book: the contacts file cannot be opened");
        return out;
    }
    std::ostringstream text;
    text << in.rdbuf();
    json doc;
    try {
        doc = json::JSONParse(text.str());
    } catch (const JsonError& e) {
        Log::warning(std::string("address book: the contacts file is not JSON: ") + e.what());
        return out;
    }
    // The type test in the condition makes a document that is not an array yield no contacts.
    for (std::size_t i = 0; i < doc.length() && doc.type() == jsonType::_array; ++i) {
        const json c = doc.value(i);
        if (c.type() != jsonType::_object) continue;
        AddressBookContact contact{c.getString("name"), {}};
        const json phones = c.getArray("phones");
        for (std::size_t k = 0; k < phones.length(); ++k)
            if (phones.value(k).type() == jsonType::_string) contact.phones.push_back(phones.value(k).string_value());
        out.push_back(std::move(contact));
    }
    return out;
}

void FileAddressBook::requestPage(int from, int count) {
    requests.emplace_back(from, count);
    std::vector<AddressBookContact> page;
    // `from` counts from 1: from 3 with count 2 gives the indexes 2 and 3.
    if (from >= 1 && count > 0) {
        std::vector<AddressBookContact> all = Read(file_);
        const auto start = static_cast<std::size_t>(from - 1);
        for (std::size_t i = start; i < all.size() && i < start + static_cast<std::size_t>(count); ++i)
            page.push_back(std::move(all[i]));
    }
    queue_.later([this, page = std::move(page)] { pageEvent.raise(page); });
}

}  // namespace zorvex::sim
