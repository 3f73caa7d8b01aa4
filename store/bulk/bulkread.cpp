#include "store/bulk/bulkread.h"

#include "store/cards/tablelayout.h"
#include "store/engine/sqlite/statement.h"

#include <string>

namespace bulkload {

namespace {

int columnsOf(schema::Table table)
{
    return static_cast<int>(store_detail::layoutOf(table).size());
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
        for (int c = 0; c < columns; ++c) {
            StoredValue& v = row[static_cast<std::size_t>(c)];
            v.type = use.typeAt(c);
            v.number = v.type == StoredValue::Type::integer ? use.intAt(c) : 0;
            if (v.type == StoredValue::Type::null || v.type == StoredValue::Type::integer)
                v.bytes.clear();
            else
                use.bytesAt(c, v.bytes);
        }
        if (!visit(row))
            return stOk;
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

Retcode BulkReader::readCards(const std::function<bool(const CardValues&)>& visit)
{
    CardValues card;
    return readCardRows([&](const StoredRow& row) {
        card.cardNo = static_cast<std::int32_t>(row[0].number);
        for (std::size_t i = 0; i < card.texts.size(); ++i)
            card.texts[i] = row[i + 1].bytes;
        return visit(card);
    });
}

Retcode BulkReader::readTels(const std::function<bool(const TelValues&)>& visit)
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

Retcode BulkReader::hasTelCardIndex(bool& found)
{
    found = false;
    if (!inTransaction_)
        return stDatabaseNotOpen;
    Statement st;
    if (const Retcode rc = connection_.prepare(
            st, "SELECT group_concat(n, ',') FROM (SELECT upper(x.name) AS n FROM pragma_index_list('TEL', 'tel') AS l, "
                "pragma_index_xinfo(l.name, 'tel') AS x WHERE l.origin = 'c' AND l.partial = 0 AND "
                "upper(l.name) = upper(?1) AND x.key = 1 ORDER BY x.seqno)");
        rc != stOk)
        return fail(rc, telPath_);
    StatementUse use(st);
    use.bindText(1, schema::telCardIndexName);
    bool row = false;
    if (const Retcode rc = use.step(row); rc != stOk)
        return fail(rc, telPath_);
    std::string columns;
    if (row)
        use.textAt(0, columns);
    found = columns == "CARDNO,ENTRYNO";
    return stOk;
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
