/*
 * Turns UTF-8 text into UTF-16 for ICU, brings it to NFC, and derives from that either a name fit
 * to store or the key that names are compared by. checkName and nameKey share the same two steps,
 * decode and then nfc, so a name and its key start from one form. Failure travels as std::nullopt
 * until the public function turns it into a refusal or, for a key, the unchanged input.
 */
#include "server/tables/names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace zorvex::server {
namespace {

std::optional<icu::UnicodeString> decode(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // This first call only measures: with no buffer, ICU reports an overflow along with the length
    // needed, so that one failure is expected here. Malformed UTF-8 gives a different failure.
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString out;
    if (length == 0) return out;
    // ICU functions do nothing when handed a failed status, so the overflow has to be cleared
    // before the real conversion.
    status = U_ZERO_ERROR;
    UChar* buffer = out.getBuffer(length);
    u_strFromUTF8(buffer, length, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    // The buffer is released on failure too, because the string cannot be used while it is open.
    out.releaseBuffer(U_SUCCESS(status) ? length : 0);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

std::optional<icu::UnicodeString> nfc(const icu::UnicodeString& s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString out = normalizer->normalize(s, status);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

std::string encode(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Characters no name may hold: they steer or hide text instead of showing it, or have no
// meaning yet (an unassigned code point has no stable normal form).
bool forbidden(UChar32 c) {
    switch (u_charType(c)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SURROGATE:
        case U_UNASSIGNED:
            return true;
        default:
            return u_hasBinaryProperty(c, UCHAR_NONCHARACTER_CODE_POINT);
    }
}

// A letter, digit, punctuation mark or symbol that draws something (fillers such as U+3164
// are letters that render as nothing: default-ignorable code points do not count).
bool visible(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
    const std::int32_t mask = U_GC_L_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
    return (U_GET_GC_MASK(c) & mask) != 0;
}

}  // namespace

std::optional<std::size_t> codePoints(std::string_view text) {
    const auto decoded = decode(text);
    if (!decoded) return std::nullopt;
    return static_cast<std::size_t>(decoded->countChar32());
}

NameCheck checkName(std::string_view raw) {
    NameCheck check;
    const auto decoded = decode(raw);
    const auto normal = decoded ? nfc(*decoded) : std::nullopt;
    if (!normal) {
        check.refusal = "The username contains characters that are not allowed.";
        return check;
    }
    bool anyVisible = false;
    for (int32_t i = 0; i < normal->length();) {
        const UChar32 c = normal->char32At(i);
        if (forbidden(c)) {
            check.refusal = "The username contains characters that are not allowed.";
            return check;
        }
        anyVisible = anyVisible || visible(c);
        // A code point outside the basic plane takes two UTF-16 units; stepping over both keeps
        // its second half from being refused as a lone surrogate.
        i += U16_LENGTH(c);
    }
    const int32_t length = normal->countChar32();
    if (length < 3 || length > 20) {
        check.refusal = "The username must be 3 to 20 characters long.";
        return check;
    }
    if (!anyVisible) {
        check.refusal = "The username must have at least one visible character.";
        return check;
    }
    check.name = encode(*normal);
    return check;
}

std::string nameKey(std::string_view name) {
    const auto decoded = decode(name);
    const auto normal = decoded ? nfc(*decoded) : std::nullopt;
    if (!normal) return std::string(name);
    icu::UnicodeString folded = *normal;
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding can undo the normal form, so equal names might otherwise end with different keys.
    const auto again = nfc(folded);
    return encode(again ? *again : folded);
}

}  // namespace zorvex::server
