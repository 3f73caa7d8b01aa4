// Running the table tool as a user would, for the tests of its commands.
#pragma once

#include "tests/support/shellcommand.h"

#include <string>

// Runs the tool with a shell-quoted argument string, after environment assignments
// ("NAME=value ") when given; returns its exit status and its output (standard output
// and error together).
inline int runTool(const std::string& args, std::string* out = nullptr, const std::string& env = {})
{
    return runShell(env + shellQuoted(TABLES_TOOL) + " " + args + " 2>&1", out);
}
