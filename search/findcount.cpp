#include "search/findcount.h"

#include "search/matching.h"
#include "store/engine/asciicase.h"
#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"
#include "store/engine/tablewalk.h"

#include <string>

bool countMatchingCards(BCursor& cursor, const TSearchSpec& query, const StatusCheck& check,
                        std::int32_t& count)
{
    // Every card matches: the table's kept count answers without a walk. No cards are
    // walked over, so that an empty table is told as the walk tells it.
    if (query.browseAll) {
        const std::int32_t cards = cursor.getRecCount();
        if (!check(cursor.status))
            return false;
        if (cards > 0) {
            count += cards;
            return true;
        }
    }
    const unsigned fieldNo = query.fieldNo > 0 ? static_cast<unsigned>(query.fieldNo) : 0;
    std::string value;
    // A count over no cards is told to the user as the store's own status.
    return walkRecords(cursor, EmptyTable::isError, check, [&](BRecord& card) {
        if (query.browseAll) {
            ++count;
            return true;
        }
        int blank = 0;
        if (!check(card.getField(fieldNo, value, blank)))
            return false;
        if (valueMatches(store_text::lowerAscii(value), query.matchKind, query.example))
            ++count;
        return true;
    }) == WalkEnd::end;
}
