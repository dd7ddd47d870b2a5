#pragma once
// Portrait uploads: the client sends a PNG as standard Base64 text. The server never stores what
// it was sent: it decodes the picture, checks it and writes a fresh PNG of its own.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorvex::server {

inline constexpr std::size_t kMaxPortraitBytes = 4u * 1024u * 1024u;  // the decoded PNG file
inline constexpr unsigned kMaxPortraitSide = 2048;                   // pixels, each side

struct Portrait {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> png;  // re-encoded, 8-bit RGBA
};

// The reason a picture was refused, in words the player can read.
struct PortraitRefusal {
    std::string message;
};

// Decodes the Base64 text (white space ignored; a space stands for a '+' that a form lost),
// checks size and dimensions, decodes the PNG and encodes it again.
std::variant<Portrait, PortraitRefusal> decodePortrait(std::string_view base64);

// Encodes 8-bit RGBA pixels (width * height * 4 bytes) as PNG; used by the re-encoder and tests.
std::vector<unsigned char> encodeRgbaPng(const std::vector<unsigned char>& rgba, unsigned width, unsigned height);

}  // namespace zorvex::server
