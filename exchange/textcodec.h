// Turning the bytes of other programs' files into UTF-8 text, and measuring and cutting
// UTF-8 text by characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace exchange {

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool isValidUtf8(std::string_view text);

// Only bytes 0x20..0x7E: text that is fit for any field as it stands.
bool isPrintableAscii(std::string_view text);

// Characters (code points) in well-formed UTF-8 text.
std::size_t characterCount(std::string_view text);

// The first maxCharacters characters of text (whole characters only); cut tells whether
// anything was left out.
std::string cutToCharacters(std::string_view text, std::size_t maxCharacters, bool& cut);

// Every byte as its windows-1252 character; the five bytes that code has no character
// for become the C1 controls of the same value, as Latin-1 reads them.
std::string windows1252ToUtf8(std::string_view bytes);

// Text in the named character set (any name iconv knows, e.g. "ISO-8859-1", "Shift_JIS",
// "UTF-16LE") as UTF-8. False when the set is unknown (out left empty); a byte sequence
// not valid in the set becomes U+FFFD and sets replaced.
bool charsetToUtf8(std::string_view bytes, const std::string& charset, std::string& out, bool& replaced);

// Text of no declared character set: kept when it is UTF-8, else read as windows-1252
// (notUtf8 set).
std::string guessedToUtf8(std::string_view bytes, bool& notUtf8);

// The file begins with the byte-order mark of UTF-16 or UTF-32.
bool hasUnicodeMark(std::string_view bytes);

// A whole file's text without its byte-order mark, as UTF-8: UTF-16 and UTF-32 files by
// their mark, UTF-8 (mark or none) kept, anything else read as windows-1252 (notUtf8 set).
std::string fileTextToUtf8(std::string_view bytes, bool& notUtf8);

}  // namespace exchange
