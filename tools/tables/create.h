// Making a new, empty cards table and, when there is none yet, the TEL table beside it.
#pragma once

#include "store/engine/bstatus.h"

#include <string>

// Creates the cards table at cardsPath, which must not exist. TEL.DB beside it is made
// too unless it is there already, in which case it must be a telephone table of ours and
// is left as it is (telExisted). Nothing that exists is ever overwritten; on failure
// nothing new is left behind and error says which file and why. A server path makes
// both tables on the server, or nothing when either is there (stTableExists).
[[nodiscard]] Retcode createTables(const std::string& cardsPath, bool& telExisted, std::string& error);
