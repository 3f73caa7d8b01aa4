// The table tool's bulk path, whichever engine holds the tables: a loader and a reader
// with the calls and statuses of BulkLoader and BulkReader, so that fill, import, check
// and export run alike on a pair of files and on two tables on a database server.
#pragma once

#include "store/bulk/bulkload.h"
#include "store/bulk/bulkread.h"
#include "store/engine/bstatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bulkload {

// Each call as BulkLoader's of the same name says.
class TableLoader {
public:
    virtual ~TableLoader() = default;

    virtual const std::string& failedPath() const = 0;
    virtual const std::string& detail() const = 0;

    [[nodiscard]] virtual Retcode begin(const std::string& cardsPath, const std::string& telPath) = 0;
    [[nodiscard]] virtual Retcode highestCardNo(std::int32_t& cardNo) = 0;
    [[nodiscard]] virtual Retcode highestTelCardNo(std::int32_t& cardNo) = 0;
    [[nodiscard]] virtual Retcode addCard(const CardValues& card) = 0;
    [[nodiscard]] virtual Retcode addTel(const TelValues& tel) = 0;
    [[nodiscard]] virtual Retcode addCards(const std::vector<CardValues>& cards) = 0;
    [[nodiscard]] virtual Retcode addTels(const std::vector<TelValues>& tels) = 0;
    // An engine without a way of its own takes the rows as addCards and addTels do.
    [[nodiscard]] virtual Retcode addCheckedCards(const std::vector<CheckedCard>& cards)
    {
        std::vector<CardValues> cardRows;
        std::vector<TelValues> telRows;
        cardRows.reserve(cards.size());
        for (const CheckedCard& c : cards) {
            cardRows.push_back(*c.card);
            telRows.insert(telRows.end(), c.tels, c.tels + c.telCount);
        }
        const Retcode rc = addCards(cardRows);
        return rc == stOk ? addTels(telRows) : rc;
    }
    [[nodiscard]] virtual Retcode beginGroup() = 0;
    [[nodiscard]] virtual Retcode keepGroup() = 0;
    virtual void dropGroup() = 0;
    [[nodiscard]] virtual Retcode commit() = 0;
    [[nodiscard]] virtual Retcode commitBatch() = 0;
    [[nodiscard]] virtual Retcode beginBatch() = 0;
    virtual void rollback() = 0;
};

// The rows of one query, stepped one at a time while other reads go on; it must end
// before the reader that gave it. As RowStream's calls say.
class RowSource {
public:
    virtual ~RowSource() = default;
    [[nodiscard]] virtual Retcode next(bool& more) = 0;
    virtual const StoredRow& row() const = 0;
};

// Each call as BulkReader's of the same name says.
class TableReader {
public:
    virtual ~TableReader() = default;

    virtual const std::string& failedPath() const = 0;
    virtual const std::string& detail() const = 0;

    [[nodiscard]] virtual Retcode begin(const std::string& cardsPath, const std::string& telPath) = 0;
    [[nodiscard]] virtual Retcode readCardRows(const std::function<bool(const StoredRow&)>& visit) = 0;
    [[nodiscard]] virtual Retcode readTelRows(const std::function<bool(const StoredRow&)>& visit) = 0;
    [[nodiscard]] virtual Retcode readCards(const std::function<bool(const CardValues&)>& visit) = 0;
    [[nodiscard]] virtual Retcode readTels(const std::function<bool(const TelValues&)>& visit) = 0;
    [[nodiscard]] virtual Retcode telRowsByCard(std::unique_ptr<RowSource>& rows) = 0;
    [[nodiscard]] virtual Retcode mostTelRowsOfACard(std::int64_t& most) = 0;
    [[nodiscard]] virtual Retcode hasTelCardIndex(bool& found) = 0;
    virtual void end() = 0;
};

}  // namespace bulkload
