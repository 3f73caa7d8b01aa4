// Text values as vCard writes them: backslash escapes, and quoted-printable for 2.1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace exchange {

// 3.0 and 4.0: backslash, comma and semicolon get a backslash; a line break (CRLF, LF or
// CR) becomes \n.
void appendEscaped(std::string& out, std::string_view text);

// 2.1: backslash and semicolon get a backslash; line breaks are left to quoted-printable.
void appendEscaped21(std::string& out, std::string_view text);
// 2.1, for a component whose commas separate a list: commas get a backslash too.
void appendEscaped21List(std::string& out, std::string_view text);

// 2.1: a value that cannot be written as it is (a line break, a control or non-ASCII
// byte) and must go quoted-printable.
bool needsQuotedPrintable(std::string_view text);

// The value quoted-printable, continuing a line that already holds lineOctets octets:
// line breaks as =0D=0A, '=' and bytes outside printable ASCII as =XX, and soft breaks
// so that no line passes 76 octets; no closing CRLF.
void appendQuotedPrintable(std::string& out, std::string_view value, std::size_t lineOctets);

}  // namespace exchange
