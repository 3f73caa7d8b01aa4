// Running the table tool as a user would, for the tests of its commands.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

// Runs the tool with a shell-quoted argument string; returns its exit status and its
// output (standard output and error together).
inline int runTool(const std::string& args, std::string* out = nullptr)
{
    const std::string cmd = std::string("'") + TABLES_TOOL + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    std::string output;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        output.append(buf, n);
    const int rc = pclose(p);
    if (out)
        *out = output;
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
