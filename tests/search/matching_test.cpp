// Matching one value against an example: lower-casing of A-Z only, whole UTF-8
// characters for the first-letter rule, and a blank field matching nothing.
#include "search/matching.h"
#include "search/searchspec.h"
#include "store/engine/asciicase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* value;   // as stored
    int kind;
    const char* example; // lower case, as the query holds it
    bool matches;
};

const Case cases[] = {
    {"Smith", ExactMatch, "smith", true},
    {"SMITH", ExactMatch, "smith", true},
    {"Smith ", ExactMatch, "smith", false},
    {"Smithson", ExactMatch, "smith", false},
    {"Smithson", BeginsWith, "smith", true},
    {"Smit", BeginsWith, "smith", false},
    {"Smith", Contains, "mit", true},
    {"Smith", Contains, "mith ", false},
    {"a  b", Contains, "  ", true},
    {"Sanchez", FirstLetter, "smith", true},
    {"stone", FirstLetter, "smith", true},
    {"S", FirstLetter, "smith", true},
    {"Adams", FirstLetter, "smith", false},
    {" Smith", FirstLetter, "s", false},
    // Accented letters: no lower-casing beyond A-Z, and the first character is compared
    // whole, so a shared lead byte (é, É and à all start with 0xC3) does not match.
    {"Émile", FirstLetter, "\xc3\xa9", false},
    {"àla", FirstLetter, "\xc3\xa9", false},
    {"éclair", FirstLetter, "\xc3\xa9t\xc3\xa9", true},
    {"Émile", ExactMatch, "\xc3\xa9mile", false},
    {"MÜLLER", ExactMatch, "mÜller", true},
    // A blank field reads as "" and matches no kind with a non-empty example.
    {"", FirstLetter, "s", false},
    {"", Contains, "s", false},
    {"", ExactMatch, "s", false},
    {"", BeginsWith, "s", false},
    // Unknown kinds never match.
    {"Smith", 4, "smith", false},
    {"Smith", -1, "smith", false},
};

TEST(Matching, TableOfCases)
{
    for (const Case& c : cases)
        EXPECT_EQ(valueMatches(store_text::lowerAscii(c.value), c.kind, c.example), c.matches)
            << "value \"" << c.value << "\" kind " << c.kind << " example \"" << c.example << '"';
}

TEST(Matching, LowerCasingChangesOnlyAtoZ)
{
    EXPECT_EQ(store_text::lowerAscii("MiLLer 9 ÉÀ-Z@[`"), "miller 9 ÉÀ-z@[`");
}

TEST(Matching, FirstCharacterKeepsWholeSequences)
{
    EXPECT_EQ(firstCharacter(""), "");
    EXPECT_EQ(firstCharacter("abc"), "a");
    EXPECT_EQ(firstCharacter("\xc3\xa9t\xc3\xa9"), "\xc3\xa9");
    EXPECT_EQ(firstCharacter("\xe2\x82\xac" "5"), "\xe2\x82\xac");
    EXPECT_EQ(firstCharacter("\xf0\x9f\x93\x9e!"), "\xf0\x9f\x93\x9e");
    // Broken text: the sequence stops where it stops continuing.
    EXPECT_EQ(firstCharacter("\xc3" "a"), "\xc3");
    EXPECT_EQ(firstCharacter("\xa9" "a"), "\xa9");
}

TEST(Matching, InitialOfAName)
{
    EXPECT_TRUE(hasInitial("Smith", 's'));
    EXPECT_TRUE(hasInitial("smith", 's'));
    EXPECT_FALSE(hasInitial("Adams", 's'));
    EXPECT_FALSE(hasInitial("", 's'));
    EXPECT_FALSE(hasInitial(" Smith", 's'));
    EXPECT_FALSE(hasInitial("9 Smith", 's'));
    EXPECT_FALSE(hasInitial("Ésa", 'e'));
    EXPECT_FALSE(hasInitial("Ésa", static_cast<char>(0xc3)));
}

}  // namespace
