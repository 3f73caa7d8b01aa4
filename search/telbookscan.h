// The telephone directory's walk: every row of the telephone table, keeping those of
// one card. No widgets, so that it can be measured on its own.
#pragma once

#include "store/cards/cardsteps.h"

#include <cstdint>
#include <functional>

class BCursor;
class TTelNo;

// Walks on from the cursor's place to the end of the telephone table and hands every
// entry of card cardNo, in row order, to onEntry. Every status but the end of the table
// goes through check; false when it refused one.
bool scanCardEntries(BCursor& telCursor, std::int32_t cardNo, const StatusCheck& check,
                     const std::function<void(const TTelNo&)>& onEntry);
