/*
 * Passes Base64 text to decodePortrait and checks which side of the result comes back: a Portrait
 * with its size and PNG bytes, or a PortraitRefusal with a message. The pictures are built in
 * memory with encodeRgbaPng, then damaged or padded where a test needs it, and turned into text by
 * base64(). An accepted picture is read back through libpng so that its pixels can be compared
 * with the source.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sodium.h>

#include <string>
#include <variant>
#include <vector>

#include "server/social/profile_image.h"

namespace zorvex::server {
namespace {

std::string base64(const std::vector<unsigned char>& bytes) {
    // sodium_init returns 1 when the library is already set up, so repeated calls pass too.
    EXPECT_GE(sodium_init(), 0);
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // The length from libsodium counts the closing NUL, which would otherwise become part of the
    // text: 3 bytes give a length of 5, of which 4 are characters.
    out.pop_back();
    return out;
}

std::vector<unsigned char> pixels(unsigned w, unsigned h) {
    std::vector<unsigned char> p(static_cast<std::size_t>(w) * h * 4);
    // As 37 is odd, the bytes run through all 256 values before repeating (0, 37, 74, ...). Colour
    // and alpha both vary, so swapped channels or lost alpha would show.
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<unsigned char>((i * 37) & 0xff);
    return p;
}

// Reads a PNG back into RGBA pixels.
std::vector<unsigned char> readPng(const std::vector<unsigned char>& file, unsigned& w, unsigned& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
    // Has to be set between the two read calls: PNG_IMAGE_SIZE depends on the format, and four
    // bytes per pixel match what pixels() makes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> out(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, out.data(), 0, nullptr));
    w = image.width;
    h = image.height;
    return out;
}

TEST(SocialPortrait, APngIsDecodedAndReencodedWithTheSamePixels) {
    const auto original = pixels(40, 30);
    const auto file = encodeRgbaPng(original, 40, 30);
    std::string text = base64(file);
    // A form encoder that left '+' unescaped turns it into a space; line breaks are ignored.
    for (char& c : text) {
        if (c == '+') c = ' ';
    }
    // Position 10 is inside the third group of four characters, so the break splits a group
    // instead of falling between two.
    text.insert(10, "\r\n");
    const auto result = decodePortrait(text);
    // The message is evaluated only on failure, when the result holds the refusal; on success that
    // std::get would throw.
    ASSERT_TRUE(std::holds_alternative<Portrait>(result)) << std::get<PortraitRefusal>(result).message;
    const Portrait& p = std::get<Portrait>(result);
    EXPECT_EQ(p.width, 40u);
    EXPECT_EQ(p.height, 30u);
    unsigned w = 0, h = 0;
    // Compares pixels, not file bytes, since encoding again may compress them differently.
    EXPECT_EQ(readPng(p.png, w, h), original);
}

TEST(SocialPortrait, RefusedPictures) {
    auto file = encodeRgbaPng(pixels(8, 8), 8, 8);
    auto truncated = file;
    truncated.resize(truncated.size() / 2);
    auto badCrc = file;
    badCrc[40] ^= 0x55;  // inside the image data chunk
    // A PNG that is small as a file but too wide.
    const auto wide = encodeRgbaPng(std::vector<unsigned char>(2049u * 4, 0), 2049, 1);
    // The same 2049 pixels stood upright, so the height is tested apart from the width.
    const auto tall = encodeRgbaPng(std::vector<unsigned char>(2049u * 4, 0), 1, 2049);
    // More than 4 MB once decoded, whatever it holds.
    std::vector<unsigned char> huge = file;
    // One byte over the limit. The front is still the readable PNG, so only the length can be the
    // reason for the refusal.
    huge.resize(kMaxPortraitBytes + 1, 0);

    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", "No picture was sent."},
        {"not Base64", "****", "The picture is not valid Base64 text."},
        {"a JPEG", base64({0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F', 0}), "The picture is not a PNG."},
        {"a truncated PNG", base64(truncated), "The picture is not a readable PNG."},
        {"a damaged PNG", base64(badCrc), "The picture is not a readable PNG."},
        {"2049 pixels wide", base64(wide), "The picture is larger than 2048 pixels on a side."},
        {"2049 pixels tall", base64(tall), "The picture is larger than 2048 pixels on a side."},
        {"over 4 MB", base64(huge), "The picture is larger than 4 MB."},
    };
    for (const Case& c : cases) {
        const auto result = decodePortrait(c.text);
        ASSERT_TRUE(std::holds_alternative<PortraitRefusal>(result)) << c.name;
        // The exact text matters: a picture refused for some other reason would otherwise pass.
        EXPECT_EQ(std::get<PortraitRefusal>(result).message, c.message) << c.name;
    }
}

// Exactly 2048 wide, the counterpart of the 2049 rows above: the limit itself is still allowed.
TEST(SocialPortrait, ALargestAllowedPictureIsAccepted) {
    const auto file = encodeRgbaPng(std::vector<unsigned char>(2048u * 4, 200), 2048, 1);
    const auto result = decodePortrait(base64(file));
    ASSERT_TRUE(std::holds_alternative<Portrait>(result));
    EXPECT_EQ(std::get<Portrait>(result).width, 2048u);
}

}  // namespace
}  // namespace zorvex::server
