/*
 * Merges rows of the attached TEL table into card-number, then entry-number order from several
 * sorted statements read side by side. begin lists the entry numbers in use and sets up a run for
 * each, with one closing run for those beyond the limit. startRange then places each run on its
 * first row within the range, and next picks the smallest of the rows the runs stand on. The calls
 * must come in that order, and startRange may be repeated for further ranges. The connection and
 * the reporting of failures are the reader's.
 */
#include "store/bulk/telkeyruns.h"

#include "store/cards/schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace bulkload {

namespace {

using Type = StoredValue::Type;

// SQLite's own order of stored values (the BINARY collation), which its index by card
// gives the rows in: NULL, then numbers by value, then texts, then blobs, bytewise.
int rankOf(const StoredValue& v)
{
    switch (v.type) {
    case Type::null: return 0;
    case Type::integer:
    case Type::real: return 1;
    case Type::text: return 2;
    case Type::blob: break;
    }
    return 3;
}

// Compares without first turning i into a double, since doubles above 2^53 skip integers:
// 9007199254740993 would tie with 9007199254740992.0, though it is greater. The two range checks
// precede the cast because casting a double outside the int64 range is undefined.
int compareIntReal(std::int64_t i, double r)
{
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    const auto whole = static_cast<std::int64_t>(r);
    if (i != whole)
        return i < whole ? -1 : 1;
    // The whole parts agree, so only r's fraction can still decide: 2 against 2.5 gives -1, and -2
    // against -2.5 gives 1.
    const auto asReal = static_cast<double>(i);
    return asReal < r ? -1 : asReal > r ? 1 : 0;
}

int compareValues(const StoredValue& a, const StoredValue& b)
{
    const int ra = rankOf(a), rb = rankOf(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        if (a.type == Type::integer && b.type == Type::integer)
            return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        if (a.type == Type::real && b.type == Type::real)
            return a.real < b.real ? -1 : a.real > b.real ? 1 : 0;
        return a.type == Type::integer ? compareIntReal(a.number, b.real) : -compareIntReal(b.number, a.real);
    }
    // The shared leading bytes decide first and the length only on a tie, so "ab" comes before
    // "abc", and both before "b".
    const std::size_t common = std::min(a.bytes.size(), b.bytes.size());
    if (const int c = common == 0 ? 0 : std::memcmp(a.bytes.data(), b.bytes.data(), common); c != 0)
        return c < 0 ? -1 : 1;
    return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size() ? 1 : 0;
}

// Whether TEL row a comes before b in card-number, then entry-number order.
bool before(const StoredRow& a, const StoredRow& b)
{
    const int byCard = compareValues(a[schema::tfCardNo - 1], b[schema::tfCardNo - 1]);
    return byCard != 0 ? byCard < 0 : compareValues(a[schema::tfEntryNo - 1], b[schema::tfEntryNo - 1]) < 0;
}

// The value must outlive the statement's steps.
void bindValue(const store_detail::StatementUse& use, int index, const StoredValue& v)
{
    sqlite3_stmt* const st = use.get();
    const int size = static_cast<int>(v.bytes.size());
    switch (v.type) {
    case Type::integer: sqlite3_bind_int64(st, index, v.number); break;
    case Type::real: sqlite3_bind_double(st, index, v.real); break;
    case Type::text: sqlite3_bind_text(st, index, v.bytes.data(), size, SQLITE_STATIC); break;
    case Type::blob: sqlite3_bind_blob(st, index, v.bytes.data(), size, SQLITE_STATIC); break;
    case Type::null: sqlite3_bind_null(st, index); break;
    }
}

// Which of a range's ends it has: the four forms of each run's query.
int shapeOf(const CardRange& range)
{
    // The result, 0 to 3, is also the index into Run::shapes: a range with both ends gives 3, one
    // with only an upper end gives 2.
    return (range.from ? 1 : 0) | (range.to ? 2 : 0);
}

// The lower end belongs to the range and the upper one does not: 100 to 200 reads cards 100
// through 199. The numbered parameters keep their places in all four shapes, with ?3 left for the
// entry number.
std::string rangeTerms(int shape)
{
    std::string terms;
    if (shape & 1)
        terms += " AND CardNo >= ?1";
    if (shape & 2)
        terms += " AND CardNo < ?2";
    return terms;
}

constexpr std::size_t telColumns = 6;

}  // namespace

// A run of TEL's key: the rows of one entry number, in card-number order; or the rest,
// the index's keys of every entry number after the runs', each row looked up.
struct TelKeyRuns::Run {
    StoredValue entryNo;   // the run's; the rest's rows come after it
    bool rest = false;
    store_detail::Statement shapes[4];
    std::unique_ptr<store_detail::StatementUse> use;   // ends before shapes
    StoredRow row = StoredRow(telColumns);   // the run's next row
    StoredRow key = StoredRow(2);            // the rest's: card number, entry number
    bool atEnd = true;
};

// Defined here, where Run is complete, because unique_ptr<Run> cannot delete the type that the
// header only declares.
TelKeyRuns::TelKeyRuns() = default;
TelKeyRuns::~TelKeyRuns() = default;

// Valid only after next has set more to true. The following next steps this same run and
// overwrites the row.
const StoredRow& TelKeyRuns::row() const
{
    return runs_[current_]->row;
}

// Each query seeks the first entry number above the last one found. runs must be at least 1,
// because the closing run takes its lower bound from the run before it. An empty TEL is usable and
// simply has no runs.
Retcode TelKeyRuns::begin(BulkReader& reader, bool& usable, std::size_t runs)
{
    usable = false;
    reader_ = &reader;
    runs_.clear();
    started_ = false;
    if (!reader.inTransaction_)
        return stDatabaseNotOpen;
    store_detail::Statement first, after;
    if (const Retcode rc = reader.connection_.prepare(first, "SELECT EntryNo FROM tel.TEL ORDER BY EntryNo LIMIT 1");
        rc != stOk)
        return reader.fail(rc, reader.telPath_);
    if (const Retcode rc = reader.connection_.prepare(
            after, "SELECT EntryNo FROM tel.TEL WHERE EntryNo > ?1 ORDER BY EntryNo LIMIT 1");
        rc != stOk)
        return reader.fail(rc, reader.telPath_);
    StoredRow found(1);
    for (;;) {
        store_detail::StatementUse use(runs_.empty() ? first : after);
        if (!runs_.empty())
            bindValue(use, 1, runs_.back()->entryNo);
        bool more = false;
        if (const Retcode rc = use.step(more); rc != stOk)
            return reader.fail(rc, reader.telPath_);
        if (!more)
            break;
        readStoredRow(use, found);
        // No key follows a NULL one; a table made with SQLite's own rules can hold one.
        if (found[0].type == Type::null) {
            runs_.clear();
            return stOk;
        }
        auto run = std::make_unique<Run>();
        run->entryNo = found[0];
        // There is one entry number more than allowed. With runs = 2 and entry numbers 1, 2, 3 and
        // 5, finding 3 makes a rest that starts after 2 and so covers both 3 and 5.
        if (runs_.size() == runs) {
            run->entryNo = runs_.back()->entryNo;
            run->rest = true;
            runs_.push_back(std::move(run));
            break;
        }
        runs_.push_back(std::move(run));
    }
    usable = true;
    return stOk;
}

// A statement is prepared once for each run and shape, then bound anew for later ranges. Each run
// is stepped here already, since next compares the rows the runs stand on.
Retcode TelKeyRuns::startRange(const CardRange& range)
{
    range_ = range;
    started_ = false;
    const int shape = shapeOf(range);
    for (const auto& run : runs_) {
        run->use.reset();
        store_detail::Statement& st = run->shapes[shape];
        if (!st) {
            // INDEXED BY makes the prepare fail when the index is not there, rather than fall back
            // to another plan. The merge relies on both ORDER BY clauses, as it looks only at the
            // head of each run.
            const std::string sql =
                run->rest ? std::string("SELECT CardNo, EntryNo FROM tel.TEL INDEXED BY ") + schema::telCardIndexName +
                                " WHERE EntryNo > ?3" + rangeTerms(shape) + " ORDER BY CardNo, EntryNo"
                          : "SELECT * FROM tel.TEL WHERE EntryNo = ?3" + rangeTerms(shape) + " ORDER BY CardNo";
            if (const Retcode rc = reader_->connection_.prepare(st, sql); rc != stOk)
                return reader_->fail(rc, reader_->telPath_);
        }
        run->use = std::make_unique<store_detail::StatementUse>(st);
        if (range_.from)
            run->use->bindInt(1, *range_.from);
        if (range_.to)
            run->use->bindInt(2, *range_.to);
        bindValue(*run->use, 3, run->entryNo);
        if (const Retcode rc = step(*run); rc != stOk)
            return rc;
    }
    return stOk;
}

// Leaves the run on its next row, or with atEnd set. The loop goes round again only for the rest,
// when an index key leads to no row.
Retcode TelKeyRuns::step(Run& run)
{
    for (;;) {
        bool more = false;
        if (const Retcode rc = run.use->step(more); rc != stOk || !more) {
            run.atEnd = true;
            run.use.reset();
            return rc == stOk ? rc : reader_->fail(rc, reader_->telPath_);
        }
        run.atEnd = false;
        if (!run.rest) {
            readStoredRow(*run.use, run.row);
            return stOk;
        }
        readStoredRow(*run.use, run.key);
        bool found = false;
        if (const Retcode rc = lookUp(run, found); rc != stOk || found)
            return rc;
    }
}

Retcode TelKeyRuns::lookUp(Run& run, bool& found)
{
    found = false;
    if (!lookUp_) {
        if (const Retcode rc =
                reader_->connection_.prepare(lookUp_, "SELECT * FROM tel.TEL WHERE EntryNo = ?1 AND CardNo = ?2");
            rc != stOk)
            return reader_->fail(rc, reader_->telPath_);
    }
    store_detail::StatementUse use(lookUp_);
    // The key holds the card number first, but the query takes the entry number first, hence the
    // crossed indexes.
    bindValue(use, 1, run.key[1]);
    bindValue(use, 2, run.key[0]);
    if (const Retcode rc = use.step(found); rc != stOk)
        return reader_->fail(rc, reader_->telPath_);
    if (found)
        readStoredRow(use, run.row);
    return stOk;
}

// The run that gave the last row is stepped only now, so that row() stays valid between calls.
Retcode TelKeyRuns::next(bool& more)
{
    more = false;
    if (started_ && !runs_[current_]->atEnd)
        if (const Retcode rc = step(*runs_[current_]); rc != stOk)
            return rc;
    started_ = true;
    std::size_t best = runs_.size();
    for (std::size_t i = 0; i < runs_.size(); ++i)
        if (!runs_[i]->atEnd && (best == runs_.size() || before(runs_[i]->row, runs_[best]->row)))
            best = i;
    // All runs are at their end, or there are none. Clearing started_ keeps a further call from
    // indexing runs_, which may be empty.
    if (best == runs_.size()) {
        current_ = 0;
        started_ = false;
        return stOk;
    }
    current_ = best;
    more = true;
    return stOk;
}

}  // namespace bulkload
