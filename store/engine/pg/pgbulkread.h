// Reading every row of a card file's two tables on a database server for the table
// tool's check and export: one read-only transaction with one snapshot for both tables,
// so that no card is seen without the entries another client wrote with it. Rows come
// a page at a time in key order, so memory stays small however large the tables.
#pragma once

#include "store/bulk/bulkpath.h"
#include "store/engine/pg/pgbulkpair.h"

#include <memory>
#include <vector>

namespace bulkload {

// The rows of one table a page at a time, in the order of one of its indexes: each page
// begins after the last row of the one before.
class PgPages {
public:
    // The rows of table (its quoted name) in the order of the whole-number fields
    // keyFields (0-based), which together must be unique.
    PgPages(store_detail::PgConnection& conn, schema::Table table, const std::string& name,
            const std::vector<int>& keyFields);

    // The next row into row; more is false after the last.
    [[nodiscard]] Retcode next(bool& more, StoredRow& row);

private:
    store_detail::PgConnection& conn_;
    schema::Table table_;
    std::vector<int> keyFields_;
    std::vector<std::int64_t> lastKey_;   // of the row given last
    store_detail::PgStatement first_, after_;
    store_detail::PgResult page_;
    int at_ = 0;
    bool started_ = false, lastPage_ = false;
};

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
    // Through the index by card when the table has it (a sort on the server otherwise).
    [[nodiscard]] Retcode telRowsByCard(std::unique_ptr<RowSource>& rows) override;
    [[nodiscard]] Retcode mostTelRowsOfACard(std::int64_t& most) override;
    // Whether the telephone table has a plain index on (CardNo, EntryNo), by whatever name.
    [[nodiscard]] Retcode hasTelCardIndex(bool& found) override;
    void end() override;

private:
    class Rows;
    [[nodiscard]] Retcode readRows(schema::Table table, const std::function<bool(const StoredRow&)>& visit);

    bool inTransaction_ = false;
};

}  // namespace bulkload
