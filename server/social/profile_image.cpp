/*
 * Turns uploaded Base64 text into a freshly encoded PNG, or into a refusal with a message for the
 * user. The text is cleaned, decoded, checked for size and signature, opened for its dimensions,
 * expanded to RGBA pixels and encoded again. Bad input comes back as a PortraitRefusal, while a
 * failing library setup or encoder throws.
 */
#include "server/social/profile_image.h"

#include <png.h>
#include <sodium.h>

#include <stdexcept>

namespace zorvex::server {
namespace {

// Every Base64 character that is not white space; a space is a '+' turned into a space by a
// form encoder that did not escape it.
std::string cleanBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ') out.push_back('+');
        else if (c != '\r' && c != '\n' && c != '\t') out.push_back(c);
    }
    return out;
}

// Frees a png_image whatever happens on the way out.
struct ImageGuard {
    png_image& image;
    ~ImageGuard() { png_image_free(&image); }
};

}  // namespace

std::vector<unsigned char> encodeRgbaPng(const std::vector<unsigned char>& rgba, unsigned width, unsigned height) {
    // Four bytes a pixel without row padding: 100 by 50 needs exactly 20000. The encoder gets no
    // buffer length, so a shorter buffer would be read past its end.
    if (rgba.size() != static_cast<std::size_t>(width) * height * 4) throw std::invalid_argument("pixel buffer size");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no output buffer this call only works out the encoded size; the second call writes the
    // bytes and sets size to the count written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    }
    std::vector<unsigned char> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    }
    out.resize(size);
    return out;
}

std::variant<Portrait, PortraitRefusal> decodePortrait(std::string_view base64) {
    const std::string text = cleanBase64(base64);
    if (text.empty()) return PortraitRefusal{"No picture was sent."};
    // Base64 carries 3 bytes in 4 characters: refuse an oversized picture before decoding it.
    if (text.size() / 4 * 3 > kMaxPortraitBytes + 3) return PortraitRefusal{"The picture is larger than 4 MB."};

    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    // The extra 3 bytes leave room for an incomplete last group: 10 characters give 2 * 3 + 3 = 9.
    std::vector<unsigned char> file(text.size() / 4 * 3 + 3);
    std::size_t fileSize = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder can succeed and stop at the first character it does not
    // know, so end must also have reached the end of the text.
    if (sodium_base642bin(file.data(), file.size(), text.data(), text.size(), nullptr, &fileSize, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return PortraitRefusal{"The picture is not valid Base64 text."};
    }
    file.resize(fileSize);
    // The exact limit. The estimate before decoding counts padding as data (4 bytes become 8
    // characters, estimated as 6), which is why it allows 3 bytes more.
    if (file.size() > kMaxPortraitBytes) return PortraitRefusal{"The picture is larger than 4 MB."};
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) return PortraitRefusal{"The picture is not a PNG."};

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ImageGuard guard{image};
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        return PortraitRefusal{"The picture is not a readable PNG."};
    }
    // Only the header has been read so far, so oversized dimensions are refused before the pixel
    // buffer is allocated. The guard releases the open image on this return.
    if (image.width == 0 || image.height == 0 || image.width > kMaxPortraitSide || image.height > kMaxPortraitSide) {
        return PortraitRefusal{"The picture is larger than 2048 pixels on a side."};
    }
    // Set before PNG_IMAGE_SIZE, which computes the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        return PortraitRefusal{"The picture is not a readable PNG."};
    }
    Portrait p;
    p.width = image.width;
    p.height = image.height;
    // Only pixels are passed on, so text chunks and other extras of the upload do not reach the
    // stored picture.
    p.png = encodeRgbaPng(pixels, p.width, p.height);
    return p;
}

}  // namespace zorvex::server
