// The one check of stored text: well-formed UTF-8 and its length in characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace store_text {

// The length (1..4) of the well-formed UTF-8 sequence at text[at], with its code point;
// 0 when the byte there begins none (an overlong form, a surrogate, a code point above
// U+10FFFF, a lone or cut continuation byte). NUL is a sequence of its own here.
std::size_t sequenceAt(std::string_view text, std::size_t at, unsigned& codePoint);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, no NUL); chars is then its number of characters.
bool utf8Length(std::string_view text, std::size_t& chars);

}  // namespace store_text
