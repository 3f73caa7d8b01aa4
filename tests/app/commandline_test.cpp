#include "app/commandline.h"
#include "store/cards/cardfile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CommandLine, TheWholeTextIsThePath)
{
    struct Case {
        std::vector<const char*> args;
        const char* path;
    };
    const Case cases[] = {
        {{}, "CARDS.DB"},
        {{""}, "CARDS.DB"},
        {{"A.DB", "B.DB"}, "A.DB B.DB"},
        {{"/home/a/HOME.DB"}, "/home/a/HOME.DB"},
        {{" padded.DB "}, " padded.DB "},
        {{"\"quoted name.DB\""}, "\"quoted name.DB\""},
        {{"", ""}, " "},
        {{"-platform", "xcb"}, "-platform xcb"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"ringlore"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(cardsPathFromArguments(static_cast<int>(argv.size()), argv.data()), c.path);
    }
    EXPECT_EQ(cardsPathFromArguments(0, nullptr), "CARDS.DB");
}

// The card file keeps the cards path as given; its telephone table lies in the same
// directory, so that the cards tables of one directory share it.
TEST(CommandLine, TheTelephoneTableLiesBesideTheCardsTable)
{
    struct Case {
        const char* cardsPath;
        const char* telPath;
    };
    const Case cases[] = {
        {"CARDS.DB", "TEL.DB"},
        {"/home/a/FRIENDS.DB", "/home/a/TEL.DB"},
        {"phones/ my cards.db ", "phones/TEL.DB"},
        {"/FRIENDS", "/TEL.DB"},
        {"A.DB B.DB", "TEL.DB"},
    };
    for (const Case& c : cases) {
        const CardFile file(c.cardsPath);
        EXPECT_EQ(file.cardsPath(), c.cardsPath);
        EXPECT_EQ(file.telPath(), c.telPath) << c.cardsPath;
    }
}

}  // namespace
