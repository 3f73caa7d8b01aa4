#include "search/hitscan.h"

#include "search/matching.h"
#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"

bool scanInitials(BCursor& cursor, char letter, unsigned fieldNo, const StatusCheck& check,
                  const HitSink& onHit)
{
    if (!check(cursor.gotoBegin()))
        return false;
    std::string value;
    for (;;) {
        const Retcode step = cursor.gotoNext();
        if (step == stEndOfTable)
            return true;
        if (!check(step))
            return false;
        if (!check(cursor.getRecord()))
            return false;
        std::int32_t cardNo = 0;
        int blank = 0;
        if (!check(cursor.ownRecord->getField(1, cardNo, blank)))
            return false;
        if (!check(cursor.ownRecord->getField(fieldNo, value, blank)))
            return false;
        if (hasInitial(value, letter))
            onHit(value, cardNo);
    }
}
