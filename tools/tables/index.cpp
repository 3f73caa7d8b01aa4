/*
 * Adds the telephone table's index by card along one of two routes: a server path goes to
 * PgTableMaker, a file path to schema::addCardIndex. Either route reports through added, which is
 * cleared first so that it is false when an empty path is refused.
 */
#include "tools/tables/index.h"

#include "store/cards/schema.h"
#include "store/cards/tablepath.h"
#include "store/engine/pg/pgbulktables.h"
#include "transfer/fileerror.h"
#include "transfer/tablebulk.h"

Retcode addTelIndex(const std::string& cardsPath, bool& added, std::string& error)
{
    error.clear();
    added = false;
    if (cardsPath.empty()) {
        error = fileError(cardsPath, stBadPath, "no path given");
        return stBadPath;
    }
    if (isServerCardFile(cardsPath)) {
        bulkload::PgTableMaker maker;
        const Retcode rc = maker.addTelCardIndex(cardsPath, telPathFor(cardsPath), added);
        if (rc != stOk)
            error = fileError(maker.failedPath(), rc, maker.detail());
        return rc;
    }
    const std::string telPath = telTablePath(cardsPath);
    const Retcode rc = schema::addCardIndex(telPath, added);
    if (rc != stOk)
        error = fileError(telPath, rc, "the index was not added");
    return rc;
}
