/*
 * Reads the rows of a cards table and a TEL table over one SQLite connection, with the TEL file
 * attached as tel, and answers questions about their keys. begin opens the pair and starts one
 * read transaction; the queries need it and return stDatabaseNotOpen without it, and end commits
 * and closes. Rows go through readStoredRow into a StoredRow that is filled again for the next
 * one, and reach the caller through a callback or by stepping a RowStream.
 */
#include "store/bulk/bulkread.h"

#include "store/bulk/rowvalues.h"
#include "store/cards/tablelayout.h"
#include "store/engine/sqlite/statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bulkload {

namespace {

int columnsOf(schema::Table table)
{
    return static_cast<int>(store_detail::layoutOf(table).size());
}

}  // namespace

// Each value taken once from the statement and read through its value object: the
// column calls each check the statement again, and a row is read for every card.
void readStoredRow(const store_detail::StatementUse& use, StoredRow& row)
{
    sqlite3_stmt* const statement = use.get();
    for (std::size_t c = 0; c < row.size(); ++c) {
        StoredValue& v = row[c];
        sqlite3_value* const value = sqlite3_column_value(statement, static_cast<int>(c));
        // v still holds the row before, so number and bytes are set again in each case; real is
        // set for a real only and means nothing under another type.
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            v.type = StoredValue::Type::integer;
            v.number = sqlite3_value_int64(value);
            v.bytes.clear();
            continue;
        case SQLITE_NULL:
            v.type = StoredValue::Type::null;
            v.number = 0;
            v.bytes.clear();
            continue;
        case SQLITE_FLOAT:
            v.type = StoredValue::Type::real;
            v.real = sqlite3_value_double(value);
            break;
        case SQLITE_TEXT: v.type = StoredValue::Type::text; break;
        default: v.type = StoredValue::Type::blob; break;
        }
        // A key stored as a real, text or blob thus has number 0, which is what readCardValues and
        // readTelValues pass on.
        v.number = 0;
        // The blob form hands over the stored bytes unconverted, and a number in decimal.
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        // The length is asked for after sqlite3_value_blob, which may first have turned a real
        // into text. An empty blob gives a null pointer and is kept as an empty string.
        v.bytes.assign(bytes ? bytes : "", bytes ? static_cast<std::size_t>(sqlite3_value_bytes(value)) : 0);
    }
}

namespace {

// The query of table's rows in range, in the order given (?1 the range's start, ?2 its
// end, where it has them).
std::string rangeSql(const char* table, const CardRange& range, const char* order)
{
    std::string sql = std::string("SELECT * FROM ") + table;
    if (range.from && range.to)
        sql += " WHERE CardNo >= ?1 AND CardNo < ?2";
    else if (range.from)
        sql += " WHERE CardNo >= ?1";
    else if (range.to)
        sql += " WHERE CardNo < ?2";
    // order is made of column positions: "1" is the card number in CARDS, and "2, 1" the card
    // number and then the entry number in TEL.
    return sql + " ORDER BY " + order;
}

void bindRange(store_detail::StatementUse& use, const CardRange& range)
{
    if (range.from)
        use.bindInt(1, *range.from);
    // With an upper end alone the query has ?2 but no ?1; SQLite still numbers that parameter 2,
    // so the index holds in each form of the query.
    if (range.to)
        use.bindInt(2, *range.to);
}

// A reader that is one of several keeps this many KiB of each file's pages.
constexpr const char* smallCacheKiB = "1024";

}  // namespace

using store_detail::Statement;
using store_detail::StatementUse;

BulkReader::~BulkReader()
{
    end();
}

Retcode BulkReader::begin(const std::string& cardsPath, const std::string& telPath)
{
    end();
    if (const Retcode rc = openPair(cardsPath, telPath, Access::read); rc != stOk)
        return rc;
    // inTransaction_ is set as soon as BEGIN succeeds, so that end() also finishes the transaction
    // when the statement after it fails.
    Retcode rc = connection_.exec("BEGIN");
    if (rc == stOk)
        inTransaction_ = true;
    // A deferred transaction reads a file from its first statement on that file; one
    // statement over both makes both hold still from here on.
    if (rc == stOk)
        rc = connection_.exec("SELECT 1 FROM main.CARDS, tel.TEL LIMIT 1");
    if (rc != stOk) {
        // fail copies the connection's message, so it comes before end() closes the connection.
        // The statement read both files, hence both paths.
        const Retcode status = fail(rc, cardsPath + " / " + telPath);
        end();
        return status;
    }
    return stOk;
}

Retcode BulkReader::readRows(const std::string& sql, int columns, const std::string& path, const CardRange& range,
                             const std::function<bool(const StoredRow&)>& visit)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    Statement st;
    if (const Retcode rc = connection_.prepare(st, sql); rc != stOk)
        return fail(rc, path);
    StatementUse use(st);
    bindRange(use, range);
    // One row serves the whole scan: what visit is given is overwritten by the next step, so a
    // visitor that keeps it must copy it.
    StoredRow row(static_cast<std::size_t>(columns));
    for (;;) {
        bool more = false;
        if (const Retcode rc = use.step(more); rc != stOk)
            return fail(rc, path);
        if (!more)
            return stOk;
        readStoredRow(use, row);
        // Stopping early is stOk, just as reaching the last row is; a caller that must tell them
        // apart has to note it in visit.
        if (!visit(row))
            return stOk;
    }
}

// Use the results only on stOk: tel is not assigned until the cards query has succeeded.
Retcode BulkReader::highestCardNos(std::int32_t& card, std::int32_t& tel)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    const std::pair<const char*, std::int32_t*> queries[] = {{highestCardNoSql, &card}, {highestTelCardNoSql, &tel}};
    for (const auto& [sql, cardNo] : queries) {
        // The address of the result tells which table is being asked, and so which file a failure
        // is put down to.
        const std::string& path = cardNo == &card ? cardsPath_ : telPath_;
        *cardNo = 0;
        Statement st;
        if (const Retcode rc = connection_.prepare(st, sql); rc != stOk)
            return fail(rc, path);
        StatementUse use(st);
        bool row = false;
        if (const Retcode rc = use.step(row); rc != stOk)
            return fail(rc, path);
        if (row && use.typeAt(0) == StoredValue::Type::integer)
            *cardNo = static_cast<std::int32_t>(use.intAt(0));
    }
    return stOk;
}

// The rows come in no promised order, and visit cannot stop the scan.
Retcode BulkReader::readTelKeysAbove(std::int32_t cardNo,
                                     const std::function<void(std::int32_t cardNo, std::int64_t entryNo)>& visit)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    Statement st;
    if (const Retcode rc = connection_.prepare(st, "SELECT CardNo, EntryNo FROM tel.TEL WHERE CardNo > ?"); rc != stOk)
        return fail(rc, telPath_);
    StatementUse use(st);
    use.bindInt(1, cardNo);
    for (;;) {
        bool more = false;
        if (const Retcode rc = use.step(more); rc != stOk)
            return fail(rc, telPath_);
        if (!more)
            return stOk;
        // SQLite sorts text and blobs above every number, so such card numbers pass the WHERE
        // clause and are dropped here.
        if (use.typeAt(0) == StoredValue::Type::integer && use.typeAt(1) == StoredValue::Type::integer)
            visit(static_cast<std::int32_t>(use.intAt(0)), use.intAt(1));
    }
}

Retcode BulkReader::readCardRows(const std::function<bool(const StoredRow&)>& visit)
{
    return readCardRowsIn({}, visit);
}

Retcode BulkReader::readCardRowsIn(const CardRange& range, const std::function<bool(const StoredRow&)>& visit)
{
    return readRows(rangeSql("main.CARDS", range, "1"), columnsOf(schema::Table::cards), cardsPath_, range, visit);
}

Retcode BulkReader::readTelRows(const std::function<bool(const StoredRow&)>& visit)
{
    return readRows("SELECT * FROM tel.TEL ORDER BY 1, 2", columnsOf(schema::Table::tel), telPath_, {}, visit);
}

Retcode RowStream::next(bool& more)
{
    more = false;
    if (!use_)
        return stOk;
    // The end and a failure both spend the stream: later calls return stOk with more false, so a
    // failure is reported once.
    if (const Retcode rc = use_->step(more); rc != stOk || !more) {
        use_.reset();
        return rc == stOk ? rc : reader_->fail(rc, reader_->telPath_);
    }
    readStoredRow(*use_, row_);
    return stOk;
}

Retcode BulkReader::telRowsByCard(RowStream& rows)
{
    return telRowsByCardIn({}, rows);
}

Retcode BulkReader::telRowsByCardIn(const CardRange& range, RowStream& rows)
{
    // The old use must go before its statement is prepared again. If this call then fails, the
    // stream has no use and next() simply reports the end.
    rows.use_.reset();
    if (!inTransaction_)
        return stDatabaseNotOpen;
    if (const Retcode rc = connection_.prepare(rows.statement_, rangeSql("tel.TEL", range, "2, 1")); rc != stOk)
        return fail(rc, telPath_);
    rows.reader_ = this;
    rows.use_ = std::make_unique<StatementUse>(rows.statement_);
    bindRange(*rows.use_, range);
    // readStoredRow fills as many values as the row has, so the row needs its full size before the
    // first next().
    rows.row_.assign(static_cast<std::size_t>(columnsOf(schema::Table::tel)), StoredValue{});
    return stOk;
}

Retcode BulkReader::moreCardsThan(std::int64_t count, bool& more)
{
    more = false;
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // Skipping count rows and asking for one more answers without counting the whole table: for
    // count 100 a row comes back only if there is a 101st card.
    return queryOne("SELECT 1 FROM main.CARDS LIMIT 1 OFFSET ?1", cardsPath_,
                    [&](StatementUse& use) { use.bindInt(1, count); }, [&](const StatementUse&) { more = true; });
}

// every is a divisor and must be above 0. Each bound is the first card of the next range, which
// fits CardRange: it is the open end of one range and the start of the following one.
Retcode BulkReader::cardNoBounds(std::int64_t every, const std::function<bool(std::int64_t bound)>& found)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    Statement st;
    if (const Retcode rc = connection_.prepare(st, "SELECT CardNo FROM main.CARDS ORDER BY 1"); rc != stOk)
        return fail(rc, cardsPath_);
    StatementUse use(st);
    // Only whole numbers part the ranges; any other key falls in the range of its value.
    std::int64_t seen = 0;
    for (;;) {
        bool more = false;
        if (const Retcode rc = use.step(more); rc != stOk)
            return fail(rc, cardsPath_);
        if (!more)
            return stOk;
        if (use.typeAt(0) != StoredValue::Type::integer)
            continue;
        // With every 100 and 250 cards, the 101st and 201st card numbers are handed out, giving
        // ranges of 100, 100 and 50. With exactly 200 cards only the 101st is, so no empty range
        // follows.
        if (seen > 0 && seen % every == 0 && !found(use.intAt(0)))
            return stOk;
        ++seen;
    }
}

Retcode BulkReader::telCardNoSpan(std::int64_t& lowest, std::int64_t& highest, bool& any)
{
    lowest = highest = 0;
    any = false;
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // Each end one step into the index.
    for (const char* order : {"", " DESC"}) {
        // BETWEEN leaves out text and blob keys, and typeof leaves out reals such as 2.5, so the
        // value read is a whole number that fits its field.
        const Retcode rc = queryOne(std::string("SELECT CardNo FROM tel.TEL WHERE CardNo BETWEEN -2147483648 AND "
                                                "2147483647 AND typeof(CardNo) = 'integer' ORDER BY CardNo") +
                                        order + " LIMIT 1",
                                    telPath_, {}, [&](const StatementUse& use) {
                                        (*order ? highest : lowest) = use.intAt(0);
                                        any = true;
                                    });
        if (rc != stOk)
            return rc;
    }
    return stOk;
}

Retcode BulkReader::othersSeeThisState(bool& same)
{
    same = false;
    if (!inTransaction_)
        return stDatabaseNotOpen;
    for (const auto& [schemaName, path] : {std::pair{"main", &cardsPath_}, std::pair{"tel", &telPath_}}) {
        std::string mode;
        if (const Retcode rc = queryOne(std::string("PRAGMA ") + schemaName + ".journal_mode", *path, {},
                                        [&](const StatementUse& use) { use.textAt(0, mode); });
            rc != stOk)
            return rc;
        for (char& c : mode)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        // One file in WAL mode is enough for a no: its writers can commit while this read goes on,
        // and a reader begun later would see the newer state.
        if (mode == "wal")
            return stOk;
    }
    same = true;
    return stOk;
}

// Call it after begin, which opens the connection and sets the larger cache of openFiles. The
// minus sign makes SQLite take the size in KiB instead of pages.
void BulkReader::useSmallCache()
{
    // A failed cache size only costs speed.
    (void)connection_.exec(std::string("PRAGMA main.cache_size=-") + smallCacheKiB + "; PRAGMA tel.cache_size=-" +
                           smallCacheKiB);
}

// Tries the short way first and reads all the rows only when that finds no card holding every
// entry number.
Retcode BulkReader::mostTelRowsOfACard(std::int64_t& most)
{
    bool known = false;
    if (const Retcode rc = mostTelRowsOfACardAtOnce(most, known); rc != stOk || known)
        return rc;
    return mostTelRowsOfACardIn({}, most);
}

// Hops through the distinct entry numbers in use, then looks for a card that has them all. With 1,
// 2 and 3 in use and card 7 holding all three, most is 3; a card has at most one row for each
// entry number, so none can have more.
Retcode BulkReader::mostTelRowsOfACardAtOnce(std::int64_t& most, bool& known)
{
    most = 0;
    known = false;
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // Entry numbers usually run from 1 on each card, so a card with the most entries
    // holds every number in use. Beyond these many numbers or tries, counting is cheaper.
    constexpr std::size_t mostNumbers = 64, mostTries = 64;
    Statement next, cards, has;
    if (const Retcode rc = connection_.prepare(next, "SELECT EntryNo FROM tel.TEL WHERE EntryNo > ?1 AND EntryNo <= "
                                                     "32767 ORDER BY EntryNo LIMIT 1");
        rc != stOk)
        return fail(rc, telPath_);
    std::vector<std::int64_t> numbers;
    // One below the lowest 16-bit value, so that the first search, which asks for greater numbers,
    // can still find -32768.
    double after = -32769;
    for (std::size_t steps = 0;; ++steps) {
        // Bounds the search where many reals lie between the whole numbers: after 256 steps it
        // gives up with known false.
        if (steps == 4 * mostNumbers)
            return stOk;
        StatementUse use(next);
        // Bound as a double so that a real key is passed exactly. Cut to a whole number, 1.5 would
        // become 1 and the search would find 1.5 again without end.
        sqlite3_bind_double(use.get(), 1, after);
        bool row = false;
        if (const Retcode rc = use.step(row); rc != stOk)
            return fail(rc, telPath_);
        if (!row)
            break;
        // Only whole numbers count; a real between them is stepped over.
        after = sqlite3_column_double(use.get(), 0);
        if (use.typeAt(0) != StoredValue::Type::integer)
            continue;
        if (numbers.size() == mostNumbers)
            return stOk;
        numbers.push_back(use.intAt(0));
    }
    // No row has a whole entry number in range, so 0 is the final answer and needs no counting.
    if (numbers.empty()) {
        known = true;
        return stOk;
    }
    if (const Retcode rc = connection_.prepare(cards, "SELECT CardNo FROM tel.TEL WHERE EntryNo = ?1 AND CardNo "
                                                      "BETWEEN -2147483648 AND 2147483647 LIMIT ?2");
        rc != stOk)
        return fail(rc, telPath_);
    if (const Retcode rc = connection_.prepare(has, "SELECT 1 FROM tel.TEL WHERE EntryNo = ?1 AND CardNo = ?2");
        rc != stOk)
        return fail(rc, telPath_);
    // The cards of the last number are the fewest, most likely.
    StatementUse candidates(cards);
    // The numbers were gathered in ascending order, so the last is the highest.
    candidates.bindInt(1, numbers.back());
    candidates.bindInt(2, static_cast<std::int64_t>(mostTries));
    for (;;) {
        bool row = false;
        if (const Retcode rc = candidates.step(row); rc != stOk)
            return fail(rc, telPath_);
        // No candidate had every number. That does not settle the answer, so known stays false and
        // the caller counts.
        if (!row)
            return stOk;
        if (candidates.typeAt(0) != StoredValue::Type::integer)
            continue;
        const std::int64_t cardNo = candidates.intAt(0);
        bool all = true;
        // The last number is not asked for, since the candidates were chosen by it. If it is the
        // only one, the loop is skipped and the first candidate gives 1.
        for (std::size_t i = 0; all && i + 1 < numbers.size(); ++i) {
            StatementUse use(has);
            use.bindInt(1, numbers[i]);
            use.bindInt(2, cardNo);
            // step sets all to whether the row exists, so the first missing number ends the loop.
            if (const Retcode rc = use.step(all); rc != stOk)
                return fail(rc, telPath_);
        }
        if (all) {
            most = static_cast<std::int64_t>(numbers.size());
            known = true;
            return stOk;
        }
    }
}

Retcode BulkReader::mostTelRowsOfACardIn(const CardRange& range, std::int64_t& most)
{
    most = 0;
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // Counted here rather than grouped by the engine, whose grouping took several times
    // as long once several readers counted at once. The index gives each card's rows
    // together; only keys that are whole numbers in their fields' ranges count.
    constexpr std::int64_t lowest = -2147483648LL, highest = 2147483647LL;
    const std::int64_t from = std::max(range.from.value_or(lowest), lowest);
    // CardRange's upper end is exclusive and BETWEEN's is inclusive: a range from 100 to 200 reads
    // cards 100 to 199.
    const std::int64_t to = range.to ? std::min(*range.to - 1, highest) : highest;
    Statement st;
    if (const Retcode rc =
            connection_.prepare(st, "SELECT CardNo, EntryNo FROM tel.TEL WHERE CardNo BETWEEN ?1 AND ?2 ORDER BY 1");
        rc != stOk)
        return fail(rc, telPath_);
    StatementUse use(st);
    use.bindInt(1, from);
    use.bindInt(2, to);
    std::int64_t cardNo = 0, rows = 0;
    for (;;) {
        bool more = false;
        if (const Retcode rc = use.step(more); rc != stOk)
            return fail(rc, telPath_);
        if (!more)
            break;
        if (use.typeAt(0) != StoredValue::Type::integer || use.typeAt(1) != StoredValue::Type::integer)
            continue;
        const std::int64_t entryNo = use.intAt(1);
        // The same limits as in mostTelRowsOfACardAtOnce, so that both ways count the same rows.
        if (entryNo < -32768 || entryNo > 32767)
            continue;
        const std::int64_t card = use.intAt(0);
        // Rows come sorted by card, so a changed number starts a new run: cards 5, 5, 8 give 1, 2,
        // 1 and most 2. Testing rows > 0 keeps the starting cardNo of 0 from passing for a real
        // card 0.
        rows = rows > 0 && card == cardNo ? rows + 1 : 1;
        cardNo = card;
        most = std::max(most, rows);
    }
    return stOk;
}

Retcode BulkReader::readCards(const std::function<bool(const CardValues&)>& visit)
{
    // Reused for each row, so visit must copy what it wants to keep.
    CardValues card;
    return readCardRows([&](const StoredRow& row) {
        readCardValues(row, card);
        return visit(card);
    });
}

Retcode BulkReader::readTels(const std::function<bool(const TelValues&)>& visit)
{
    TelValues tel;
    return readTelRows([&](const StoredRow& row) {
        readTelValues(row, tel);
        return visit(tel);
    });
}

Retcode BulkReader::hasTelCardIndex(bool& found)
{
    found = false;
    if (!inTransaction_)
        return stDatabaseNotOpen;
    std::string columns;
    // Counts only an index made by CREATE INDEX, without a WHERE clause and with the expected
    // name. The key = 1 test drops the columns SQLite appends to an index itself, and seqno gives
    // the key order, which matters to the comparison below.
    const Retcode rc = queryOne(
        "SELECT group_concat(n, ',') FROM (SELECT upper(x.name) AS n FROM pragma_index_list('TEL', 'tel') AS l, "
        "pragma_index_xinfo(l.name, 'tel') AS x WHERE l.origin = 'c' AND l.partial = 0 AND "
        "upper(l.name) = upper(?1) AND x.key = 1 ORDER BY x.seqno)",
        telPath_, [](StatementUse& use) { use.bindText(1, schema::telCardIndexName); },
        [&](const StatementUse& use) { use.textAt(0, columns); });
    found = columns == "CARDNO,ENTRYNO";
    return rc;
}

// May be called in any state: begin, a failed begin and the destructor all rely on it. The commit
// has to come before the connection is closed.
void BulkReader::end()
{
    // A read transaction has nothing to keep: a failed end changes nothing.
    if (inTransaction_ && connection_.isOpen())
        (void)connection_.exec("COMMIT");
    inTransaction_ = false;
    // Closes the connection but leaves failedPath_ and detail_, so a failed begin can still be
    // explained afterwards.
    closePair();
}

}  // namespace bulkload
