#include "search/telbookscan.h"

#include "store/bcursor.h"
#include "store/telno.h"

bool scanCardEntries(BCursor& telCursor, std::int32_t cardNo, const StatusCheck& check,
                     const std::function<void(const TTelNo&)>& onEntry)
{
    for (;;) {
        const Retcode step = telCursor.gotoNext();
        if (step == stEndOfTable)
            return true;
        if (!check(step))
            return false;
        if (!check(telCursor.getRecord()))
            return false;
        TTelNo entry;
        entry.readRecord(*telCursor.ownRecord);
        if (entry.cardNo == cardNo)
            onEntry(entry);
    }
}
