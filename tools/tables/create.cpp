/*
 * Makes a cards table and its telephone table as a pair, either on a server or as two files. The
 * server branch hands both paths to one maker object and returns its result. The file branch first
 * runs checks that change nothing, then creates the cards file, then the telephone file if none
 * was there. That order means that once a file has been made, only a failure of the second
 * creation has something to take back.
 */
#include "tools/tables/create.h"

#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/cards/schema.h"
#include "store/cards/tablepath.h"
#include "store/engine/pg/pgbulktables.h"
#include "transfer/fileerror.h"
#include "transfer/tablebulk.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;   // a dangling link counts: it would be followed
}

// An existing TEL.DB is only taken when the store opens it as a telephone table.
Retcode openAsTel(const std::string& telPath)
{
    BEngine engine(bEngineShared);
    if (!engine.isOpen)
        return engine.status;
    BDatabase db(&engine);
    if (!db.isOpen())
        return db.status;
    BCursor tel(&db, telPath.c_str(), 0, 0);
    // Copied before the field test, because this is the result both for a cursor that did not open
    // and for a table that passes.
    const Retcode status = tel.status;
    if (tel.isOpen) {
        BRecord probe(&tel);
        // A cards table would open too: tell the two apart by their fields.
        if (probe.fieldCount() != 6 || !probe.isNumberField(schema::tfEntryNo) ||
            !probe.isNumberField(schema::tfCardNo))
            return stWrongStructure;
    }
    return status;
}

}  // namespace

Retcode createTables(const std::string& cardsPath, bool& telExisted, std::string& error)
{
    error.clear();
    telExisted = false;
    if (cardsPath.empty()) {
        error = fileError(cardsPath, stBadPath, "no path given");
        return stBadPath;
    }
    if (isServerCardFile(cardsPath)) {
        bulkload::PgTableMaker maker;
        const Retcode rc = maker.create(cardsPath, telPathFor(cardsPath));
        if (rc != stOk)
            error = fileError(maker.failedPath(), rc, maker.detail()) + "; nothing was made";
        return rc;
    }
    const std::string telPath = telTablePath(cardsPath);
    // Equal paths would mean one file for two tables, so this is refused before anything is looked
    // up or made.
    if (telPath == cardsPath) {
        error = fileError(cardsPath, stBadPath, "that is the name of the telephone table beside it");
        return stBadPath;
    }
    if (exists(cardsPath)) {
        error = cardsPath + ": exists already; nothing was changed";
        return stBadPath;
    }

    // Settled before the cards file is made: an unsuitable telephone table then stops the call
    // with nothing to undo, and the same answer decides below whether a second file is needed.
    telExisted = exists(telPath);
    if (telExisted) {
        if (const Retcode rc = openAsTel(telPath); rc != stOk) {
            error = fileError(telPath, rc, "an existing file is in the place of the telephone table; nothing was created");
            return rc;
        }
    }

    if (const Retcode rc = schema::createTableFile(cardsPath, schema::Table::cards); rc != stOk) {
        error = fileError(cardsPath, rc);
        return rc;
    }
    if (!telExisted) {
        if (const Retcode rc = schema::createTableFile(telPath, schema::Table::tel); rc != stOk) {
            error = fileError(telPath, rc);
            std::remove(cardsPath.c_str());   // made a moment ago and empty
            return rc;
        }
    }
    return stOk;
}
