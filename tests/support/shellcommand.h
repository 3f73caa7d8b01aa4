// Commands run through the shell as a user would type them, for tests of programs.
#pragma once

#include <string>

// s as one shell word, whatever it holds.
std::string shellQuoted(const std::string& s);
// Runs command with sh; returns its exit status (-1 when it could not be run or did not
// exit) and, in output, what it wrote to standard output.
int runShell(const std::string& command, std::string* output = nullptr);
