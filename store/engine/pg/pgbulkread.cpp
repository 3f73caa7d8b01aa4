#include "store/engine/pg/pgbulkread.h"

#include "store/cards/tablelayout.h"

namespace bulkload {

using store_detail::PgParams;
using store_detail::PgResult;
using store_detail::PgStatement;

namespace {

// Rows a page: one round trip each, and little memory.
constexpr int pageRows = 2000;

}  // namespace

PgBulkReader::~PgBulkReader()
{
    end();
}

Retcode PgBulkReader::begin(const std::string& cardsPath, const std::string& telPath)
{
    end();
    if (const Retcode rc = openPair(cardsPath, telPath, false); rc != stOk)
        return rc;
    // One snapshot for every page of both tables, taken at the first read.
    if (const Retcode rc = execOnPair("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); rc != stOk) {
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
    const std::string& name = cards ? cardsTable_ : telTable_;
    const std::string& path = cards ? cardsPath_ : telPath_;
    // Key order, a page after the last key seen: the key's own index serves each page.
    const std::string key = cards ? "\"CardNo\"" : "(\"EntryNo\", \"CardNo\")";
    const std::string order = cards ? "\"CardNo\"" : "\"EntryNo\", \"CardNo\"";
    const std::string limit = " ORDER BY " + order + " LIMIT " + std::to_string(pageRows);
    PgStatement first("SELECT * FROM " + name + limit);
    PgStatement next("SELECT * FROM " + name + " WHERE " + key + (cards ? " > $1" : " > ($1, $2)") + limit);

    const auto& columns = store_detail::layoutOf(table);
    const int keys = cards ? 1 : 2;
    StoredRow row(columns.size());
    PgParams after;
    for (bool firstPage = true;; firstPage = false) {
        PgResult r;
        const Retcode rc = firstPage ? first.run(conn_, PgParams{}, r) : next.run(conn_, after, r);
        if (rc != stOk)
            return fail(rc, path);
        for (int i = 0; i < r.rows(); ++i) {
            for (std::size_t c = 0; c < columns.size(); ++c) {
                StoredValue& v = row[c];
                const int column = static_cast<int>(c);
                if (r.isNull(i, column)) {
                    v.type = StoredValue::Type::null;
                    v.number = 0;
                    v.bytes.clear();
                } else if (columns[c].bits) {
                    v.type = StoredValue::Type::integer;
                    v.number = r.intAt(i, column);
                    v.bytes.clear();
                } else {
                    v.type = StoredValue::Type::text;
                    v.number = 0;
                    r.textAt(i, column, v.bytes);
                }
            }
            if (!visit(row))
                return stOk;
        }
        if (r.rows() < pageRows)
            return stOk;
        after = PgParams{};
        for (int k = 0; k < keys; ++k)
            after.integer(row[static_cast<std::size_t>(k)].number);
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
    CardValues card;
    return readCardRows([&](const StoredRow& row) {
        card.cardNo = static_cast<std::int32_t>(row[0].number);
        for (std::size_t i = 0; i < card.texts.size(); ++i)
            card.texts[i] = row[i + 1].bytes;
        return visit(card);
    });
}

Retcode PgBulkReader::readTels(const std::function<bool(const TelValues&)>& visit)
{
    TelValues tel;
    return readTelRows([&](const StoredRow& row) {
        tel.entryNo = static_cast<std::int16_t>(row[0].number);
        tel.cardNo = static_cast<std::int32_t>(row[1].number);
        tel.number = row[2].bytes;
        tel.kind = row[3].bytes;
        tel.description = row[4].bytes;
        tel.isDefault = row[5].bytes;
        return visit(tel);
    });
}

Retcode PgBulkReader::hasTelCardIndex(bool& found)
{
    found = false;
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
