// The command line: the path of the cards table, or one of the few options that stand
// alone on it.
#pragma once

#include <string>

// The whole command-line text: the arguments after the program name joined by single
// blanks, untrimmed and with quotes left as they are; "CARDS.DB" when that is empty.
std::string cardsPathFromArguments(int argc, const char* const* argv);

// An option is only an option when it is the one argument: anything else, or anything
// more, is a path. A table that is really named so is reached as ./--help.
enum class StartOption { none, help, version, desktop };
StartOption startOptionFromArguments(int argc, const char* const* argv);

// What --help prints.
std::string commandLineHelp();
