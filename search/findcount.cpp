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
