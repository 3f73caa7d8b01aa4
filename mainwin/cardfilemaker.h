// Makes a new card file the way `ringlore-tables create` does (the same code): an empty
// cards table, and an empty TEL.DB beside it when there is none; nothing that exists is
// overwritten.
#pragma once

#include "store/engine/bstatus.h"

#include <string>

// makeFolders: the folders of the path that are missing are made first (private to the
// user), and taken away again when the tables cannot be made. error: what went wrong,
// for the user.
Retcode makeCardFile(const std::string& cardsPath, bool makeFolders, std::string& error);
