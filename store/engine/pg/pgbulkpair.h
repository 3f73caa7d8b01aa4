// One server session on a card file's two tables for the table tool's work on many rows
// at once: both tables checked to hold the fields, types and key the store expects,
// nothing ever created. The base of the server's bulk loader and bulk reader.
#pragma once

#include "store/cards/schema.h"
#include "store/engine/bstatus.h"
#include "store/engine/pg/pgbulkpath.h"
#include "store/engine/pg/pgconnection.h"

#include <string>

namespace bulkload {

class PgTablePair {
public:
    PgTablePair(const PgTablePair&) = delete;
    PgTablePair& operator=(const PgTablePair&) = delete;

protected:
    PgTablePair() = default;
    ~PgTablePair() = default;

    // Connects to the server both paths name (one database: stBadPath otherwise) and
    // checks both tables: stFileNotFound for a table not there, stWrongStructure for
    // one whose fields, types or key are not the table's, stReadOnlyFile when writing is
    // asked for and the user may not add rows, the connection's statuses otherwise.
    [[nodiscard]] Retcode openPair(const std::string& cardsPath, const std::string& telPath, bool write);
    // Reads both server paths (the telephone table another table of the cards table's
    // database: stBadPath otherwise), noting the paths as shown and what failed.
    [[nodiscard]] Retcode parsePair(const std::string& cardsPath, const std::string& telPath,
                                    store_detail::PgTablePath& cards, store_detail::PgTablePath& tel);
    void closePair() { conn_.close(); }
    // Notes a failure of the server about path; returns status.
    [[nodiscard]] Retcode fail(Retcode status, const std::string& path);
    // Whether the telephone table has a plain index on (CardNo, EntryNo), by whatever name.
    [[nodiscard]] Retcode findTelCardIndex(bool& found);
    // A command of fixed text on the pair, its failure put down to both tables.
    [[nodiscard]] Retcode execOnPair(const char* sql);

    store_detail::PgConnection conn_;
    std::string cardsName_, telName_;   // the tables' names as given
    std::string cardsTable_, telTable_;   // quoted for SQL
    std::string cardsPath_, telPath_;     // as they may be shown
    // The path the last failure concerns (shown without a password) and the server's words.
    std::string failedPath_, detail_;

private:
    [[nodiscard]] Retcode checkTable(schema::Table table, const std::string& name, const std::string& path,
                                     bool write);
};

}  // namespace bulkload
