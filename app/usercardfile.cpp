/*
 * Builds the path from the environment, with the password database as a later source for the home
 * directory; nothing is created or checked on disk.
 */
#include "app/usercardfile.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

}  // namespace

std::string userCardsPath()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base = dataHome && dataHome[0] == '/' ? std::string(dataHome) : homeDirectory() + "/.local/share";
    // Avoids a doubled slash: "/data/" becomes "/data/ringlore/CARDS.DB".
    if (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/ringlore/CARDS.DB";
}
