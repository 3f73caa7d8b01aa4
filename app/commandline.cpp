/*
 * Reads the same arguments in two independent ways: as one path made of all of them, and as a lone
 * option. Neither function consults the other, so a caller has to test for an option first;
 * otherwise --help comes back as a path.
 */
#include "app/commandline.h"

#include <cstring>

std::string cardsPathFromArguments(int argc, const char* const* argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        // The blank depends on position, not on the text so far: an empty first argument followed
        // by "a" gives " a".
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    // Reached without arguments and also with a single empty one.
    if (text.empty())
        text = "CARDS.DB";
    return text;
}

StartOption startOptionFromArguments(int argc, const char* const* argv)
{
    // argc counts the program name, so 2 means one argument; "--help x" gives none here and is
    // left to be read as a path.
    if (argc != 2 || !argv[1])
        return StartOption::none;
    const char* arg = argv[1];
    if (std::strcmp(arg, "--help") == 0)
        return StartOption::help;
    if (std::strcmp(arg, "--version") == 0)
        return StartOption::version;
    if (std::strcmp(arg, "--desktop") == 0)
        return StartOption::desktop;
    return StartOption::none;
}

std::string commandLineHelp()
{
    return "Usage: ringlore [PATH]\n"
           "       ringlore --desktop | --help | --version\n"
           "Shows the card file whose cards table is at PATH, with the telephone table TEL.DB\n"
           "in the same directory. The whole command line is the path, blanks included; with\n"
           "none it is CARDS.DB in the current directory. An option counts only when it is\n"
           "the one argument: a table named like one is reached as ./--help.\n"
           "\n"
           "  --desktop   open your own card file, $XDG_DATA_HOME/ringlore/CARDS.DB\n"
           "              (~/.local/share/ringlore/CARDS.DB), and offer to make it when\n"
           "              there is none yet; the desktop menu entry starts Ringlore so\n"
           "  --help      print this help and exit\n"
           "  --version   print the version and exit\n"
           "\n"
           "Make, fill, import and export tables with ringlore-tables; see ringlore-tables(1).\n"
           "Exit status: 0 when the window has closed, and after --help and --version;\n"
           "1 when another copy of Ringlore is running for this user on this machine.\n";
}
