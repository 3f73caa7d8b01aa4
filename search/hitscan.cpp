/*
 * Walks a cursor over its table from the first row and hands matching values to a callback, with
 * one status check deciding at each step whether to go on.
 */
#include "search/hitscan.h"

#include "search/matching.h"
#include "store/cards/schema.h"
#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"
#include "store/engine/tablewalk.h"

bool scanInitials(BCursor& cursor, char letter, unsigned fieldNo, const StatusCheck& check,
                  const HitSink& onHit)
{
    if (!check(cursor.gotoBegin()))
        return false;
    std::string value;
    // A false from the callback stops the walk short of WalkEnd::end, so a refused read makes the
    // whole scan return false.
    return walkRecords(cursor, EmptyTable::isError, check, [&](BRecord& card) {
        std::int32_t cardNo = 0;
        int blank = 0;
        if (!check(card.getField(schema::cfCardNo, cardNo, blank)))
            return false;
        if (!check(card.getField(fieldNo, value, blank)))
            return false;
        if (hasInitial(value, letter))
            onHit(value, cardNo);
        return true;
    }) == WalkEnd::end;
}
