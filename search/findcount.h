// The find dialog's count: one pass over the rest of the cards table, counting the
// cards a query matches. No widgets, so that it can be measured on its own.
#pragma once

#include "search/searchspec.h"
#include "store/engine/statuscheck.h"

#include <cstdint>

class BCursor;

// Walks on from the cursor's place (gotoNext until the end of the table) and adds to
// count every card that query matches; from before the first card, a table on a server
// is asked for the count in one question instead, matching the same cards. When query.browseAll is set, adds the number of
// cards in the table, wherever the cursor stands. Every status but the end of the table
// goes through check; false when it refused one.
bool countMatchingCards(BCursor& cursor, const TSearchSpec& query, const StatusCheck& check,
                        std::int32_t& count);
