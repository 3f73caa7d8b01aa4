#include "search/findcount.h"

#include "search/matching.h"
#include "store/engine/asciicase.h"
#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"

#include <string>

bool countMatchingCards(BCursor& cursor, const TSearchSpec& query, const StatusCheck& check,
                        std::int32_t& count)
{
    const unsigned fieldNo = query.fieldNo > 0 ? static_cast<unsigned>(query.fieldNo) : 0;
    std::string value;
    for (;;) {
        const Retcode step = cursor.gotoNext();
        if (step == stEndOfTable)
            return true;
        if (!check(step))
            return false;
        if (!check(cursor.getRecord()))
            return false;
        if (query.browseAll) {
            ++count;
            continue;
        }
        int blank = 0;
        if (!check(cursor.ownRecord->getField(fieldNo, value, blank)))
            return false;
        if (valueMatches(store_text::lowerAscii(value), query.matchKind, query.example))
            ++count;
    }
}
