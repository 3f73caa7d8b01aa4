#include "store/bulk/bulkread.h"

#include "store/engine/sqlite/statement.h"

#include <string>

namespace bulkload {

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

Retcode BulkReader::readRows(const char* sql, const std::string& path, const std::function<bool(const StatementUse&)>& visit)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    Statement st;
    if (const Retcode rc = connection_.prepare(st, sql); rc != stOk)
        return fail(rc, path);
    StatementUse use(st);
    for (;;) {
        bool row = false;
        if (const Retcode rc = use.step(row); rc != stOk)
            return fail(rc, path);
        if (!row || !visit(use))
            return stOk;
    }
}

Retcode BulkReader::readCards(const std::function<bool(const CardValues&)>& visit)
{
    CardValues card;
    return readRows("SELECT * FROM main.CARDS ORDER BY 1", cardsPath_, [&](const StatementUse& row) {
        card.cardNo = static_cast<std::int32_t>(row.intAt(0));
        for (int i = 0; i < 11; ++i)
            row.textAt(i + 1, card.texts[static_cast<std::size_t>(i)]);
        return visit(card);
    });
}

Retcode BulkReader::readTels(const std::function<bool(const TelValues&)>& visit)
{
    TelValues tel;
    return readRows("SELECT * FROM tel.TEL ORDER BY 1, 2", telPath_, [&](const StatementUse& row) {
        tel.entryNo = static_cast<std::int16_t>(row.intAt(0));
        tel.cardNo = static_cast<std::int32_t>(row.intAt(1));
        row.textAt(2, tel.number);
        row.textAt(3, tel.kind);
        row.textAt(4, tel.description);
        row.textAt(5, tel.isDefault);
        return visit(tel);
    });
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
