#include "store/cards/cardsteps.h"

#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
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

namespace {

std::function<void(WritePoint)>& writeHook()
{
    static std::function<void(WritePoint)> hook;
    return hook;
}

void reached(WritePoint point)
{
    if (const auto& hook = writeHook())
        hook(point);
}

// What writing changes in an entry, kept to put back when the transaction is taken back.
struct EntryMarks {
    std::int16_t entryNo;
    std::int32_t cardNo;
    std::int16_t isNew, isChanged;
};

std::vector<EntryMarks> marksOf(const TelEntries& entries)
{
    std::vector<EntryMarks> marks;
    marks.reserve(entries.size());
    for (const auto& e : entries)
        marks.push_back({e->entryNo, e->cardNo, e->isNew, e->isChanged});
    return marks;
}

void restore(TelEntries& entries, const std::vector<EntryMarks>& marks)
{
    for (std::size_t i = 0; i < entries.size() && i < marks.size(); ++i) {
        TTelNo& e = *entries[i];
        e.entryNo = marks[i].entryNo;
        e.cardNo = marks[i].cardNo;
        e.isNew = marks[i].isNew;
        e.isChanged = marks[i].isChanged;
    }
}

// Runs writes in one transaction of db: commits when they all went in, else takes them
// back. The writes' failure reaches check only after the rollback, so that no other
// user waits for the write lock while its message is on the screen. On any failure the
// entries get their marks back; false then.
bool inOneTransaction(BDatabase& db, TelEntries& entries, const StatusCheck& check,
                      const std::function<bool(const StatusCheck&)>& writes)
{
    const std::vector<EntryMarks> before = marksOf(entries);
    if (!check(db.beginTransaction()))
        return false;
    int failure = stOk;
    const StatusCheck held = [&failure](int code) {
        if (code != stOk && failure == stOk)
            failure = code;
        return code == stOk;
    };
    if (!writes(held)) {
        const Retcode rolledBack = db.rollbackTransaction();
        restore(entries, before);
        check(failure);
        check(rolledBack);
        return false;
    }
    if (!check(db.commitTransaction())) {
        restore(entries, before);
        return false;
    }
    return true;
}

// The card row: in edit mode the card under the cursor, updated; in add mode a number
// drawn (under the transaction's write lock, so no other user draws it too) and inserted.
bool writeCardRow(BCursor& cursor, BRecord& buffer, WriteMode mode, const CardTexts& texts,
                  const StatusCheck& check, std::int32_t& number)
{
    if (mode == WriteMode::edit) {
        if (!check(cursor.getRecord(&buffer)))
            return false;
        int blank = 0;
        if (!check(buffer.getField(schema::cfCardNo, number, blank)))
            return false;
    } else {
        if (!allocateCardNo(cursor, check, number))
            return false;
        if (!check(buffer.putField(schema::cfCardNo, number)))
            return false;
    }
    for (unsigned field = schema::cfFirstName; field <= schema::cfTitle; ++field)
        if (!check(buffer.putField(field, std::string_view(raiseFirstLetter(texts[field - schema::cfFirstName])))))
            return false;
    const Retcode written = mode == WriteMode::edit ? cursor.updateRec(&buffer) : cursor.insertRec(&buffer);
    if (!check(written))
        return false;
    reached(WritePoint::cardRow);
    return true;
}

// The entries' rows through tel, stopping at the first failure (reported).
bool writeEntryRows(BCursor& tel, std::int32_t cardNo, TelEntries& entries, const StatusCheck& check)
{
    BRecord buffer(&tel);
    if (!check(buffer.status))
        return false;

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
                return false;
            }
            e.entryNo = static_cast<std::int16_t>(next++);
            e.cardNo = cardNo;
            if (!fillBuffer(buffer, e, check) || !check(tel.appendRec(&buffer)))
                return false;
            // Stored: a repeated write must rewrite this row, not append another.
            e.isNew = 0;
            e.isChanged = 0;
            reached(WritePoint::entryRow);
            continue;
        }
        if (!e.isDeleted && !e.isChanged)
            continue;
        if (!fillBuffer(buffer, e, check) || !check(tel.searchIndex(&buffer, searchFirst, 2)))
            return false;
        if (e.isDeleted) {
            if (!check(tel.deleteRec()))
                return false;
            // Row gone: from now on the entry counts as one that never had a row.
            e.isNew = 1;
        } else {
            if (!check(tel.updateRec(&buffer)))
                return false;
            e.isChanged = 0;
        }
        reached(WritePoint::entryRow);
    }
    return true;
}

}  // namespace

void setWriteHook(std::function<void(WritePoint)> hook) { writeHook() = std::move(hook); }

WriteResult writeCard(BCursor& cursor, WriteMode mode, const CardTexts& texts, TelEntries& entries,
                      BDatabase& db, const std::string& telPath, const StatusCheck& check,
                      std::int32_t& cardNo)
{
    BRecord buffer(&cursor);
    if (!check(buffer.status))
        return WriteResult::nothingWritten;
    // TEL is opened before the transaction begins: a file joins a transaction only when
    // it is open at its start, and a TEL.DB that cannot be opened then stops the write
    // before anything of the card is written.
    BCursor tel(&db, telPath.c_str(), 0, 0);
    if (!check(tel.status))
        return WriteResult::nothingWritten;

    std::int32_t number = 0;
    const bool written = inOneTransaction(db, entries, check, [&](const StatusCheck& held) {
        return writeCardRow(cursor, buffer, mode, texts, held, number) && writeEntryRows(tel, number, entries, held);
    });
    (void)tel.close();   // closing a cursor cannot fail
    if (!written)
        return WriteResult::nothingWritten;
    cardNo = number;
    reached(WritePoint::committed);

    if (!check(cursor.refresh()))
        return WriteResult::cardWritten;
    locateCard(cursor, number, check);
    return WriteResult::done;
}

bool writeEntries(BDatabase& db, const std::string& telPath, std::int32_t cardNo, TelEntries& entries,
                  const StatusCheck& check)
{
    BCursor tel(&db, telPath.c_str(), 0, 0);
    if (!check(tel.status))
        return false;
    const bool written =
        inOneTransaction(db, entries, check, [&](const StatusCheck& held) {
            return writeEntryRows(tel, cardNo, entries, held);
        });
    (void)tel.close();
    return written;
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
