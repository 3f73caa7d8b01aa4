// Running the table tool as a user would, for the tests of its commands.
#pragma once

#include "tests/support/shellcommand.h"

#include <cstdlib>
#include <string>

// Runs the tool with a shell-quoted argument string, after environment assignments
// ("NAME=value ") when given; returns its exit status and its output (standard output
// and error together).
inline int runTool(const std::string& args, std::string* out = nullptr, const std::string& env = {})
{
    return runShell(env + shellQuoted(TABLES_TOOL) + " " + args + " 2>&1", out);
}

// The cards an import that failed says went in: 0 for "nothing was imported" (exit 1),
// N for "stopped part way, after N cards" (exit 3), -1 for any other outcome.
inline long cardsSaidToHaveGoneIn(int status, const std::string& out)
{
    if (status == 1)
        return out.find("nothing was imported") != std::string::npos ? 0 : -1;
    const std::string said = "the import stopped part way, after ";
    const auto at = out.find(said);
    if (status != 3 || at == std::string::npos)
        return -1;
    return std::strtol(out.c_str() + at + said.size(), nullptr, 10);
}
