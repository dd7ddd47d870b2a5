/*
 * Hex-encodes bytes drawn from libsodium, two characters for each byte.
 */
#include "platform/sim/random_hex.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace zorvex::sim {

std::string RandomHex(std::size_t bytes) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a closing NUL: 4 bytes need room for 9 characters, and pop_back()
    // leaves 8.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

}  // namespace zorvex::sim
