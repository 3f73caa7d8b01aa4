/*
 * Opens the database a pair of paths names, changes its tables and closes the pair again. create
 * hands the two names to pgCreateTables, while addTelCardIndex looks for the index first and
 * builds it only when it is missing.
 */
#include "store/engine/pg/pgbulktables.h"

#include "store/engine/pg/pgbulkpath.h"
#include "store/engine/pg/pgschema.h"

namespace bulkload {

Retcode PgTableMaker::create(const std::string& cardsPath, const std::string& telPath)
{
    store_detail::PgTablePath cards, tel;
    if (const Retcode rc = parsePair(cardsPath, telPath, cards, tel); rc != stOk)
        return rc;
    if (const Retcode rc = conn_.open(cards.conninfo); rc != stOk)
        return fail(rc, cardsPath_);
    const Retcode rc = store_detail::pgCreateTables(conn_, cards.table, tel.table);
    if (rc != stOk) {
        (void)fail(rc, cardsPath_ + " / " + telPath_);
        // quoteIdentifier, for one, refuses a name with stBadPath and no message, so a text is put
        // in here.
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
        // Stays false both when the index was there already and when building it failed; rc tells
        // the two apart.
        added = rc == stOk;
    }
    closePair();
    return rc;
}

}  // namespace bulkload
