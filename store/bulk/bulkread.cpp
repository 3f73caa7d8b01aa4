#include "store/bulk/bulkread.h"

#include <sqlite3.h>

#include <string>

namespace bulkload {

namespace {

void columnText(sqlite3_stmt* st, int column, std::string& out)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    if (text)
        out.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
    else
        out.clear();
}

}  // namespace

BulkReader::~BulkReader()
{
    end();
}

Retcode BulkReader::begin(const std::string& cardsPath, const std::string& telPath)
{
    end();
    if (const Retcode rc = openPair(cardsPath, telPath, Access::read); rc != stOk)
        return rc;
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        inTransaction_ = true;
    // A deferred transaction reads a file from its first statement on that file; one
    // statement over both makes both hold still from here on.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, "SELECT 1 FROM main.CARDS, tel.TEL LIMIT 1", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const Retcode status = fail(rc, cardsPath + " / " + telPath);
        end();
        return status;
    }
    return stOk;
}

Retcode BulkReader::readCards(const std::function<bool(const CardValues&)>& visit)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT * FROM main.CARDS ORDER BY 1", -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, cardsPath_);
    CardValues card;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        card.cardNo = sqlite3_column_int(st, 0);
        for (int i = 0; i < 11; ++i)
            columnText(st, i + 1, card.texts[static_cast<std::size_t>(i)]);
        if (!visit(card)) {
            rc = SQLITE_DONE;
            break;
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? Retcode{stOk} : fail(rc, cardsPath_);
}

Retcode BulkReader::readTels(const std::function<bool(const TelValues&)>& visit)
{
    if (!inTransaction_)
        return stDatabaseNotOpen;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT * FROM tel.TEL ORDER BY 1, 2", -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, telPath_);
    TelValues tel;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        tel.entryNo = static_cast<std::int16_t>(sqlite3_column_int(st, 0));
        tel.cardNo = sqlite3_column_int(st, 1);
        columnText(st, 2, tel.number);
        columnText(st, 3, tel.kind);
        columnText(st, 4, tel.description);
        columnText(st, 5, tel.isDefault);
        if (!visit(tel)) {
            rc = SQLITE_DONE;
            break;
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? Retcode{stOk} : fail(rc, telPath_);
}

void BulkReader::end()
{
    if (inTransaction_ && db_)
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    closePair();
}

}  // namespace bulkload
