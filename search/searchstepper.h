// The scans that move between cards matching a query: every walk is linear, in table
// order, on one work cursor; the ends of the table beep; every other status goes
// through the owner's check.
#pragma once

#include "search/searchspec.h"
#include "store/engine/statuscheck.h"

class BCursor;

class TSearchStepper {
public:
    // scanCursor is the cursor every scan moves; check reports a status and answers
    // whether to go on.
    TSearchStepper(BCursor& scanCursor, StatusCheck check);

    // Whether the card under cursor matches spec's field, kind and example (browseAll
    // is not looked at here). A card that another user has deleted matches nothing.
    bool CardMatches(BCursor& cursor, const TSearchSpec& spec);
    // The first matching card in table order; target is put on it. At the end of the
    // table: one beep, false, target not moved.
    bool SearchFromStart(BCursor& target, const TSearchSpec& spec);
    // The next (spec.forward) or previous matching card from target's card; target is
    // put on it. At either end: one beep, false, target not moved.
    bool SearchStep(BCursor& target, const TSearchSpec& spec);

private:
    BCursor& scan_;
    StatusCheck check_;
};
