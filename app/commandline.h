// The path of the cards table as the command line gives it.
#pragma once

#include <string>

// The whole command-line text: the arguments after the program name joined by single
// blanks, untrimmed and with quotes left as they are; "CARDS.DB" when that is empty.
std::string cardsPathFromArguments(int argc, const char* const* argv);
