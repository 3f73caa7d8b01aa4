#include "store/cards/cardentries.h"

#include "store/cards/schema.h"
#include "store/cards/telno.h"

bool readCardEntries(BCursor& tel, std::int32_t cardNo, const EntrySink& onEntry, const StatusCheck& check,
                     EmptyTable empty)
{
    return walkRecords(tel, empty, check, [&](BRecord& row) {
        // Only the card's own rows are worth a whole entry.
        std::int32_t owner = 0;
        int blank = 0;
        if (!check(row.getField(schema::tfCardNo, owner, blank)))
            return false;
        if (owner != cardNo)
            return true;
        TTelNo entry;
        if (!check(entry.readRecord(row)))
            return false;
        if (entry.cardNo == cardNo)
            onEntry(entry);
        return true;
    }) == WalkEnd::end;
}
