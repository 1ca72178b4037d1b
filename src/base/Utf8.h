// The one UTF-8 decoder, shared by every layer (the diagnostic log reads its
// lines with it; model/UnicodeText.h builds the text rules on it).
#pragma once

#include <cstddef>
#include <string_view>

namespace lumra {

// Stands for a byte that is not part of a well-formed UTF-8 sequence; it is
// not a Unicode scalar, so no character class contains it.
inline constexpr char32_t invalidCodePoint = 0xFFFFFFFF;

struct DecodedCodePoint {
    char32_t value;
    std::size_t length; // in bytes, at least 1
};

// The character that starts at offset (< text.size()). Well-formed means
// strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no
// sequence cut short. Anything else decodes as one invalid byte.
DecodedCodePoint decodeUtf8At(std::string_view text, std::size_t offset) noexcept;

} // namespace lumra
