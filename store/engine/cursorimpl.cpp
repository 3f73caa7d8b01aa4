#include "store/engine/cursorimpl.h"

#include "store/engine/bdatabase.h"
#include "store/engine/brecord.h"
#include "store/engine/sqlite/session.h"
#include "store/engine/sqlite/sqlitetable.h"

#include <new>

namespace store_detail {

namespace {

// Fetches the fields a page did not carry, and tells the cursor to carry the asked
// field on its next page.
class CursorRowSource : public RowSource {
public:
    CursorRowSource(std::shared_ptr<SqliteTable> table, std::shared_ptr<std::uint64_t> wanted)
        : table_(std::move(table)), wanted_(std::move(wanted))
    {
    }

    Retcode fetchMissing(std::vector<BRecord::Value>& values, std::uint64_t missing, unsigned askedField) override
    {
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
        for (std::size_t f = 0; f < values.size() && f < row.size(); ++f)
            if (missing & (std::uint64_t{1} << f))
                values[f] = std::move(row[f]);
        return stOk;
    }

    void want(unsigned field) override { *wanted_ |= std::uint64_t{1} << field; }

private:
    std::shared_ptr<SqliteTable> table_;
    std::shared_ptr<std::uint64_t> wanted_;
};

}  // namespace

CursorImpl::~CursorImpl() { close(); }

Retcode CursorImpl::open(BDatabase* db, const char* path, int indexId, int saveEveryChange)
{
    close();
    if (!db || !db->isOpen())
        return stDatabaseNotOpen;
    // Only the primary index exists, and every change is saved at once anyway.
    if (indexId != 0 || saveEveryChange != 0)
        return stValueOutOfRange;
    std::shared_ptr<SqliteTable> table;
    try {
        if (Retcode r = db->session()->openTable(path, table); r != stOk)
            return r;
        std::int64_t version = 0;
        if (Retcode r = table->dataVersion(version); r != stOk)
            return r;
        seenVersion_ = version;
        wanted_ = std::make_shared<std::uint64_t>(0);
        source_ = std::make_shared<CursorRowSource>(table, wanted_);
    } catch (const std::bad_alloc&) {
        return stOutOfMemory;
    }
    table_ = std::move(table);
    pos_ = Pos::beforeFirst;
    page_.filled = false;
    rowInPage_ = false;
    return stOk;
}

void CursorImpl::close()
{
    if (table_)
        table_->locks().releaseOwner(this);
    table_.reset();
    source_.reset();
    page_ = RowPage{};
    rowInPage_ = false;
}

std::shared_ptr<const TableInfo> CursorImpl::info() const { return table_ ? table_->info() : nullptr; }

bool CursorImpl::pageValid() const
{
    return page_.filled && page_.refreshStamp == refreshStamp_ && page_.ownWriteStamp == table_->ownWrites() &&
           (*wanted_ & ~page_.mask) == 0;
}

Retcode CursorImpl::fill(const Key* from, bool forward)
{
    rowInPage_ = false;
    Key start{};
    if (from)
        start = *from;   // from may point into the page being refilled
    try {
        const Retcode r = table_->fillPage(page_, *wanted_, from ? &start : nullptr, forward);
        page_.refreshStamp = refreshStamp_;
        page_.ownWriteStamp = table_->ownWrites();
        return r;
    } catch (const std::bad_alloc&) {
        page_ = RowPage{};
        return stOutOfMemory;
    }
}

// No row in the asked direction: 105 when the table has no rows at all.
Retcode CursorImpl::emptyOr(Retcode otherwise)
{
    if (pageValid() && page_.loInfinite && page_.hiInfinite)
        return page_.rows() == 0 ? Retcode{stTableEmpty} : otherwise;
    bool any = false;
    if (Retcode r = table_->anyRow(any); r != stOk)
        return r;
    return any ? otherwise : Retcode{stTableEmpty};
}

Retcode CursorImpl::gotoBegin()
{
    if (!table_)
        return stCursorNotOpen;
    pos_ = Pos::beforeFirst;
    rowInPage_ = false;
    return stOk;
}

Retcode CursorImpl::gotoEnd()
{
    if (!table_)
        return stCursorNotOpen;
    pos_ = Pos::afterLast;
    rowInPage_ = false;
    return stOk;
}

Retcode CursorImpl::gotoNext()
{
    if (!table_)
        return stCursorNotOpen;
    if (pos_ == Pos::afterLast)
        return emptyOr(stEndOfTable);
    const std::size_t n = table_->keyCount();
    const bool valid = pageValid();
    // The common step: the next row of the page.
    if (valid && rowInPage_ && pos_ == Pos::onRow && row_ + 1 < page_.rows()) {
        key_ = page_.keys[++row_];
        return stOk;
    }
    const Key* after = pos_ == Pos::beforeFirst ? nullptr : &key_;
    std::size_t row = 0;
    auto answer = valid ? page_.next(after, n, row) : RowPage::Answer::unknown;
    if (answer == RowPage::Answer::unknown) {
        if (Retcode r = fill(after, true); r != stOk)
            return r;
        answer = page_.next(after, n, row);
    }
    if (answer != RowPage::Answer::found)
        return pos_ == Pos::beforeFirst ? Retcode{stTableEmpty} : emptyOr(stEndOfTable);
    pos_ = Pos::onRow;
    key_ = page_.keys[row];
    row_ = row;
    rowInPage_ = true;
    return stOk;
}

Retcode CursorImpl::gotoPrev()
{
    if (!table_)
        return stCursorNotOpen;
    if (pos_ == Pos::beforeFirst)
        return emptyOr(stStartOfTable);
    const std::size_t n = table_->keyCount();
    const bool valid = pageValid();
    if (valid && rowInPage_ && pos_ == Pos::onRow && row_ > 0) {
        key_ = page_.keys[--row_];
        return stOk;
    }
    const Key* before = pos_ == Pos::afterLast ? nullptr : &key_;
    std::size_t row = 0;
    auto answer = valid ? page_.prev(before, n, row) : RowPage::Answer::unknown;
    if (answer == RowPage::Answer::unknown) {
        if (Retcode r = fill(before, false); r != stOk)
            return r;
        answer = page_.prev(before, n, row);
    }
    if (answer != RowPage::Answer::found)
        return pos_ == Pos::afterLast ? Retcode{stTableEmpty} : emptyOr(stStartOfTable);
    pos_ = Pos::onRow;
    key_ = page_.keys[row];
    row_ = row;
    rowInPage_ = true;
    return stOk;
}

Retcode CursorImpl::checkRecord(const BRecord& rec) const
{
    if (!rec.table())
        return stCursorNotOpen;
    return rec.table()->kind == table_->layout().kind ? Retcode{stOk} : Retcode{stDifferentTables};
}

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
        auto answer = rowInPage_ ? RowPage::Answer::found : page_.find(key_, table_->keyCount(), row);
        if (answer == RowPage::Answer::none)
            return stRecordDeleted;
        if (answer == RowPage::Answer::found) {
            auto& values = rec.values();
            values.resize(table_->layout().fields.size());
            page_.copyRow(row, values);
            rec.setLazySource(source_, page_.mask);
            return stOk;
        }
    }
    std::vector<BRecord::Value> values;
    bool found = false;
    if (Retcode r = table_->fetchRow(key_, values, found); r != stOk)
        return r;
    if (!found)
        return stRecordDeleted;
    rec.values() = std::move(values);
    rec.setLazySource(nullptr, ~std::uint64_t{0});
    return stOk;
}

Retcode CursorImpl::insertRec(const BRecord& rec)
{
    if (!table_)
        return stCursorNotOpen;
    if (Retcode r = checkRecord(rec); r != stOk)
        return r;
    if (Retcode r = rec.loadAll(); r != stOk)
        return r;
    if (Retcode r = table_->insert(rec.values()); r != stOk)
        return r;
    Key key;
    if (table_->keyOf(rec.values(), key)) {
        pos_ = Pos::onRow;
        key_ = key;
    }
    rowInPage_ = false;
    return stOk;
}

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
    const std::uint64_t byte = table_->lockByte(key_);
    bool took = false;
    if (Retcode r = table_->locks().beginWrite(byte, took); r != stOk)
        return r;
    const Retcode r = table_->update(key_, rec.values());
    table_->locks().endWrite(byte, took);
    if (r != stOk)
        return r;
    Key key;
    if (table_->keyOf(rec.values(), key))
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
    const std::uint64_t byte = table_->lockByte(key_);
    bool took = false;
    if (Retcode r = table_->locks().beginWrite(byte, took); r != stOk)
        return r;
    bool rowsAfter = false;
    const Retcode r = table_->remove(key_, rowsAfter);
    table_->locks().endWrite(byte, took);
    if (r != stOk)
        return r;
    pos_ = rowsAfter ? Pos::gap : Pos::afterLast;
    rowInPage_ = false;
    return stOk;
}

Retcode CursorImpl::rowGone(bool& gone)
{
    gone = false;
    if (pageValid()) {
        std::size_t row = 0;
        const auto answer = page_.find(key_, table_->keyCount(), row);
        if (answer != RowPage::Answer::unknown) {
            gone = answer == RowPage::Answer::none;
            return stOk;
        }
    }
    bool found = false;
    const Retcode r = table_->exists(key_, found);
    gone = !found;
    return r;
}

Retcode CursorImpl::lockRecord(int& handle)
{
    handle = 0;
    if (!table_)
        return stCursorNotOpen;
    if (pos_ != Pos::onRow)
        return stNoCurrentRecord;
    int h = 0;
    if (Retcode r = table_->locks().lock(table_->lockByte(key_), this, h); r != stOk)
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

Retcode CursorImpl::searchIndex(const BRecord& rec, int mode, int n)
{
    if (!table_)
        return stCursorNotOpen;
    if (Retcode r = checkRecord(rec); r != stOk)
        return r;
    if (mode != 0 || n < 1 || static_cast<std::size_t>(n) > table_->keyCount())
        return stValueOutOfRange;
    Key key{};
    bool found = false;
    if (static_cast<std::size_t>(n) == table_->keyCount() && pageValid() && table_->keyOf(rec.values(), key)) {
        std::size_t row = 0;
        const auto answer = page_.find(key, table_->keyCount(), row);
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
        if (Retcode r = table_->searchPage(rec.values(), n, found_, found); r != stOk)
            return r;
    } catch (const std::bad_alloc&) {
        return stOutOfMemory;
    }
    if (!found)
        return stRecordNotFound;
    // The row found becomes the page, so that getRecord needs no second query.
    std::swap(page_, found_);
    page_.refreshStamp = refreshStamp_;
    page_.ownWriteStamp = table_->ownWrites();
    pos_ = Pos::onRow;
    key_ = page_.keys.front();
    row_ = 0;
    rowInPage_ = true;
    return stOk;
}

Retcode CursorImpl::setToCursor(const CursorImpl& other)
{
    if (!table_ || !other.table_)
        return stCursorNotOpen;
    if (table_->path() != other.table_->path())
        return stDifferentTables;
    pos_ = other.pos_;
    key_ = other.key_;
    rowInPage_ = false;
    // The other cursor may have seen rows since this one's page was read (it refreshed,
    // this one did not): a page that should hold the row and does not is older than it,
    // and would call the row deleted.
    if ((pos_ == Pos::onRow || pos_ == Pos::gap) && pageValid()) {
        std::size_t row = 0;
        const auto answer = page_.find(key_, table_->keyCount(), row);
        if (answer == RowPage::Answer::none)
            page_.filled = false;
        else if (answer == RowPage::Answer::found && pos_ == Pos::onRow) {
            row_ = row;
            rowInPage_ = true;
        }
    }
    return stOk;
}

Retcode CursorImpl::getRecCount(std::int32_t& count)
{
    count = 0;
    if (!table_)
        return stCursorNotOpen;
    if (countRefreshStamp_ != refreshStamp_ || countOwnWriteStamp_ != table_->ownWrites()) {
        std::int32_t n = 0;
        if (Retcode r = table_->count(n); r != stOk)
            return r;
        count_ = n;
        countRefreshStamp_ = refreshStamp_;
        countOwnWriteStamp_ = table_->ownWrites();
    }
    count = count_;
    return stOk;
}

Retcode CursorImpl::hasChanged(int& changed)
{
    changed = 0;
    if (!table_)
        return stCursorNotOpen;
    std::int64_t version = 0;
    if (Retcode r = table_->dataVersion(version); r != stOk)
        return r;
    changed = version != seenVersion_ ? 1 : 0;
    return stOk;
}

Retcode CursorImpl::refresh()
{
    if (!table_)
        return stCursorNotOpen;
    std::int64_t version = 0;
    if (Retcode r = table_->dataVersion(version); r != stOk)
        return r;
    seenVersion_ = version;
    ++refreshStamp_;
    rowInPage_ = false;
    return stOk;
}

}  // namespace store_detail
