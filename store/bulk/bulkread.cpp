#include "store/bulk/bulkread.h"

#include "store/bulk/rowvalues.h"
#include "store/cards/tablelayout.h"
#include "store/engine/sqlite/statement.h"

#include <sqlite3.h>

#include <string>

namespace bulkload {

namespace {

int columnsOf(schema::Table table)
{
    return static_cast<int>(store_detail::layoutOf(table).size());
}

// Each value taken once from the statement and read through its value object: the
// column calls each check the statement again, and a row is read for every card.
void readRow(const store_detail::StatementUse& use, StoredRow& row)
{
    sqlite3_stmt* const statement = use.get();
    for (std::size_t c = 0; c < row.size(); ++c) {
        StoredValue& v = row[c];
        sqlite3_value* const value = sqlite3_column_value(statement, static_cast<int>(c));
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
        case SQLITE_FLOAT: v.type = StoredValue::Type::real; break;
        case SQLITE_TEXT: v.type = StoredValue::Type::text; break;
        default: v.type = StoredValue::Type::blob; break;
        }
        v.number = 0;
        // The blob form hands over the stored bytes unconverted, and a number in decimal.
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        v.bytes.assign(bytes ? bytes : "", bytes ? static_cast<std::size_t>(sqlite3_value_bytes(value)) : 0);
    }
}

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
    Retcode rc = connection_.exec("BEGIN");
    if (rc == stOk)
        inTransaction_ = true;
    // A deferred transaction reads a file from its first statement on that file; one
    // statement over both makes both hold still from here on.
    if (rc == stOk)
        rc = connection_.exec("SELECT 1 FROM main.CARDS, tel.TEL LIMIT 1");
    if (rc != stOk) {
        const Retcode status = fail(rc, cardsPath + " / " + telPath);
        end();
        return status;
    }
    return stOk;
}

Retcode BulkReader::readRows(const char* sql, int columns, const std::string& path,
                             const std::function<bool(const StoredRow&)>& visit)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    Statement st;
    if (const Retcode rc = connection_.prepare(st, sql); rc != stOk)
        return fail(rc, path);
    StatementUse use(st);
    StoredRow row(static_cast<std::size_t>(columns));
    for (;;) {
        bool more = false;
        if (const Retcode rc = use.step(more); rc != stOk)
            return fail(rc, path);
        if (!more)
            return stOk;
        readRow(use, row);
        if (!visit(row))
            return stOk;
    }
}

Retcode BulkReader::highestCardNos(std::int32_t& card, std::int32_t& tel)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    const std::pair<const char*, std::int32_t*> queries[] = {{highestCardNoSql, &card}, {highestTelCardNoSql, &tel}};
    for (const auto& [sql, cardNo] : queries) {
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
        if (use.typeAt(0) == StoredValue::Type::integer && use.typeAt(1) == StoredValue::Type::integer)
            visit(static_cast<std::int32_t>(use.intAt(0)), use.intAt(1));
    }
}

Retcode BulkReader::readCardRows(const std::function<bool(const StoredRow&)>& visit)
{
    return readRows("SELECT * FROM main.CARDS ORDER BY 1", columnsOf(schema::Table::cards), cardsPath_, visit);
}

Retcode BulkReader::readTelRows(const std::function<bool(const StoredRow&)>& visit)
{
    return readRows("SELECT * FROM tel.TEL ORDER BY 1, 2", columnsOf(schema::Table::tel), telPath_, visit);
}

Retcode RowStream::next(bool& more)
{
    more = false;
    if (!use_)
        return stOk;
    if (const Retcode rc = use_->step(more); rc != stOk || !more) {
        use_.reset();
        return rc == stOk ? rc : reader_->fail(rc, reader_->telPath_);
    }
    readRow(*use_, row_);
    return stOk;
}

Retcode BulkReader::telRowsByCard(RowStream& rows)
{
    rows.use_.reset();
    if (!inTransaction_)
        return stDatabaseNotOpen;
    if (const Retcode rc = connection_.prepare(rows.statement_, "SELECT * FROM tel.TEL ORDER BY 2, 1"); rc != stOk)
        return fail(rc, telPath_);
    rows.reader_ = this;
    rows.use_ = std::make_unique<StatementUse>(rows.statement_);
    rows.row_.assign(static_cast<std::size_t>(columnsOf(schema::Table::tel)), StoredValue{});
    return stOk;
}

Retcode BulkReader::mostTelRowsOfACard(std::int64_t& most)
{
    most = 0;
    if (!inTransaction_)
        return stDatabaseNotOpen;
    return queryOne("SELECT max(n) FROM (SELECT count(*) AS n FROM tel.TEL WHERE typeof(CardNo) = 'integer' AND "
                    "CardNo BETWEEN -2147483648 AND 2147483647 AND typeof(EntryNo) = 'integer' AND "
                    "EntryNo BETWEEN -32768 AND 32767 GROUP BY CardNo)",
                    telPath_, {}, [&](const StatementUse& use) { most = use.intAt(0); });
}

Retcode BulkReader::readCards(const std::function<bool(const CardValues&)>& visit)
{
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
    const Retcode rc = queryOne(
        "SELECT group_concat(n, ',') FROM (SELECT upper(x.name) AS n FROM pragma_index_list('TEL', 'tel') AS l, "
        "pragma_index_xinfo(l.name, 'tel') AS x WHERE l.origin = 'c' AND l.partial = 0 AND "
        "upper(l.name) = upper(?1) AND x.key = 1 ORDER BY x.seqno)",
        telPath_, [](StatementUse& use) { use.bindText(1, schema::telCardIndexName); },
        [&](const StatementUse& use) { use.textAt(0, columns); });
    found = columns == "CARDNO,ENTRYNO";
    return rc;
}

void BulkReader::end()
{
    // A read transaction has nothing to keep: a failed end changes nothing.
    if (inTransaction_ && connection_.isOpen())
        (void)connection_.exec("COMMIT");
    inTransaction_ = false;
    closePair();
}

}  // namespace bulkload
