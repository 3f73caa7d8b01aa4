// One connection to a cards table and the TEL table beside it, for the table tool's
// work on many rows at once: both files checked to be ours and attached, nothing ever
// created. The base of the bulk loader and the bulk reader.
#pragma once

#include "store/cards/schema.h"
#include "store/engine/bstatus.h"
#include "store/engine/sqlite/connection.h"
#include "store/engine/sqlite/statement.h"

#include <functional>
#include <string>

namespace bulkload {

enum class Access { read, write };

// The highest card number of the cards table, and the highest a TEL row names.
inline constexpr const char* highestCardNoSql = "SELECT max(CardNo) FROM main.CARDS";
// TEL's key begins with the entry number, so a plain max(CardNo) reads the whole table;
// one look-up per entry number in use takes a few index steps each.
inline constexpr const char* highestTelCardNoSql =
    "WITH RECURSIVE e(n) AS (SELECT min(EntryNo) FROM tel.TEL"
    " UNION ALL SELECT (SELECT min(EntryNo) FROM tel.TEL WHERE EntryNo > n) FROM e WHERE n IS NOT NULL)"
    " SELECT max((SELECT max(CardNo) FROM tel.TEL WHERE EntryNo = n)) FROM e WHERE n IS NOT NULL";

class TablePair {
public:
    TablePair(const TablePair&) = delete;
    TablePair& operator=(const TablePair&) = delete;

    // The file the last failure concerns, and the engine's own words about it.
    const std::string& failedPath() const { return failedPath_; }
    const std::string& detail() const { return detail_; }

protected:
    TablePair() = default;
    ~TablePair();

    // Opens both existing files (stFileNotFound, stNotOurTable, stWrongStructure,
    // stReadOnlyFile when writing is asked for and not allowed, ...; failedPath() names
    // the file). Closed again on failure.
    [[nodiscard]] Retcode openPair(const std::string& cardsPath, const std::string& telPath, Access access);
    void closePair();
    // Notes a failure of the engine about path; returns status.
    [[nodiscard]] Retcode fail(Retcode status, const std::string& path);
    // Runs sql, a query of one row at most, about path: bind gives its values, read
    // takes its row when there is one.
    [[nodiscard]] Retcode queryOne(const std::string& sql, const std::string& path,
                                   const std::function<void(store_detail::StatementUse&)>& bind,
                                   const std::function<void(const store_detail::StatementUse&)>& read);
    // An internal status of the engine that, met while preparing, means the file does
    // not hold the table as it should.
    static bool isInternal(Retcode status) { return status >= 200 && status <= 250; }

    store_detail::Connection connection_;
    std::string cardsPath_, telPath_, failedPath_, detail_;

private:
    [[nodiscard]] Retcode openFiles(Access access);
    [[nodiscard]] Retcode checkTable(const char* schemaName, schema::Table table, const std::string& path);
};

}  // namespace bulkload
