/*
 * Implements the UTF-8 helpers over the shared decodeUtf8At. Forward walks advance by the length
 * it reports, and backward walks use decodeUtf8Before, which treats any sequence it cannot match
 * as one invalid byte. Validation, trimming, replacement, control filtering and byte-limited
 * prefixes are all built from these two walks, one character at a time.
 */
#include "model/UnicodeText.h"

namespace lumra {

namespace {

bool isContinuation(unsigned char byte) noexcept {
    // Continuation bytes have the form 10xxxxxx: for example 0xA9 & 0xC0 = 0x80.
    return (byte & 0xC0) == 0x80;
}

constexpr DecodedCodePoint invalidByte{invalidCodePoint, 1};

} // namespace

// The first non-continuation byte found stepping back is the only candidate lead. For "é" (C3 A9)
// with end 2: length 1 finds continuation A9, so the loop goes on; length 2 finds C3, which
// decodes with length 2 and is returned. A lead whose sequence fails to decode or ends elsewhere
// stops the search.
DecodedCodePoint decodeUtf8Before(std::string_view text, std::size_t end) noexcept {
    // Step back over continuation bytes to the lead; the sequence it starts
    // must end exactly at end.
    for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
        const std::size_t start = end - length;
        if (isContinuation(static_cast<unsigned char>(text[start])))
            continue;
        const DecodedCodePoint decoded = decodeUtf8At(text, start);
        if (decoded.value != invalidCodePoint && decoded.length == length)
            return decoded;
        break;
    }
    // Reached also after four continuation bytes with no lead. The one-byte length lets a backward
    // walk step over bad bytes one at a time.
    return invalidByte;
}

bool isValidUtf8(std::string_view bytes) noexcept {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const DecodedCodePoint decoded = decodeUtf8At(bytes, offset);
        if (decoded.value == invalidCodePoint)
            return false;
        offset += decoded.length;
    }
    return true;
}

std::string asciiLowercased(std::string_view text) {
    std::string lowered(text);
    // Only the bytes A to Z change; every byte of a multi-byte UTF-8 sequence is at least 0x80 and
    // is left as it is.
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

bool isUnicodeWhitespace(std::uint32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string trimmedWhitespaceAndNewlines(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const DecodedCodePoint decoded = decodeUtf8At(text, begin);
        if (!isUnicodeWhitespace(decoded.value))
            break;
        begin += decoded.length;
    }
    std::size_t end = text.size();
    // end never passes begin, so text made entirely of white space trims to an empty string.
    while (end > begin) {
        const DecodedCodePoint decoded = decodeUtf8Before(text, end);
        if (!isUnicodeWhitespace(decoded.value))
            break;
        end -= decoded.length;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string replacingInvalidUtf8(std::string_view text) {
    std::string replaced;
    replaced.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const DecodedCodePoint decoded = decodeUtf8At(text, offset);
        // Each invalid unit that decodeUtf8At reports becomes one U+FFFD, and the walk moves on by
        // that unit's length.
        if (decoded.value == invalidCodePoint)
            replaced += "\xEF\xBF\xBD";
        else
            replaced.append(text.substr(offset, decoded.length));
        offset += decoded.length;
    }
    return replaced;
}

std::string withoutControlCharacters(std::string_view text, LineBreaks lineBreaks) {
    std::string kept;
    kept.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const DecodedCodePoint decoded = decodeUtf8At(text, offset);
        const char32_t c = decoded.value;
        // Carriage return (0x0D) falls below 0x20 and is not in the kept set, so it is dropped
        // even with LineBreaks::keep.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool keptBreak = lineBreaks == LineBreaks::keep && (c == U'\n' || c == U'\t');
        if (!control || keptBreak)
            kept.append(text.substr(offset, decoded.length));
        offset += decoded.length;
    }
    return kept;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) noexcept {
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t length = decodeUtf8At(text, end).length;
        // Stops before the first character that would cross the limit. For "aé" (61 C3 A9) with
        // maxBytes 2: after 'a' end is 1, then 1 + 2 > 2, so the result is "a".
        if (end + length > maxBytes)
            break;
        end += length;
    }
    return text.substr(0, end);
}

} // namespace lumra
