/*
 * Turns made-up argument lists and environments into paths and start options and compares them
 * with tables of expected answers. The argument tests put a program name in front of each case, as
 * a real argv has it, and hand the result to cardsPathFromArguments or startOptionFromArguments.
 * The other two tests check where a CardFile places its telephone table and where userCardsPath
 * looks for the user's cards. That last test changes HOME and XDG_DATA_HOME for the whole process
 * while it runs.
 */
#include "app/commandline.h"
#include "app/usercardfile.h"
#include "store/cards/cardfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Arguments are joined with one blank between them and neither trimmed nor unquoted. Two empty
// arguments therefore give " ", a path of one blank, while a single empty one gives an empty text,
// for which the default CARDS.DB is used.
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
    // With a count of 0 there is not even a program name, so argv must not be read before the
    // count is checked.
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
    // What stands before the last slash is kept and the rest replaced: "/FRIENDS" keeps its root
    // slash and gives "/TEL.DB", and a path without a slash gives the bare name.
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

// An option stands alone; with anything beside it, or spelt otherwise, it is a path.
TEST(CommandLine, OptionsOnlyAlone)
{
    struct Case {
        std::vector<const char*> args;
        StartOption option;
    };
    const Case cases[] = {
        {{"--help"}, StartOption::help},
        {{"--version"}, StartOption::version},
        {{"--desktop"}, StartOption::desktop},
        {{}, StartOption::none},
        {{"./--help"}, StartOption::none},
        {{"--help", "me.DB"}, StartOption::none},
        {{"--help "}, StartOption::none},
        {{"-h"}, StartOption::none},
        {{"--Version"}, StartOption::none},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"ringlore"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(startOptionFromArguments(static_cast<int>(argv.size()), argv.data()), c.option)
            << cardsPathFromArguments(static_cast<int>(argv.size()), argv.data());
    }
}

// XDG_DATA_HOME counts only when it is an absolute path; unset, empty or relative, it gives way to
// .local/share under HOME. A slash at its end is not doubled.
TEST(CommandLine, TheUsersCardFileIsInTheDataDirectory)
{
    struct Case {
        const char* dataHome;   // nullptr: unset
        const char* path;
    };
    const Case cases[] = {
        {"/d/data", "/d/data/ringlore/CARDS.DB"},
        {"/d/data/", "/d/data/ringlore/CARDS.DB"},
        {nullptr, "/h/me/.local/share/ringlore/CARDS.DB"},
        {"", "/h/me/.local/share/ringlore/CARDS.DB"},
        {"relative/data", "/h/me/.local/share/ringlore/CARDS.DB"},
    };
    const char* oldHome = std::getenv("HOME");
    // Copied before setenv below, which may invalidate the pointer getenv returned.
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", "/h/me", 1);
    for (const Case& c : cases) {
        if (c.dataHome)
            setenv("XDG_DATA_HOME", c.dataHome, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(userCardsPath(), c.path) << (c.dataHome ? c.dataHome : "(unset)");
    }
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
