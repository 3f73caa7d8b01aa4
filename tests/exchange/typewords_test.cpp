/*
 * Pins the translation between vCard type words and an entry's kind letter and description. A list
 * of words is read into both; a description is turned back into words exactly or refused with an
 * empty optional, while a looser lookup suggests words for free text.
 */
#include "exchange/typewords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace exchange;

namespace {

TEST(TypeWords, KindAndDescriptionFromTypeLists)
{
    // "other" sets both kind and description, "x-other" the kind alone, and "voice" beside "other"
    // turns the kind back to 'v'. A repeated word is described once.
    const struct {
        std::vector<std::string> types;
        char kind;
        std::string description;
    } cases[] = {
        {{"cell", "voice"}, 'v', "Cell"},
        {{"home", "fax"}, 'f', "Home"},
        {{"fax", "cell"}, 'f', "Cell"},
        {{"pager"}, 'o', "Pager"},
        {{"other"}, 'o', "Other"},
        {{"other", "voice"}, 'v', "Other"},
        {{"x-other"}, 'o', ""},
        {{"x-other", "home", "cell"}, 'o', "Home Cell"},
        {{"modem", "voice"}, 'v', "Modem"},
        {{"work", "cell", "pref"}, 'v', "Work Cell"},
        {{"home", "internet", "home"}, 'v', "Home"},
        {{"msg", "iphone"}, 'v', "Message iPhone"},
        {{"x-custom", "pref"}, 'v', ""},
        {{}, 'v', ""},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(kindFromTypes(k.types), k.kind) << testing::PrintToString(k.types);
        EXPECT_EQ(descriptionFromTypes(k.types), k.description) << testing::PrintToString(k.types);
    }
}

TEST(TypeWords, DescriptionsTravelAsTypeWordsOnlyWhenTheyComeBackExactly)
{
    const std::vector<std::string> back = {"Home", "Work", "Cell", "Car", "Pager", "Video", "BBS", "Modem",
                                           "ISDN", "Message", "Main", "iPhone", "Text", "Textphone", "PCS",
                                           "Other", "Home Work", "Work Cell Car"};
    for (const auto& description : back) {
        const auto types = typesForDescription(description);
        // Stops here on failure, since the next line dereferences the optional.
        ASSERT_TRUE(types.has_value()) << description;
        EXPECT_EQ(descriptionFromTypes(*types), description);
    }
    EXPECT_EQ(typesForDescription("Work Cell"), (std::vector<std::string>{"work", "cell"}));

    // These would come back changed: "home" as "Home", "Home Home" as "Home", and "Fax" as
    // nothing, because that word sets the kind and adds no text.
    for (const std::string description : {"home", "Home  Work", "B\u00fcro", " Home", "Home ", "Home Home",
                                          "Voice", "Fax", "Internet"})
        EXPECT_FALSE(typesForDescription(description).has_value()) << description;
}

TEST(TypeWords, FreeDescriptionsSuggestWhatTheyCan)
{
    // Matching ignores case and finds words next to hyphens and parentheses. A text with no known
    // word gives an empty list.
    const struct {
        const char* description;
        std::vector<std::string> types;
    } cases[] = {
        {"Mobile", {"cell"}},
        {"B\u00fcro-Handy", {"work", "cell"}},
        {"Private line (home)", {"home"}},
        {"OFFICE 2", {"work"}},
        {"Answering mach.", {}},
        {"", {}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(typesSuggestedBy(k.description), k.types) << k.description;
}

}  // namespace
