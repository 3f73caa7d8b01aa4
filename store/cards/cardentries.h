// The one way to read a card's telephone entries from the TEL table, for the card
// dialog, the telephone directory window and the delete cascade alike.
#pragma once

#include "store/cards/cardsteps.h"
#include "store/engine/tablewalk.h"

#include <cstdint>
#include <functional>

class BCursor;
class TTelNo;

// Called with the TEL cursor still on the entry's row (so that it may delete it).
using EntrySink = std::function<void(const TTelNo&)>;

// Walks tel on from its place (a new cursor: the whole table) and hands every entry of
// card cardNo to onEntry, in entry-number order. Every status but the end, and 105 when
// empty is EmptyTable::isEnd, goes through check; false when it refused one.
[[nodiscard]] bool readCardEntries(BCursor& tel, std::int32_t cardNo, const EntrySink& onEntry,
                                   const StatusCheck& check, EmptyTable empty);
