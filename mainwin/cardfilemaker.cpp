/*
 * Makes a card file's tables and, when asked, the folders above them, undoing its own folders on
 * failure: each one is noted as it is made, and just those are removed.
 */
#include "mainwin/cardfilemaker.h"

#include "tools/tables/create.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The missing folders above path, outermost first, made one by one; those made are in
// made. False, and why in error, when one cannot be made.
bool makeMissingFolders(const std::string& path, std::vector<std::string>& made, std::string& error)
{
    std::vector<std::string> missing;
    std::string dir = path;
    for (;;) {
        // The first pass drops the file name, later ones a folder each: for /a/b/c/X.DB with only
        // /a present, missing becomes /a/b/c, /a/b.
        const std::size_t slash = dir.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            break;
        dir.erase(slash);
        struct stat st {};
        if (stat(dir.c_str(), &st) == 0)
            break;
        missing.push_back(dir);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (mkdir(it->c_str(), 0700) != 0) {
            error = *it + ": " + std::strerror(errno);
            return false;
        }
        made.push_back(*it);
    }
    return true;
}

void removeFolders(std::vector<std::string>& made)
{
    // Innermost first, as rmdir takes only empty folders; one that has gained other content stays.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        rmdir(it->c_str());
    made.clear();
}

}  // namespace

Retcode makeCardFile(const std::string& cardsPath, bool makeFolders, std::string& error)
{
    std::vector<std::string> made;
    if (makeFolders && !makeMissingFolders(cardsPath, made, error)) {
        removeFolders(made);
        return stBadPath;
    }
    bool telExisted = false;
    const Retcode rc = createTables(cardsPath, telExisted, error);
    // Without makeFolders the list is empty and nothing is removed.
    if (rc != stOk)
        removeFolders(made);
    return rc;
}
