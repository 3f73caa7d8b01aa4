/*
 * Quotes words for sh and runs commands through popen, reading their output to its end before the
 * exit status is taken.
 */
#include "tests/support/shellcommand.h"

#include <cstdio>
#include <sys/wait.h>

std::string shellQuoted(const std::string& s)
{
    std::string q = "'";
    // A quote closes the word, stands escaped and opens it again: it's becomes 'it'\''s'.
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int runShell(const std::string& command, std::string* output)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p))
        text.append(buf, n);
    const int rc = pclose(p);
    if (output)
        *output = std::move(text);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
