#include "search/searchstepper.h"

#include "search/matching.h"
#include "store/engine/asciicase.h"
#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"
#include "store/engine/tablewalk.h"
#include "winkit/platform.h"

#include <string>
#include <utility>

TSearchStepper::TSearchStepper(BCursor& scanCursor, StatusCheck check)
    : scan_(scanCursor), check_(std::move(check))
{
}

bool TSearchStepper::CardMatches(BCursor& cursor, const TSearchSpec& spec)
{
    const Retcode read = cursor.getRecord();
    // The record buffer still holds the card before the vanished one; comparing it
    // would report a match for a card that is not there.
    if (read == stRecordDeleted)
        return false;
    if (!check_(read))
        return false;
    std::string value;
    int blank = 0;
    const unsigned fieldNo = spec.fieldNo > 0 ? static_cast<unsigned>(spec.fieldNo) : 0;
    if (!check_(cursor.ownRecord->getField(fieldNo, value, blank)))
        return false;
    return valueMatches(store_text::lowerAscii(value), spec.matchKind, spec.example);
}

bool TSearchStepper::SearchFromStart(BCursor& target, const TSearchSpec& spec)
{
    if (!check_(scan_.gotoBegin()))
        return false;
    bool found = false;
    // An empty table is reported as the store's status; only a walk past the last card
    // beeps.
    const WalkEnd end = walkRows(scan_, EmptyTable::isError, check_, [&] {
        if (spec.browseAll) {
            found = true;
            return false;
        }
        if (!check_(scan_.getRecord()))
            return false;
        found = CardMatches(scan_, spec);
        return !found;
    });
    if (end == WalkEnd::end)
        wk::beep();
    if (!found)
        return false;
    return check_(target.setToCursor(&scan_));
}

bool TSearchStepper::SearchStep(BCursor& target, const TSearchSpec& spec)
{
    if (!check_(scan_.setToCursor(&target)))
        return false;
    // A card that cannot be read is reported inside and passed over.
    const WalkEnd end = walkRows(
        scan_, EmptyTable::isError, check_, [&] { return !(spec.browseAll || CardMatches(scan_, spec)); },
        spec.forward ? WalkDirection::forward : WalkDirection::backward);
    if (end == WalkEnd::end)
        wk::beep();
    if (end != WalkEnd::stopped)
        return false;
    return check_(target.setToCursor(&scan_));
}
