#include "search/matching.h"

#include "search/searchspec.h"
#include "store/engine/asciicase.h"


std::string_view firstCharacter(std::string_view text)
{
    if (text.empty())
        return text;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8)
        length = 4;
    else if (lead >= 0xE0)
        length = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0)
        length = 2;
    // A broken sequence ends at the first byte that does not continue it.
    std::size_t n = 1;
    while (n < length && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        ++n;
    return text.substr(0, n);
}

bool valueMatches(std::string_view value, int matchKind, std::string_view example)
{
    switch (matchKind) {
    case FirstLetter:
        return firstCharacter(value) == firstCharacter(example);
    case Contains:
        return value.find(example) != std::string_view::npos;
    case ExactMatch:
        return value == example;
    case BeginsWith:
        return value.substr(0, example.size()) == example;
    default:
        return false;
    }
}

bool hasInitial(std::string_view value, char letter)
{
    // A lead byte of a longer character is never a whole character on its own.
    return !value.empty() && static_cast<unsigned char>(value[0]) < 0x80 &&
           store_text::lowerAscii(value[0]) == letter;
}
