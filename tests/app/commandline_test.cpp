#include "app/commandline.h"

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

}  // namespace
