#pragma once
// Fresh random identifiers for the sandboxes (tokens, transaction ids): `bytes` bytes from
// libsodium's CSPRNG, as lower-case hex.
#include <cstddef>
#include <string>

namespace zorvex::sim {

std::string RandomHex(std::size_t bytes);

}  // namespace zorvex::sim
