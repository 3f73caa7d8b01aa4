#include "store/cards/cardsteps.h"

#include "store/engine/bcursor.h"
#include "store/engine/brecord.h"
#include "store/cards/cardentries.h"
#include "store/cards/schema.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

namespace cardsteps {

namespace {

enum class Try { done, again, failed };

// One pass of drawing a number. The lock on the last card never outlives the pass: a
// failure after it was taken releases it before reporting.
Try allocateOnce(BCursor& cursor, const StatusCheck& check, std::int32_t& cardNo)
{
    // The caller's cursor may not have seen other users' cards since its last refresh,
    // and the number must be one more than the highest card now in the table.
    if (!check(cursor.refresh()))
        return Try::failed;
    if (!check(cursor.gotoEnd()))
        return Try::failed;
    const Retcode prev = cursor.gotoPrev();
    if (prev == stTableEmpty) {
        cardNo = 1;
        return Try::done;
    }
    if (!check(prev))
        return Try::failed;

    const int handle = cursor.lockRecord();
    if (cursor.status == stRecordLocked)
        return Try::again;
    if (!check(cursor.status))
        return Try::failed;

    const auto giveUp = [&](Retcode status) {
        (void)cursor.unlockRecord(handle);   // our own handle, just taken: cannot fail
        check(status);
        return Try::failed;
    };
    if (cursor.getRecord() != stOk)
        return giveUp(cursor.status);
    int blank = 0;
    std::int32_t last = 0;
    if (cursor.ownRecord->getField(schema::cfCardNo, last, blank) != stOk)
        return giveUp(cursor.ownRecord->status);
    if (last == std::numeric_limits<std::int32_t>::max())
        return giveUp(stValueOutOfRange);

    if (!check(cursor.unlockRecord(handle)))
        return Try::failed;
    cardNo = last + 1;
    return Try::done;
}

// Fills buffer from entry, blank first so that a field the entry cannot fill does not
// keep the previous row's value; false (reported) when a field was refused.
bool fillBuffer(BRecord& buffer, const TTelNo& entry, const StatusCheck& check)
{
    (void)buffer.clear();   // cannot fail
    entry.writeRecord(buffer);
    return check(buffer.status);
}

}  // namespace

bool allocateCardNo(BCursor& cursor, const StatusCheck& check, std::int32_t& cardNo)
{
    for (int attempt = 1;; ++attempt) {
        switch (allocateOnce(cursor, check, cardNo)) {
        case Try::done: return true;
        case Try::failed: return false;
        case Try::again: break;
        }
        if (attempt >= allocationTries) {
            check(stRecordLocked);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(allocationPauseMs));
    }
}

std::string raiseFirstLetter(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

WriteResult writeCard(BCursor& cursor, WriteMode mode, const CardTexts& texts, TelEntries& entries,
                      BDatabase& db, const std::string& telPath, const StatusCheck& check,
                      std::int32_t& cardNo)
{
    BRecord buffer(&cursor);
    if (!check(buffer.status))
        return WriteResult::failedBeforeCard;

    std::int32_t number = 0;
    if (mode == WriteMode::edit) {
        if (!check(cursor.getRecord(&buffer)))
            return WriteResult::failedBeforeCard;
        int blank = 0;
        if (!check(buffer.getField(schema::cfCardNo, number, blank)))
            return WriteResult::failedBeforeCard;
    } else {
        if (!allocateCardNo(cursor, check, number))
            return WriteResult::failedBeforeCard;
        if (!check(buffer.putField(schema::cfCardNo, number)))
            return WriteResult::failedBeforeCard;
    }

    // A field that is refused is reported and the others still go in.
    for (unsigned field = schema::cfFirstName; field <= schema::cfTitle; ++field)
        check(buffer.putField(field, std::string_view(raiseFirstLetter(texts[field - schema::cfFirstName]))));

    const Retcode written = mode == WriteMode::edit ? cursor.updateRec(&buffer) : cursor.insertRec(&buffer);
    if (!check(written))
        return WriteResult::failedBeforeCard;
    cardNo = number;

    writeEntries(db, telPath, number, entries, check);

    if (!check(cursor.refresh()))
        return WriteResult::cardWritten;
    locateCard(cursor, number, check);
    return WriteResult::done;
}

void writeEntries(BDatabase& db, const std::string& telPath, std::int32_t cardNo, TelEntries& entries,
                  const StatusCheck& check)
{
    BCursor tel(&db, telPath.c_str(), 0, 0);
    if (!check(tel.status))
        return;
    BRecord buffer(&tel);
    if (!check(buffer.status)) {
        (void)tel.close();   // closing cannot fail
        return;
    }

    int next = 1;
    for (const auto& entry : entries)
        if (!entry->isNew && entry->entryNo >= next)
            next = entry->entryNo + 1;

    for (const auto& entry : entries) {
        TTelNo& e = *entry;
        if (e.isNew && e.isDeleted)
            continue;
        if (e.isNew) {
            if (next > std::numeric_limits<std::int16_t>::max()) {
                check(stValueOutOfRange);
                continue;
            }
            e.entryNo = static_cast<std::int16_t>(next++);
            e.cardNo = cardNo;
            if (!fillBuffer(buffer, e, check))
                continue;
            if (check(tel.appendRec(&buffer))) {
                // Stored: a repeated write must rewrite this row, not append another.
                e.isNew = 0;
                e.isChanged = 0;
            }
            continue;
        }
        if (!e.isDeleted && !e.isChanged)
            continue;
        if (!fillBuffer(buffer, e, check))
            continue;
        if (!check(tel.searchIndex(&buffer, searchFirst, 2)))
            continue;
        if (e.isDeleted) {
            // Row gone: from now on the entry counts as one that never had a row.
            if (check(tel.deleteRec()))
                e.isNew = 1;
        } else if (check(tel.updateRec(&buffer))) {
            e.isChanged = 0;
        }
    }

    check(tel.close());
}

bool readEntries(BDatabase& db, const std::string& telPath, std::int32_t cardNo, TelEntries& result,
                 const StatusCheck& check)
{
    BCursor tel(&db, telPath.c_str(), 0, 0);
    if (!check(tel.status))
        return false;

    // An empty TEL table holds no entries of this card; that is no failure.
    bool ok = readCardEntries(
        tel, cardNo, [&](const TTelNo& entry) { result.push_back(std::make_unique<TTelNo>(entry)); }, check,
        EmptyTable::isEnd);
    if (!check(tel.close()))
        ok = false;
    return ok;
}

bool locateCard(BCursor& cursor, std::int32_t cardNo, const StatusCheck& check)
{
    BRecord buffer(&cursor);
    if (!check(buffer.status))
        return false;
    if (!check(buffer.putField(schema::cfCardNo, cardNo)))
        return false;
    return check(cursor.searchIndex(&buffer, searchFirst, 1));
}

}  // namespace cardsteps
