// How one card value is compared with a query's example: lower-casing that touches
// A-Z only, and the four match kinds over UTF-8 text with no locale.
#pragma once

#include <string>
#include <string_view>

// The bytes of the first character of text: one byte for ASCII, the whole UTF-8
// sequence otherwise (cut short at the end of a broken text); empty for "".
std::string_view firstCharacter(std::string_view text);

// Whether value (already lower-cased) matches example (lower case) by matchKind:
// 0 same first character, 1 example occurs in value, 2 equal, 3 value begins with
// example. Any other kind never matches.
bool valueMatches(std::string_view value, int matchKind, std::string_view example);

// Whether value's first character, lower-cased, is the letter (a-z). A value that
// starts with a blank, a digit or a non-ASCII letter has no such initial.
bool hasInitial(std::string_view value, char letter);
