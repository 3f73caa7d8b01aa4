// Fast filling of a card file's two tables on a database server for the table tool:
// many rows go in through COPY (values as data, never SQL), single rows through prepared
// statements with bound values, inside one transaction of one session, so that other clients see all of a transaction's rows or none of them. A long
// fill may commit in batches, each a transaction of its own.
#pragma once

#include "store/bulk/bulkpath.h"
#include "store/engine/pg/pgbulkpair.h"

#include <memory>

namespace bulkload {

// The calls and statuses of BulkLoader, on the tables a server path names (the cards
// path and the telephone path, both postgresql:// URIs of one database).
class PgBulkLoader final : public TableLoader, private PgTablePair {
public:
    PgBulkLoader() = default;
    // Rolls back whatever was not committed.
    ~PgBulkLoader() override;

    const std::string& failedPath() const override { return failedPath_; }
    const std::string& detail() const override { return detail_; }

    [[nodiscard]] Retcode begin(const std::string& cardsPath, const std::string& telPath) override;
    [[nodiscard]] Retcode highestCardNo(std::int32_t& cardNo) override;
    [[nodiscard]] Retcode highestTelCardNo(std::int32_t& cardNo) override;
    [[nodiscard]] Retcode addCard(const CardValues& card) override;
    [[nodiscard]] Retcode addTel(const TelValues& tel) override;
    [[nodiscard]] Retcode addCards(const std::vector<CardValues>& cards) override;
    [[nodiscard]] Retcode addTels(const std::vector<TelValues>& tels) override;
    // A savepoint: a failed statement inside the group is taken back with the group, and
    // the transaction goes on.
    [[nodiscard]] Retcode beginGroup() override;
    [[nodiscard]] Retcode keepGroup() override;
    void dropGroup() override;
    [[nodiscard]] Retcode commit() override;
    [[nodiscard]] Retcode commitBatch() override;
    [[nodiscard]] Retcode beginBatch() override;
    void rollback() override;

private:
    using Statement = store_detail::PgStatement;

    [[nodiscard]] Retcode highest(std::unique_ptr<Statement>& st, const std::string& table, const std::string& path,
                                  std::int32_t& cardNo);
    // Whether row keeps the tables' rules; a refused row is named in detail().
    [[nodiscard]] Retcode checkRow(const CardValues& card);
    [[nodiscard]] Retcode checkRow(const TelValues& tel);
    // One row by a prepared INSERT, its values bound; a failure names the row.
    template <typename Row>
    [[nodiscard]] Retcode addRow(std::unique_ptr<Statement>& st, const std::string& table, const std::string& path,
                                 const Row& row);
    // rowAt(0..count-1) into table through COPY FROM STDIN: every row is checked before
    // the first is sent, so that a refused row leaves the transaction as it was.
    template <typename RowAt>
    [[nodiscard]] Retcode copyRows(const std::string& table, const std::string& path, std::size_t count,
                                   const RowAt& rowAt);
    [[nodiscard]] Retcode runGroupCommand(const char* sql);

    std::unique_ptr<Statement> insertCard_, insertTel_, highestCard_, highestTel_;
    bool inTransaction_ = false;
};

}  // namespace bulkload
