// Reading every row of a cards table and of the TEL table beside it for the table tool's
// export: one read transaction over both files, so that the rows seen are one state of
// the tables (no card without the entries another user wrote with it), and a file that
// may only be read is read all the same.
#pragma once

#include "store/bulk/bulkload.h"
#include "store/bulk/tablepair.h"
#include "store/engine/sqlite/statement.h"

#include <functional>

namespace bulkload {

class BulkReader : public TablePair {
public:
    BulkReader() = default;
    // Ends the read transaction.
    ~BulkReader();

    // Opens both existing table files for reading and begins the read transaction.
    // stFileNotFound, stNotOurTable, stWrongStructure, stFileBusy, ... when a file
    // cannot be used; failedPath() names it.
    [[nodiscard]] Retcode begin(const std::string& cardsPath, const std::string& telPath);
    // Every card in card-number order, every TEL row in key order (entry number, then
    // card number); a blank field reads as "". visit answers false to stop early.
    [[nodiscard]] Retcode readCards(const std::function<bool(const CardValues&)>& visit);
    [[nodiscard]] Retcode readTels(const std::function<bool(const TelValues&)>& visit);
    void end();

private:
    // Steps the rows of sql, handing each to visit while it answers true.
    [[nodiscard]] Retcode readRows(const char* sql, const std::string& path,
                                   const std::function<bool(const store_detail::StatementUse&)>& visit);

    bool inTransaction_ = false;
};

}  // namespace bulkload
