// Fast filling of a pair of tables (a cards table and the TEL table beside it) for the
// table tool: rows go in through prepared statements inside a write transaction over
// both files, so other users see all of a transaction's rows or none of them. A long
// fill may commit in batches, each a transaction of its own, so that other users'
// writes get in between.
#pragma once

#include "store/bulk/tablepair.h"
#include "store/engine/bstatus.h"
#include "store/engine/sqlite/statement.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bulkload {

struct CardValues {
    std::int32_t cardNo = 0;
    std::array<std::string, 11> texts;   // CARDS fields 2..12; "" is a blank field
};

struct TelValues {
    std::int16_t entryNo = 0;
    std::int32_t cardNo = 0;
    std::string number, kind, description, isDefault;   // "" is a blank field
};

// A card and its entries as a caller that has checked their texts (checkCardTexts and
// checkTelTexts in rowvalues.h gave stOk) hands them over, entries numbered 1, 2, ...
// The rows are read where they stand, and must stay there until the call returns.
struct CheckedCard {
    const CardValues* card = nullptr;
    const TelValues* tels = nullptr;
    std::size_t telCount = 0;
};

class BulkLoader : public TablePair {
public:
    BulkLoader() = default;
    // Rolls back whatever was not committed.
    ~BulkLoader();

    // Opens both existing table files (nothing is created) and starts the write
    // transaction. stFileNotFound, stNotOurTable, stWrongStructure, stReadOnlyFile,
    // stFileBusy, ... when a file cannot be used; failedPath() names it.
    [[nodiscard]] Retcode begin(const std::string& cardsPath, const std::string& telPath);
    // The highest card number in the cards table, 0 when it is empty.
    [[nodiscard]] Retcode highestCardNo(std::int32_t& cardNo);
    // The highest card number any TEL row names, 0 when there are none.
    [[nodiscard]] Retcode highestTelCardNo(std::int32_t& cardNo);
    // stKeyViolation for a key already there, stRuleViolation for a value the table's
    // rules refuse (too long, out of range).
    [[nodiscard]] Retcode addCard(const CardValues& card);
    [[nodiscard]] Retcode addTel(const TelValues& tel);
    // Many rows at once, several to a statement (TEL rows in key order): the fastest way.
    // On failure some of them may be in; the caller then rolls back.
    [[nodiscard]] Retcode addCards(const std::vector<CardValues>& cards);
    [[nodiscard]] Retcode addTels(const std::vector<TelValues>& tels);
    // As addCards and addTels of the cards and their entries, without checking their
    // texts again. Cards in ascending card number put their TEL rows in key order
    // without a sort (in any other order they go in all the same, more slowly).
    [[nodiscard]] Retcode addCheckedCards(const std::vector<CheckedCard>& cards);
    // A group of rows (a card and its entries) that goes in whole or not at all inside
    // the transaction: begun, then either kept or dropped.
    [[nodiscard]] Retcode beginGroup();
    [[nodiscard]] Retcode keepGroup();
    void dropGroup();
    // Makes every row added since begin visible at once.
    [[nodiscard]] Retcode commit();
    // Commits like commit, but keeps both files open for the next batch, begun with
    // beginBatch; the write lock is free in between. On failure everything since the
    // last commit is rolled back and the files are closed.
    [[nodiscard]] Retcode commitBatch();
    [[nodiscard]] Retcode beginBatch();
    // Drops every row added since begin.
    void rollback();

private:
    using Statement = store_detail::Statement;
    using StatementUse = store_detail::StatementUse;

    [[nodiscard]] Retcode highest(const char* sql, const std::string& path, std::int32_t& cardNo);
    // check: the texts are checked first (a refusal names the row).
    [[nodiscard]] Retcode bindRow(StatementUse& use, int first, const CardValues& card, bool check);
    [[nodiscard]] Retcode bindRow(StatementUse& use, int first, const TelValues& tel, bool check);
    template <typename Row>
    [[nodiscard]] Retcode addRow(const Statement& single, const Row& row, const std::string& path, bool check);
    // count rows, rowAt(i) the i-th, batchRows to a statement and the rest one by one.
    template <typename RowAt>
    [[nodiscard]] Retcode addRows(Statement& batch, const Statement& single, const char* table, int columns,
                                  const std::string& path, std::size_t count, const RowAt& rowAt, bool check);
    [[nodiscard]] Retcode prepareBatch(Statement& st, const char* table, int columns, const std::string& path);
    void finish();
    void finalizeStatements();
    [[nodiscard]] Retcode runGroupStatement(const Statement& st);

    Statement insertCard_, insertTel_;
    Statement insertCards_, insertTels_;   // batchRows rows a statement
    Statement groupBegin_, groupKeep_, groupDrop_;
    bool inTransaction_ = false;
    // addCheckedCards' rows, kept from call to call for their room.
    std::vector<const CardValues*> cardOrder_;
    std::vector<const TelValues*> telOrder_;
    std::vector<const CheckedCard*> withMore_;
};

}  // namespace bulkload
