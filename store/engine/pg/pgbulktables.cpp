#include "store/engine/pg/pgbulktables.h"

#include "store/engine/pg/pgbulkpath.h"
#include "store/engine/pg/pgschema.h"

namespace bulkload {

Retcode PgTableMaker::create(const std::string& cardsPath, const std::string& telPath)
{
    failedPath_.clear();
    detail_.clear();
    cardsPath_ = store_detail::pgShownPath(cardsPath);
    telPath_ = store_detail::pgShownPath(telPath);
    store_detail::PgTablePath cards, tel;
    if (const Retcode rc = store_detail::parsePgTablePath(cardsPath, store_detail::pgDefaultCardsTable, cards, detail_);
        rc != stOk) {
        failedPath_ = cardsPath_;
        return rc;
    }
    if (const Retcode rc = store_detail::parsePgTablePath(telPath, store_detail::pgTelTableOf(cards.table), tel, detail_);
        rc != stOk) {
        failedPath_ = telPath_;
        return rc;
    }
    if (tel.conninfo != cards.conninfo || tel.table == cards.table) {
        failedPath_ = telPath_;
        detail_ = "the telephone table must be another table in the cards table's database";
        return stBadPath;
    }
    if (const Retcode rc = conn_.open(cards.conninfo); rc != stOk)
        return fail(rc, cardsPath_);
    const Retcode rc = store_detail::pgCreateTables(conn_, cards.table, tel.table);
    if (rc != stOk) {
        (void)fail(rc, cardsPath_ + " / " + telPath_);
        if (rc == stBadPath && detail_.empty())
            detail_ = "a table's name cannot be used";
    }
    closePair();
    return rc;
}

Retcode PgTableMaker::addTelCardIndex(const std::string& cardsPath, const std::string& telPath, bool& added)
{
    added = false;
    if (const Retcode rc = openPair(cardsPath, telPath, true); rc != stOk)
        return rc;
    bool found = false;
    Retcode rc = findTelCardIndex(found);
    if (rc == stOk && !found) {
        // Other clients' reads go on while it is built; their writes wait for it.
        rc = conn_.exec("CREATE INDEX ON " + telTable_ + " (\"CardNo\", \"EntryNo\")");
        if (rc != stOk)
            rc = fail(rc, telPath_);
        added = rc == stOk;
    }
    closePair();
    return rc;
}

}  // namespace bulkload
