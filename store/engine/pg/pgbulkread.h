// Reading every row of a card file's two tables on a database server for the table
// tool's check and export: one read-only transaction with one snapshot for both tables,
// so that no card is seen without the entries another client wrote with it. Rows come
// a page at a time in key order, so memory stays small however large the tables.
#pragma once

#include "store/bulk/bulkpath.h"
#include "store/engine/pg/pgbulkpair.h"

namespace bulkload {

// The calls and statuses of BulkReader, on the tables a server path names. The server's
// column types keep every row within the tables' rules, so values come as numbers for
// the keys and as text (or NULL) for the rest.
class PgBulkReader final : public TableReader, private PgTablePair {
public:
    PgBulkReader() = default;
    // Ends the read transaction.
    ~PgBulkReader() override;

    const std::string& failedPath() const override { return failedPath_; }
    const std::string& detail() const override { return detail_; }

    [[nodiscard]] Retcode begin(const std::string& cardsPath, const std::string& telPath) override;
    [[nodiscard]] Retcode readCardRows(const std::function<bool(const StoredRow&)>& visit) override;
    [[nodiscard]] Retcode readTelRows(const std::function<bool(const StoredRow&)>& visit) override;
    [[nodiscard]] Retcode readCards(const std::function<bool(const CardValues&)>& visit) override;
    [[nodiscard]] Retcode readTels(const std::function<bool(const TelValues&)>& visit) override;
    // Whether the telephone table has a plain index on (CardNo, EntryNo), by whatever name.
    [[nodiscard]] Retcode hasTelCardIndex(bool& found) override;
    void end() override;

private:
    [[nodiscard]] Retcode readRows(schema::Table table, const std::function<bool(const StoredRow&)>& visit);

    bool inTransaction_ = false;
};

}  // namespace bulkload
