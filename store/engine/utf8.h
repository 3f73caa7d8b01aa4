// The one check of stored text: well-formed UTF-8 and its length in characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace store_text {

// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, no NUL); chars is then its number of characters.
bool utf8Length(std::string_view text, std::size_t& chars);

}  // namespace store_text
