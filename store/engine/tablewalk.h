// The one walk over a table's rows: each place that steps a cursor row by row to the end
// says here what an empty table means to it, and gets every other status in its check.
#pragma once

#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"
#include "store/engine/bstatus.h"

// What the walk makes of an empty table (105): the end, no rows and nothing wrong, or a
// status like any other for the caller's check (where the user is to be told).
enum class EmptyTable { isEnd, isError };

enum class WalkDirection { forward, backward };

enum class WalkEnd {
    end,       // past the last row (the first, backwards), or an empty table taken as the end
    stopped,   // visit answered false
    refused,   // check refused a status of the walk
};

// From the cursor's place, steps row by row (gotoNext, or gotoPrev backwards) and calls
// visit() with the cursor on each row reached; visit answers whether to go on. Every
// status but the end (and 105 when it is the end) goes through check, whose answer
// says whether the walk goes on.
template <typename Check, typename Visit>
[[nodiscard]] WalkEnd walkRows(BCursor& cursor, EmptyTable empty, const Check& check, Visit&& visit,
                               WalkDirection direction = WalkDirection::forward)
{
    const bool forward = direction == WalkDirection::forward;
    const Retcode end = forward ? stEndOfTable : stStartOfTable;
    for (;;) {
        const Retcode step = forward ? cursor.gotoNext() : cursor.gotoPrev();
        if (step == end || (step == stTableEmpty && empty == EmptyTable::isEnd))
            return WalkEnd::end;
        if (!check(step))
            return WalkEnd::refused;
        if (!visit())
            return WalkEnd::stopped;
    }
}

// walkRows forwards with each row read first (getRecord, through check); visit gets
// the record.
template <typename Check, typename Visit>
[[nodiscard]] WalkEnd walkRecords(BCursor& cursor, EmptyTable empty, const Check& check, Visit&& visit)
{
    bool refused = false;
    const WalkEnd end = walkRows(cursor, empty, check, [&] {
        if (!check(cursor.getRecord())) {
            refused = true;
            return false;
        }
        return static_cast<bool>(visit(*cursor.ownRecord));
    });
    return refused ? WalkEnd::refused : end;
}
