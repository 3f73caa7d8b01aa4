// Quoted-printable decoding of vCard values (2.1's ENCODING=QUOTED-PRINTABLE).
#pragma once

#include <string>
#include <string_view>

namespace exchange {

// The bytes that quoted-printable text stands for: =XX (either case) becomes its byte, a
// soft line break ('=' before CRLF, LF or CR) is dropped, and an '=' that starts neither
// stays as it is, so that text that was never encoded is not lost.
std::string decodeQuotedPrintable(std::string_view text);

}  // namespace exchange
