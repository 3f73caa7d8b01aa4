/*
 * Steps through the telephone table row by row, compares the card number first and builds a full
 * entry only for rows that pass.
 */
#include "search/telbookscan.h"

#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"
#include "store/cards/schema.h"
#include "store/cards/telno.h"

bool scanCardEntries(BCursor& telCursor, std::int32_t cardNo, const StatusCheck& check,
                     const std::function<void(const TTelNo&)>& onEntry)
{
    for (;;) {
        const Retcode step = telCursor.gotoNext();
        // Tested before check, so the normal end is not reported as an error and counts as
        // success.
        if (step == stEndOfTable)
            return true;
        if (!check(step))
            return false;
        if (!check(telCursor.getRecord()))
            return false;
        // Only the card's own rows are worth a whole entry.
        std::int32_t owner = 0;
        int blank = 0;
        telCursor.ownRecord->getField(schema::tfCardNo, owner, blank);
        // Skipping here spares other cards' rows the full readRecord.
        if (owner != cardNo)
            continue;
        TTelNo entry;
        entry.readRecord(*telCursor.ownRecord);
        if (entry.cardNo == cardNo)
            onEntry(entry);
    }
}
