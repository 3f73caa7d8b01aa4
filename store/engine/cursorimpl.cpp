/*
 * Moves a cursor through a table in index order and reads, writes, locks and searches rows at its
 * position. The position is pos_ with key_; page_ is only a cache of rows around it, and row_ has
 * a meaning only while rowInPage_ is true. Steps, reads and full-key searches try the page first
 * and ask the table when the page is stale or cannot tell. Writes go straight to the table, under
 * the row's lock byte for updates and deletions, and later reads then find the page out of date.
 * Until open() succeeds, and again after close(), operations answer stCursorNotOpen.
 */
#include "store/engine/cursorimpl.h"

#include "store/engine/bdatabase.h"
#include "store/engine/brecord.h"
#include "store/engine/storetable.h"

#include <algorithm>
#include <new>

namespace store_detail {

namespace {

// Rows a search reads beyond the first match when it leaves key fields open, and the
// first page a walk from a searched row reads.
constexpr int searchRows = 8;
// Starting size after a search. fill() multiplies by four each time, so a walk on from the row
// found asks for 16 rows, then 64, then 256, unless longPageRows() caps it earlier.
constexpr int firstStepRows = 16;

// Fetches the fields a page did not carry, and tells the cursor to carry the asked
// field on its next page.
class CursorRowSource : public RowSource {
public:
    // Shares ownership of both objects, because a record filled from a page keeps this source and
    // may outlive the cursor's hold on the table.
    CursorRowSource(std::shared_ptr<StoreTable> table, std::shared_ptr<WantedFields> wanted)
        : table_(std::move(table)), wanted_(std::move(wanted))
    {
    }

    // Reads the whole row again by the key found in values, so the key fields must be present
    // there. Bit f of missing stands for values[f], counted from 0. On failure values stays as it
    // was.
    Retcode fetchMissing(std::vector<BRecord::Value>& values, std::uint64_t missing, unsigned askedField) override
    {
        // Noted before the fetch, so the next page carries the field even if this fetch fails.
        want(askedField);
        Key key;
        if (!table_->attached() || !table_->keyOf(values, key))
            return stCursorNotOpen;
        std::vector<BRecord::Value> row;
        bool found = false;
        if (Retcode r = table_->fetchRow(key, row, found); r != stOk)
            return r;
        if (!found)
            return stRecordDeleted;
        // Only the missing fields are taken over; the others may hold values put by the program.
        // With missing = 4 (binary 100), only values[2] is replaced.
        for (std::size_t f = 0; f < values.size() && f < row.size(); ++f)
            if (missing & (std::uint64_t{1} << f))
                values[f] = std::move(row[f]);
        return stOk;
    }

    void want(unsigned field) override { wanted_->want(field); }

private:
    std::shared_ptr<StoreTable> table_;
    std::shared_ptr<WantedFields> wanted_;
};

}  // namespace

// Puts the field in the mask and notes the current fill count, from which nextPage() measures how
// long ago it was asked for. Asking again renews it.
void WantedFields::want(unsigned field)
{
    // The mask has 64 bits; a later field cannot be recorded, and shifting by 64 or more is
    // undefined.
    if (field >= 64)
        return;
    mask |= std::uint64_t{1} << field;
    askedAt[field] = fills;
}

// Counts a new fill, drops fields nobody has asked for lately and returns the mask for the page to
// read. A field asked for at fill 10 is still carried at fill 10 + keepFills and dropped at the
// next one.
std::uint64_t WantedFields::nextPage()
{
    ++fills;
    for (unsigned f = 0; f < 64; ++f)
        if ((mask & (std::uint64_t{1} << f)) && fills - askedAt[f] > keepFills)
            mask &= ~(std::uint64_t{1} << f);
    return mask;
}

CursorImpl::~CursorImpl() { close(); }

// Gives up the table held before, even when the new arguments turn out bad, so after a failure the
// cursor is closed. On success it stands before the first row.
Retcode CursorImpl::open(BDatabase* db, const char* path, int indexId, int saveEveryChange)
{
    close();
    if (!db || !db->isOpen())
        return stDatabaseNotOpen;
    // Index 0 is the primary key, 1 TEL's index by card number (when the file has it).
    // Every change is saved at once anyway.
    if (indexId < 0 || indexId > 1 || saveEveryChange != 0)
        return stValueOutOfRange;
    std::shared_ptr<StoreTable> table;
    try {
        if (Retcode r = db->openTable(path, table); r != stOk)
            return r;
        if (!table->hasIndex(indexId))
            return stNoSuchIndex;
        std::int64_t version = 0;
        if (Retcode r = table->dataVersion(version); r != stOk)
            return r;
        // The baseline for hasChanged(): changes made from here on count as new.
        seenVersion_ = version;
        wanted_ = std::make_shared<WantedFields>();
        source_ = std::make_shared<CursorRowSource>(table, wanted_);
    } catch (const std::bad_alloc&) {
        return stOutOfMemory;
    }
    info_ = table->info();
    keyCount_ = info_->keyFields.size();
    // Set only after every check has passed, since a non-null table_ is what marks the cursor as
    // open.
    table_ = std::move(table);
    index_ = indexId;
    nextRows_ = StoreTable::pageRows;
    pos_ = Pos::beforeFirst;
    page_.filled = false;
    rowInPage_ = false;
    return stOk;
}

// Can be called repeatedly and on a cursor that was never opened.
void CursorImpl::close()
{
    // Locks are registered under this cursor's address, so they must go before the table is let go
    // and before the address can belong to another object.
    if (table_)
        table_->locks().releaseOwner(this);
    table_.reset();
    info_.reset();
    source_.reset();
    page_ = RowPage{};
    rowInPage_ = false;
}

std::shared_ptr<const TableInfo> CursorImpl::info() const { return table_ ? info_ : nullptr; }

// Tells whether the page may answer for the table: no refresh and no own write since it was read,
// and every wanted field on board. With wanted mask 5 and page mask 1, field bit 4 is lacking and
// the page is read anew.
bool CursorImpl::pageValid() const
{
    return page_.filled && page_.refreshStamp == refreshStamp_ && page_.ownWriteStamp == table_->ownWrites() &&
           (wanted_->mask & ~page_.mask) == 0;
}

// Row fetches, writes and lock bytes go by primary key, while key_ is in the order of the current
// index; this converts between them.
Key CursorImpl::primary(const Key& key) const { return table_->toPrimary(key, index_); }

// Replaces the page with rows from the given key onward, or from the table's end when from is
// null. The position is untouched, but row_ no longer applies.
Retcode CursorImpl::fill(const Key* from, bool forward)
{
    rowInPage_ = false;
    Key start{};
    if (from)
        start = *from;   // from may point into the page being refilled
    try {
        const int rows = nextRows_;
        // Long walks get growing pages and so fewer queries; this read still uses the old size.
        nextRows_ = std::min(nextRows_ * 4, table_->longPageRows());
        const Retcode r = table_->fillPage(page_, wanted_->nextPage(), from ? &start : nullptr, forward, index_, rows);
        page_.refreshStamp = refreshStamp_;
        page_.ownWriteStamp = table_->ownWrites();
        return r;
    } catch (const std::bad_alloc&) {
        // A page left half built by the failed allocation must not be used.
        page_ = RowPage{};
        return stOutOfMemory;
    }
}

// No row in the asked direction: 105 when the table has no rows at all.
Retcode CursorImpl::emptyOr(Retcode otherwise)
{
    // A valid page that is open at both ends holds the whole table, so its row count settles the
    // question without a query.
    if (pageValid() && page_.loInfinite && page_.hiInfinite)
        return page_.rows() == 0 ? Retcode{stTableEmpty} : otherwise;
    bool any = false;
    if (Retcode r = table_->anyRow(any); r != stOk)
        return r;
    return any ? otherwise : Retcode{stTableEmpty};
}

Retcode CursorImpl::gotoBegin() { return standAt(Pos::beforeFirst); }
Retcode CursorImpl::gotoEnd() { return standAt(Pos::afterLast); }

// Before the first row or after the last: a walk from there reads whole pages at once.
Retcode CursorImpl::standAt(Pos end)
{
    if (!table_)
        return stCursorNotOpen;
    // The page itself is kept: if it still is valid and reaches this end, the next step needs no
    // query.
    pos_ = end;
    rowInPage_ = false;
    nextRows_ = StoreTable::pageRows;
    return stOk;
}

// One step forward or back; the two directions mirror each other.
Retcode CursorImpl::step(bool forward)
{
    if (!table_)
        return stCursorNotOpen;
    const Pos pastEnd = forward ? Pos::afterLast : Pos::beforeFirst;
    const Pos start = forward ? Pos::beforeFirst : Pos::afterLast;
    const Retcode endStatus = forward ? stEndOfTable : stStartOfTable;
    // Already past the end, so there is nothing to look for; only the status remains to be chosen.
    if (pos_ == pastEnd)
        return emptyOr(endStatus);
    const std::size_t n = keyCount_;
    const bool valid = pageValid();
    // The common step: the neighbouring row of the page.
    if (valid && rowInPage_ && pos_ == Pos::onRow && (forward ? row_ + 1 < page_.rows() : row_ > 0)) {
        row_ = forward ? row_ + 1 : row_ - 1;
        key_ = page_.keys[row_];
        return stOk;
    }
    // Null means "from the table's end". After a deletion key_ is still the deleted row's key, so
    // the step lands on its neighbour.
    const Key* from = pos_ == start ? nullptr : &key_;
    std::size_t row = 0;
    auto look = [&] { return forward ? page_.next(from, n, row) : page_.prev(from, n, row); };
    auto answer = valid ? look() : RowPage::Answer::unknown;
    // One refill from the same key, then the same question again.
    if (answer == RowPage::Answer::unknown) {
        if (Retcode r = fill(from, forward); r != stOk)
            return r;
        answer = look();
    }
    // Starting from the table's end and finding nothing proves the table empty. Otherwise the
    // position stays: a step beyond the last row gives stEndOfTable and the cursor still stands on
    // that row.
    if (answer != RowPage::Answer::found)
        return pos_ == start ? Retcode{stTableEmpty} : emptyOr(endStatus);
    pos_ = Pos::onRow;
    key_ = page_.keys[row];
    row_ = row;
    rowInPage_ = true;
    return stOk;
}

// Compares the kind of table, not the file, so a record made for one table fits another of the
// same kind. A record built from a closed cursor has no table.
Retcode CursorImpl::checkRecord(const BRecord& rec) const
{
    if (!rec.table())
        return stCursorNotOpen;
    return rec.table()->kind == info_->kind ? Retcode{stOk} : Retcode{stDifferentTables};
}

// Copies the current row into rec, from the page if possible and otherwise with a query for that
// one row.
Retcode CursorImpl::getRecord(BRecord& rec)
{
    if (!table_)
        return stCursorNotOpen;
    if (pos_ != Pos::onRow)
        return stNoCurrentRecord;
    if (Retcode r = checkRecord(rec); r != stOk)
        return r;
    if (pageValid()) {
        std::size_t row = row_;
        // After setToCursor() or a write the row's place in the page may be unknown, so it is
        // looked up by key. The answer none means the page covers that place and has no such row.
        auto answer = rowInPage_ ? RowPage::Answer::found : page_.find(key_, keyCount_, row);
        if (answer == RowPage::Answer::none)
            return stRecordDeleted;
        if (answer == RowPage::Answer::found) {
            auto& values = rec.values();
            values.resize(info_->fields.size());
            page_.copyRow(row, values);
            // Fields outside the page's mask are fetched when the program first reads them.
            rec.setLazySource(source_, page_.mask);
            return stOk;
        }
    }
    std::vector<BRecord::Value> values;
    bool found = false;
    if (Retcode r = table_->fetchRow(primary(key_), values, found); r != stOk)
        return r;
    if (!found)
        return stRecordDeleted;
    rec.values() = std::move(values);
    // The row was fetched whole, so all bits are set and no source is needed.
    rec.setLazySource(nullptr, ~std::uint64_t{0});
    return stOk;
}

// Adds the record as a new row and stands on it.
Retcode CursorImpl::insertRec(const BRecord& rec)
{
    if (!table_)
        return stCursorNotOpen;
    if (Retcode r = checkRecord(rec); r != stOk)
        return r;
    // A write needs every field; those not fetched yet would otherwise go out without their stored
    // values.
    if (Retcode r = rec.loadAll(); r != stOk)
        return r;
    if (Retcode r = table_->insert(rec.values()); r != stOk)
        return r;
    Key key;
    if (table_->keyOf(rec.values(), key, index_)) {
        pos_ = Pos::onRow;
        key_ = key;
    }
    rowInPage_ = false;
    return stOk;
}

// Writes rec over the current row, which is addressed by key_ and not by the key in rec, so the
// key fields themselves may change.
Retcode CursorImpl::updateRec(const BRecord& rec)
{
    if (!table_)
        return stCursorNotOpen;
    if (pos_ != Pos::onRow)
        return stNoCurrentRecord;
    if (Retcode r = checkRecord(rec); r != stOk)
        return r;
    if (Retcode r = rec.loadAll(); r != stOk)
        return r;
    // A row another session has locked is not written; holding its byte for the length
    // of the write keeps anyone from taking the lock in between.
    const std::uint64_t byte = table_->lockByte(primary(key_));
    bool took = false;
    if (Retcode r = table_->locks().beginWrite(byte, took); r != stOk)
        return r;
    const Retcode r = table_->update(primary(key_), rec.values());
    // Comes before the result is looked at, so that a failed write gives the byte back too.
    table_->locks().endWrite(byte, took);
    if (r != stOk)
        return r;
    // If the key changed, the cursor follows the row to its new place.
    Key key;
    if (table_->keyOf(rec.values(), key, index_))
        key_ = key;
    rowInPage_ = false;
    return stOk;
}

Retcode CursorImpl::deleteRec()
{
    if (!table_)
        return stCursorNotOpen;
    if (pos_ != Pos::onRow)
        return stNoCurrentRecord;
    const std::uint64_t byte = table_->lockByte(primary(key_));
    bool took = false;
    if (Retcode r = table_->locks().beginWrite(byte, took); r != stOk)
        return r;
    bool rowsAfter = false;
    const Retcode r = table_->remove(primary(key_), index_, rowsAfter);
    table_->locks().endWrite(byte, took);
    if (r != stOk)
        return r;
    // With keys 10, 20 and 30, deleting 20 leaves a gap from which a step gives 30 or 10. Deleting
    // 30 puts the cursor after the last row, and a step back gives 20.
    pos_ = rowsAfter ? Pos::gap : Pos::afterLast;
    rowInPage_ = false;
    return stOk;
}

// Asks the page first and the table only if the page cannot tell. The value of gone counts only
// when the result is stOk.
Retcode CursorImpl::rowGone(bool& gone)
{
    gone = false;
    if (pageValid()) {
        std::size_t row = 0;
        const auto answer = page_.find(key_, keyCount_, row);
        if (answer != RowPage::Answer::unknown) {
            gone = answer == RowPage::Answer::none;
            return stOk;
        }
    }
    bool found = false;
    const Retcode r = table_->exists(primary(key_), found);
    gone = !found;
    return r;
}

// Hands out a handle only when the lock is held and the row exists; in all other cases handle is
// 0.
Retcode CursorImpl::lockRecord(int& handle)
{
    handle = 0;
    if (!table_)
        return stCursorNotOpen;
    if (pos_ != Pos::onRow)
        return stNoCurrentRecord;
    int h = 0;
    // Lock first, then look: the other way round, the row could be deleted between the check and
    // the lock.
    if (Retcode r = table_->locks().lock(table_->lockByte(primary(key_)), this, h); r != stOk)
        return r;
    bool gone = false;
    Retcode r = rowGone(gone);
    if (r == stOk && gone)
        r = stRecordDeleted;
    if (r != stOk) {
        (void)table_->locks().unlock(h);   // our own hold, just taken
        return r;
    }
    handle = h;
    return stOk;
}

Retcode CursorImpl::unlockRecord(int handle)
{
    if (!table_)
        return stCursorNotOpen;
    return table_->locks().unlock(handle);
}

// Finds the first row whose leading n key fields match those of rec; n runs from 1 to the key's
// field count, and 0 is the one mode accepted. If nothing is found, the position stays.
Retcode CursorImpl::searchIndex(const BRecord& rec, int mode, int n)
{
    if (!table_)
        return stCursorNotOpen;
    if (Retcode r = checkRecord(rec); r != stOk)
        return r;
    if (mode != 0 || n < 1 || static_cast<std::size_t>(n) > keyCount_)
        return stValueOutOfRange;
    Key key{};
    bool found = false;
    // Only a full key can be settled from the page; a search by part of the key goes to the table.
    if (static_cast<std::size_t>(n) == keyCount_ && pageValid() && table_->keyOf(rec.values(), key, index_)) {
        std::size_t row = 0;
        const auto answer = page_.find(key, keyCount_, row);
        if (answer == RowPage::Answer::none)
            return stRecordNotFound;
        if (answer == RowPage::Answer::found) {
            pos_ = Pos::onRow;
            key_ = key;
            row_ = row;
            rowInPage_ = true;
            return stOk;
        }
    }
    try {
        // Read into found_, not page_, so that a failed or fruitless search leaves the current
        // page usable.
        if (Retcode r = table_->searchPage(rec.values(), n, found_, found, index_, searchRows); r != stOk)
            return r;
    } catch (const std::bad_alloc&) {
        return stOutOfMemory;
    }
    if (!found)
        return stRecordNotFound;
    // The row found (and the rows after it) becomes the page, so that getRecord needs
    // no second query; a walk on from it reads small pages first.
    std::swap(page_, found_);
    nextRows_ = firstStepRows;
    page_.refreshStamp = refreshStamp_;
    page_.ownWriteStamp = table_->ownWrites();
    pos_ = Pos::onRow;
    // The match is the first row of the page just read.
    key_ = page_.keys.front();
    row_ = 0;
    rowInPage_ = true;
    return stOk;
}

// Takes over the other cursor's position. The two may use different indexes, but must be open on
// the same path.
Retcode CursorImpl::setToCursor(const CursorImpl& other)
{
    if (!table_ || !other.table_)
        return stCursorNotOpen;
    if (table_->path() != other.table_->path())
        return stDifferentTables;
    pos_ = other.pos_;
    // Keys of different indexes are not comparable, so the key goes by way of the primary key.
    key_ = other.index_ == index_ ? other.key_ : table_->fromPrimary(other.primary(other.key_), index_);
    rowInPage_ = false;
    // The other cursor may have seen rows since this one's page was read (it refreshed,
    // this one did not): a page that should hold the row and does not is older than it,
    // and would call the row deleted.
    if ((pos_ == Pos::onRow || pos_ == Pos::gap) && pageValid()) {
        std::size_t row = 0;
        const auto answer = page_.find(key_, keyCount_, row);
        if (answer == RowPage::Answer::none)
            page_.filled = false;
        else if (answer == RowPage::Answer::found && pos_ == Pos::onRow) {
            row_ = row;
            rowInPage_ = true;
        }
    }
    return stOk;
}

// Changes the walking order and keeps the position.
Retcode CursorImpl::switchIndex(int index)
{
    if (!table_)
        return stCursorNotOpen;
    if (!table_->hasIndex(index))
        return stNoSuchIndex;
    if (index == index_)
        return stOk;
    // Must come before index_ changes, because primary() reads key_ in the order of index_.
    key_ = table_->fromPrimary(primary(key_), index);
    index_ = index;
    // Its rows are in the old order, so it cannot tell neighbours in the new one.
    page_.filled = false;
    rowInPage_ = false;
    nextRows_ = StoreTable::pageRows;
    return stOk;
}

Retcode CursorImpl::isEmpty(bool& empty)
{
    empty = false;
    if (!table_)
        return stCursorNotOpen;
    bool any = false;
    const Retcode r = table_->anyRow(any);
    empty = !any;
    return r;
}

// Passes a count on to the table. A result of stOk with answered false means no count was made,
// and rows then says nothing.
Retcode CursorImpl::countMatching(unsigned fieldNo, TextMatch match, std::string_view example, std::int32_t& rows,
                                  bool& anyRow, bool& answered)
{
    rows = 0;
    anyRow = answered = false;
    if (!table_)
        return stCursorNotOpen;
    const auto& fields = table_->layout().fields;
    // Fields are numbered from 1 here and from 0 in the table. One whose bits is not 0 is left
    // unanswered rather than refused.
    if (fieldNo < 1 || fieldNo > fields.size() || fields[fieldNo - 1].bits != 0)
        return stOk;
    return table_->countMatching(fieldNo - 1, match, example, rows, anyRow, answered);
}

// Counts the table only after a refresh or a rollback and keeps the number in between, so rows
// added by others show up after refresh().
Retcode CursorImpl::getRecCount(std::int32_t& count)
{
    count = 0;
    if (!table_)
        return stCursorNotOpen;
    if (countRefreshStamp_ != refreshStamp_ || countRollbacks_ != table_->rollbacks()) {
        std::int32_t n = 0;
        if (Retcode r = table_->count(n); r != stOk)
            return r;
        count_ = n;
        countRefreshStamp_ = refreshStamp_;
        countRollbacks_ = table_->rollbacks();
        countOwnRowsAdded_ = table_->ownRowsAdded();
    } else if (countOwnRowsAdded_ != table_->ownRowsAdded()) {
        // Own changes are added as a difference: with count_ at 100 and ownRowsAdded() going from
        // 5 to 7, the result is 102.
        count_ = static_cast<std::int32_t>(count_ + (table_->ownRowsAdded() - countOwnRowsAdded_));
        countOwnRowsAdded_ = table_->ownRowsAdded();
    }
    count = count_;
    return stOk;
}

// Only compares; seenVersion_ stays, so the answer remains 1 on later polls until refresh()
// accepts the new version.
Retcode CursorImpl::hasChanged(int& changed)
{
    changed = 0;
    if (!table_)
        return stCursorNotOpen;
    std::int64_t version = 0;
    // A poll does not wait for a file another process holds: the next one looks again.
    if (Retcode r = table_->dataVersion(version, true); r != stOk)
        return r;
    changed = version != seenVersion_ ? 1 : 0;
    return stOk;
}

// Makes the page and the row count stale without reading rows; the next read does that. The
// position is kept.
Retcode CursorImpl::refresh()
{
    if (!table_)
        return stCursorNotOpen;
    std::int64_t version = 0;
    if (Retcode r = table_->dataVersion(version); r != stOk)
        return r;
    // Taken before any row is read again, so a change that comes in between is reported by
    // hasChanged() and not missed.
    seenVersion_ = version;
    ++refreshStamp_;
    rowInPage_ = false;
    page_.readAhead = 0;   // asked before the refresh: it may miss what the refresh is for
    return stOk;
}

}  // namespace store_detail
