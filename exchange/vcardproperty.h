// One vCard content line taken apart ([group.]NAME[;param...]:value), and the decoding of
// its value into UTF-8 text: transfer encoding, character set, backslash escapes.
#pragma once

#include "exchange/encodingchoice.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// One value of a parameter: NAME=a,b gives two; a bare 2.1 word (CELL) has an empty name.
struct VCardParameter {
    std::string_view name;
    std::string_view value;   // without its quotes
};

// Views into the line it was parsed from.
struct VCardProperty {
    std::string_view group;
    std::string_view name;
    std::vector<VCardParameter> parameters;
    std::string_view value;

    // Name comparisons ignore case; upperName is given in upper case.
    bool is(std::string_view upperName) const;
};

inline bool equalsUpper(std::string_view text, std::string_view upperWord)
{
    if (text.size() != upperWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upperWord[i])
            return false;
    }
    return true;
}

inline bool VCardProperty::is(std::string_view upperName) const
{
    return equalsUpper(name, upperName);
}

enum class PropertySyntax { ok, noColon, noName };

// Parses line into property (its parameter list reused). Colons inside quoted parameter
// values do not end the parameters, unless a quote is never closed.
PropertySyntax parseProperty(std::string_view line, VCardProperty& property);

// How a file's values that name no CHARSET are read: as UTF-8 while they are, and from
// the first that is not, in the file's encoding, detected once over the whole file and
// reported; in the user's encoding when one is given.
class FileCoding {
public:
    FileCoding(std::string_view file, bool unicode, const std::string& given, std::function<void(std::string)> report);
    // For a file read in pieces: detected is what chooseEncoding gives for the whole of it.
    FileCoding(const EncodingChoice& detected, const std::string& given, std::function<void(std::string)> report);
    // The file was converted to UTF-8 as a whole (UTF-16, UTF-32).
    bool unicode() const { return unicode_; }
    // The iconv name to read a value of these bytes in; empty: UTF-8, or windows-1252 for
    // an encoded value that is not UTF-8 in a file that is. foundUtf8: the bytes were
    // looked at and are UTF-8, so that they need not be looked at again.
    const std::string& undeclared(std::string_view bytes, bool& foundUtf8);

private:
    std::string_view file_;
    std::optional<EncodingChoice> detected_;
    bool unicode_;
    bool decided_ = false;
    std::string encoding_;
    std::function<void(std::string)> report_;
};

// The value as UTF-8 text, escapes still in: quoted-printable or base64 undone, then its
// CHARSET (or, with none, UTF-8 or else windows-1252); line breaks become "\n". What had
// to be replaced or guessed is added to warnings under the property's name. A file that
// was converted to UTF-8 as a whole (UTF-16, UTF-32) holds UTF-8 whatever CHARSET says,
// except in encoded values, whose bytes are the set's own.
std::string decodeValue(const VCardProperty& property, FileCoding& coding, std::vector<std::string>& warnings);
// The same as a view: of the property's own line when nothing had to be undone, as for
// most values, else of scratch, which then holds the text.
std::string_view decodeValue(const VCardProperty& property, FileCoding& coding, std::vector<std::string>& warnings,
                             std::string& scratch);

// A structured value (N, ADR, ORG) cut at each ';' that no backslash escapes.
std::vector<std::string_view> splitComponents(std::string_view value);
// The same into parts, emptied first, so that its room is used again.
void splitComponents(std::string_view value, std::vector<std::string_view>& parts);

// \\ \, \; \n \N undone; any other backslash pair is kept as it stands. With
// commasToBlanks, an unescaped ',' (a list separator) becomes a blank.
std::string unescapeText(std::string_view text, bool commasToBlanks = false);
// The same, appended to out.
void appendUnescaped(std::string& out, std::string_view text, bool commasToBlanks = false);

}  // namespace exchange
