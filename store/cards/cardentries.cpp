#include "store/cards/cardentries.h"

#include "store/engine/cursorimpl.h"
#include "store/cards/schema.h"
#include "store/cards/telno.h"

namespace {

// Hands on each entry of the card's rows from the cursor's place; the first row of
// another card ends the walk when `untilOtherCard` (the rows come by card).
bool walkEntries(BCursor& tel, std::int32_t cardNo, const EntrySink& onEntry, const StatusCheck& check,
                 EmptyTable empty, bool untilOtherCard)
{
    bool refused = false;
    const WalkEnd end = walkRecords(tel, empty, check, [&](BRecord& row) {
        // Only the card's own rows are worth a whole entry.
        std::int32_t owner = 0;
        int blank = 0;
        if (!check(row.getField(schema::tfCardNo, owner, blank))) {
            refused = true;
            return false;
        }
        if (owner != cardNo)
            return !untilOtherCard;
        TTelNo entry;
        if (!check(entry.readRecord(row))) {
            refused = true;
            return false;
        }
        if (entry.cardNo == cardNo)
            onEntry(entry);
        return true;
    });
    return !refused && end != WalkEnd::refused;
}

// Through TEL's index by card: the card's first entry, then on while the rows are its.
bool readByCard(BCursor& tel, std::int32_t cardNo, const EntrySink& onEntry, const StatusCheck& check,
                EmptyTable empty)
{
    BRecord key(&tel);
    if (!check(key.putField(schema::tfCardNo, cardNo)))
        return false;
    const Retcode found = tel.searchIndex(&key, searchFirst, 1);
    if (found == stRecordNotFound) {
        // No entries. Where an empty table is to be told, it is told as the walk tells
        // it; the whole-table walk over no rows costs nothing.
        bool none = false;
        if (!check(tel.impl()->isEmpty(none)))
            return false;
        if (none && empty == EmptyTable::isError && tel.impl()->switchIndex(0) == stOk)
            return walkEntries(tel, cardNo, onEntry, check, empty, false);
        return true;
    }
    if (!check(found) || !check(tel.getRecord()))
        return false;
    std::int32_t owner = 0;
    int blank = 0;
    if (!check(tel.ownRecord->getField(schema::tfCardNo, owner, blank)))
        return false;
    TTelNo entry;
    if (!check(entry.readRecord(*tel.ownRecord)))
        return false;
    onEntry(entry);
    return walkEntries(tel, cardNo, onEntry, check, empty, true);
}

}  // namespace

bool readCardEntries(BCursor& tel, std::int32_t cardNo, const EntrySink& onEntry, const StatusCheck& check,
                     EmptyTable empty)
{
    // A TEL file with its index by card gives the card's rows alone; one made without
    // it is walked from end to end. The answers are the same.
    store_detail::CursorImpl* impl = tel.isOpen ? tel.impl() : nullptr;
    if (impl && impl->beforeFirst() && impl->switchIndex(1) == stOk) {
        const bool ok = readByCard(tel, cardNo, onEntry, check, empty);
        (void)impl->switchIndex(0);
        return ok;
    }
    return walkEntries(tel, cardNo, onEntry, check, empty, false);
}
