// Base64 decoding of vCard values (ENCODING=B in 3.0, BASE64 in 2.1).
#pragma once

#include <string>
#include <string_view>

namespace exchange {

// The bytes base64 text stands for. Blanks and line breaks left by folding, and any other
// character outside the alphabet, are passed over; decoding stops at the first '='.
std::string decodeBase64(std::string_view text);

}  // namespace exchange
