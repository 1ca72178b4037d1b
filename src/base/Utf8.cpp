/*
 * Decodes one UTF-8 character at a time. Every failure reports a single invalid byte of length 1,
 * so a caller stepping by length resumes at the very next byte.
 */
#include "base/Utf8.h"

namespace lumra {

DecodedCodePoint decodeUtf8At(std::string_view text, std::size_t offset) noexcept {
    constexpr DecodedCodePoint invalidByte{invalidCodePoint, 1};
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, value = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, value = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, value = lead & 0x07, minimum = 0x10000;
    else
        return invalidByte;
    if (text.size() - offset < length)
        return invalidByte;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[offset + k]);
        if ((next & 0xC0) != 0x80)
            return invalidByte;
        value = (value << 6) | (next & 0x3F);
    }
    const bool isSurrogate = value >= 0xD800 && value <= 0xDFFF;
    // The minimum rejects overlong forms. For example, C0 80 builds the value 0, which is below
    // 0x80, so it comes back as one invalid byte.
    if (value < minimum || value > 0x10FFFF || isSurrogate)
        return invalidByte;
    return {value, length};
}

} // namespace lumra
