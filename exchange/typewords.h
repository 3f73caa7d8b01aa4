// The TYPE words of a vCard telephone or e-mail property, and how they give an entry's
// kind and description. Reading and writing share these rules, so that what Ringlore
// writes reads back as the same entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// Marks an entry of kind Other on a TEL property (other programs pass it over).
inline constexpr std::string_view otherKindType = "x-other";

// The kind of a TEL property from its lower-case type words: 'f' for fax; 'o' for
// otherKindType, or for other kinds of line (pager, modem, bbs, isdn, video, textphone,
// other) that are not also voice or cell; else 'v'. An EMAIL property is always 'e', whatever its types.
char kindFromTypes(const std::vector<std::string>& types);

// The description the type words give: each word that names a place or device ("home"
// Home, "cell" Cell, "work" Work, ...) in its display form, in the order given, joined by
// single blanks; words that only say kind or preference (voice, fax, pref, internet,
// x-... ) give nothing. Not cut to any width.
std::string descriptionFromTypes(const std::vector<std::string>& types);

// A type word that says nothing a reader of it knows: neither kind, nor place or
// device, nor preference (e.g. "school", "x-grandma"). Such words are the labels some
// programs write. lowerWord is in lower case.
bool isCustomTypeWord(std::string_view lowerWord);

// The type words that give exactly this description back through descriptionFromTypes,
// or none when no set of words does (the description must then travel as a label).
std::optional<std::vector<std::string>> typesForDescription(std::string_view description);

// Type words a free description suggests to other programs (a "Mobile" or "Handy" is a
// cell, an "Office" or "Büro" is work, "Private" is home, ...), for an entry whose
// description travels as a label. Empty when no word of it is known.
std::vector<std::string> typesSuggestedBy(std::string_view description);

// The words that say an entry's kind on a TEL or EMAIL property: "voice", "fax",
// otherKindType, or nothing for e-mail.
std::vector<std::string> kindTypes(char kind);

}  // namespace exchange
