/*
 * Reads both tables through one read-only transaction, a page at a time. PgPages asks for the rows
 * after the last key it gave out, rather than counting past rows already read; readRows drives it
 * with a visitor, and Rows wraps it as a source the caller pulls from. begin must come first: the
 * read calls answer stDatabaseNotOpen until it has succeeded, and again after end. Read failures
 * are put down to the path of the table concerned.
 */
#include "store/engine/pg/pgbulkread.h"

#include "store/bulk/rowvalues.h"
#include "store/cards/tablelayout.h"

namespace bulkload {

using store_detail::PgParams;
using store_detail::PgResult;
using store_detail::PgStatement;

namespace {

// Rows a page: one round trip each, and little memory.
constexpr int pageRows = 2000;

std::string quotedColumn(schema::Table table, int field)
{
    return std::string("\"") + store_detail::layoutOf(table)[static_cast<std::size_t>(field)].name + "\"";
}

// "SELECT * FROM name [WHERE (k1, k2) > ($1, $2)] ORDER BY k1, k2 LIMIT n".
std::string pageSql(schema::Table table, const std::string& name, const std::vector<int>& keyFields, bool after)
{
    // The comparison goes key by key: after (7, 3) come (7, 4) and then (8, 1). Ordering by the
    // same columns keeps pages from overlapping or leaving gaps.
    std::string columns, params;
    for (std::size_t i = 0; i < keyFields.size(); ++i) {
        columns += (i ? ", " : "") + quotedColumn(table, keyFields[i]);
        params += (i ? ", $" : "$") + std::to_string(i + 1);
    }
    std::string sql = "SELECT * FROM " + name;
    if (after)
        sql += " WHERE (" + columns + ") > (" + params + ")";
    return sql + " ORDER BY " + columns + " LIMIT " + std::to_string(pageRows);
}

}  // namespace

// Both statements are built once; only the key values change from page to page. name goes into the
// SQL as it is, so it must be quoted already.
PgPages::PgPages(store_detail::PgConnection& conn, schema::Table table, const std::string& name,
                 const std::vector<int>& keyFields)
    : conn_(conn), table_(table), keyFields_(keyFields), first_(pageSql(table, name, keyFields, false)),
      after_(pageSql(table, name, keyFields, true))
{
}

Retcode PgPages::next(bool& more, StoredRow& row)
{
    more = false;
    if (at_ >= page_.rows()) {
        // A short or empty page was the last, so no further query is sent once its rows are used
        // up.
        if (started_ && (lastPage_ || page_.rows() == 0))
            return stOk;
        PgParams after;
        for (const std::int64_t k : lastKey_)
            after.integer(k);
        const Retcode rc = started_ ? after_.run(conn_, after, page_) : first_.run(conn_, PgParams{}, page_);
        if (rc != stOk)
            return rc;
        started_ = true;
        at_ = 0;
        // 4500 rows come as 2000, 2000 and 500, and the 500 end it. With exactly 4000 the second
        // page is full, so a third query is needed and finds nothing.
        lastPage_ = page_.rows() < pageRows;
        if (page_.rows() == 0)
            return stOk;
    }
    const auto& columns = store_detail::layoutOf(table_);
    // SELECT * gives the columns in the table's own order, which must be that of layoutOf for the
    // index c to fit both.
    row.resize(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        StoredValue& v = row[c];
        const int column = static_cast<int>(c);
        // The caller may pass the same row again for the next call, so what the row before left in
        // it is cleared.
        v.number = 0;
        v.bytes.clear();
        if (page_.isNull(at_, column)) {
            v.type = StoredValue::Type::null;
        } else if (columns[c].bits) {
            v.type = StoredValue::Type::integer;
            v.number = page_.intAt(at_, column);
        } else {
            v.type = StoredValue::Type::text;
            page_.textAt(at_, column, v.bytes);
        }
    }
    // Key fields must be whole-number columns: a text column would leave number at 0, and the next
    // page would start from the wrong place.
    lastKey_.clear();
    for (const int k : keyFields_)
        lastKey_.push_back(row[static_cast<std::size_t>(k)].number);
    ++at_;
    more = true;
    return stOk;
}

// The telephone table's rows by card for export, failures put down to the table.
class PgBulkReader::Rows final : public RowSource {
public:
    // Holds the reader by reference and reads on its connection, so it must not be used after the
    // reader is gone or its transaction has ended.
    Rows(PgBulkReader& reader)
        : reader_(reader), pages_(reader.conn_, schema::Table::tel, reader.telTable_, {schema::tfCardNo - 1,
                                                                                         schema::tfEntryNo - 1})
    {
    }
    Retcode next(bool& more) override
    {
        const Retcode rc = pages_.next(more, row_);
        return rc == stOk ? rc : reader_.fail(rc, reader_.telPath_);
    }
    const StoredRow& row() const override { return row_; }

private:
    PgBulkReader& reader_;
    PgPages pages_;
    StoredRow row_;
};

PgBulkReader::~PgBulkReader()
{
    end();
}

Retcode PgBulkReader::begin(const std::string& cardsPath, const std::string& telPath)
{
    end();
    if (const Retcode rc = openPair(cardsPath, telPath, false); rc != stOk)
        return rc;
    // One snapshot for every page of both tables, taken at the first read. Each page
    // must come through the key's index: on tables not yet analysed (just filled, say)
    // the planner takes the rows for few and wide and sorts the whole table for every
    // page, three times as slow over all.
    if (const Retcode rc = execOnPair("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; "
                                      "SET LOCAL enable_sort = off");
        rc != stOk) {
        closePair();
        return rc;
    }
    inTransaction_ = true;
    return stOk;
}

Retcode PgBulkReader::readRows(schema::Table table, const std::function<bool(const StoredRow&)>& visit)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    const bool cards = table == schema::Table::cards;
    // Key order: the key's own index serves each page.
    PgPages pages(conn_, table, cards ? cardsTable_ : telTable_,
                  cards ? std::vector<int>{0} : std::vector<int>{0, 1});
    StoredRow row;
    for (;;) {
        bool more = false;
        if (const Retcode rc = pages.next(more, row); rc != stOk)
            return fail(rc, cards ? cardsPath_ : telPath_);
        // A visitor that returns false stops the reading, which still counts as success.
        if (!more || !visit(row))
            return stOk;
    }
}

Retcode PgBulkReader::readCardRows(const std::function<bool(const StoredRow&)>& visit)
{
    return readRows(schema::Table::cards, visit);
}

Retcode PgBulkReader::readTelRows(const std::function<bool(const StoredRow&)>& visit)
{
    return readRows(schema::Table::tel, visit);
}

Retcode PgBulkReader::readCards(const std::function<bool(const CardValues&)>& visit)
{
    // One object is filled again for each row, so a visitor must copy what it wants to keep.
    CardValues card;
    return readCardRows([&](const StoredRow& row) {
        readCardValues(row, card);
        return visit(card);
    });
}

Retcode PgBulkReader::readTels(const std::function<bool(const TelValues&)>& visit)
{
    TelValues tel;
    return readTelRows([&](const StoredRow& row) {
        readTelValues(row, tel);
        return visit(tel);
    });
}

Retcode PgBulkReader::telRowsByCard(std::unique_ptr<RowSource>& rows)
{
    rows.reset();
    if (!inTransaction_)
        return stDatabaseNotOpen;
    rows = std::make_unique<Rows>(*this);
    return stOk;
}

Retcode PgBulkReader::mostTelRowsOfACard(std::int64_t& most)
{
    most = 0;
    if (!inTransaction_)
        return stDatabaseNotOpen;
    // Cards with 2, 5 and 1 rows give 5. On an empty table max(n) is NULL, which intAt turns into
    // 0.
    PgStatement st("SELECT max(n) FROM (SELECT count(*) AS n FROM " + telTable_ + " GROUP BY \"CardNo\") c");
    PgResult r;
    if (const Retcode rc = st.run(conn_, PgParams{}, r); rc != stOk)
        return fail(rc, telPath_);
    most = r.intAt(0, 0);
    return stOk;
}

Retcode PgBulkReader::hasTelCardIndex(bool& found)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    return findTelCardIndex(found);
}

void PgBulkReader::end()
{
    // A read-only transaction has nothing to keep: a failed end changes nothing.
    if (inTransaction_ && conn_.isOpen())
        (void)conn_.exec("COMMIT");
    inTransaction_ = false;
    closePair();
}

}  // namespace bulkload
