// Reading every row of a cards table and of the TEL table beside it for the table tool's
// check and export: one read transaction over both files, so that the rows seen are one
// state of the tables (no card without the entries another user wrote with it), and a
// file that may only be read is read all the same. Rows come as the file holds them,
// whatever the tables' rules say: another program may have written them with the rules
// switched off.
#pragma once

#include "store/bulk/bulkload.h"
#include "store/bulk/tablepair.h"
#include "store/engine/sqlite/statement.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bulkload {

struct StoredValue {
    using Type = store_detail::StatementUse::ColumnType;
    Type type = Type::null;
    std::int64_t number = 0;   // an integer's value
    std::string bytes;         // a text's or a blob's bytes unchecked, a number's in decimal
    double real = 0;           // a real's value
};

// The fields of one row in field order (index 0 is field 1).
using StoredRow = std::vector<StoredValue>;

// The current row of use, a query of one table's fields in field order, into row (of
// as many values).
void readStoredRow(const store_detail::StatementUse& use, StoredRow& row);

// Card numbers from `from` up to before `to`; an end not given is open. A range open
// above also holds rows whose card number another program stored as text or binary
// data, since those come after every number.
struct CardRange {
    std::optional<std::int64_t> from, to;
};

// The rows of one query, stepped one at a time while other queries of the same read go
// on. It must end before the reader that opened it.
class BulkReader;
class TelKeyRuns;

class RowStream {
public:
    RowStream() = default;
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // The next row into row(); more is false at the end.
    [[nodiscard]] Retcode next(bool& more);
    const StoredRow& row() const { return row_; }

private:
    friend class BulkReader;
    BulkReader* reader_ = nullptr;
    store_detail::Statement statement_;
    std::unique_ptr<store_detail::StatementUse> use_;   // ends before statement_
    StoredRow row_;
};

class BulkReader : public TablePair {
public:
    BulkReader() = default;
    // Ends the read transaction.
    ~BulkReader();

    // Opens both existing table files for reading and begins the read transaction.
    // stFileNotFound, stNotOurTable, stWrongStructure (fields, types or key not the
    // table's), stFileBusy, ... when a file cannot be used; failedPath() names it.
    [[nodiscard]] Retcode begin(const std::string& cardsPath, const std::string& telPath);
    // Every CARDS row in key order, every TEL row in key order (entry number, then card
    // number; keys another program stored as something other than a whole number come
    // after the others). visit answers false to stop early.
    [[nodiscard]] Retcode readCardRows(const std::function<bool(const StoredRow&)>& visit);
    // readCardRows, telRowsByCard and mostTelRowsOfACard for the cards of range only.
    [[nodiscard]] Retcode readCardRowsIn(const CardRange& range, const std::function<bool(const StoredRow&)>& visit);
    [[nodiscard]] Retcode telRowsByCardIn(const CardRange& range, RowStream& rows);
    [[nodiscard]] Retcode mostTelRowsOfACardIn(const CardRange& range, std::int64_t& most);
    // Whether the cards table holds more than count cards.
    [[nodiscard]] Retcode moreCardsThan(std::int64_t count, bool& more);
    // Card numbers that part the cards table into ranges of `every` cards, the last of
    // fewer, handed to found in ascending order as they are met (false stops).
    [[nodiscard]] Retcode cardNoBounds(std::int64_t every, const std::function<bool(std::int64_t bound)>& found);
    // The lowest and highest card number of TEL rows whose card number is a whole
    // number within its field's range; any is false when there is none.
    [[nodiscard]] Retcode telCardNoSpan(std::int64_t& lowest, std::int64_t& highest, bool& any);
    // Whether another reader begun while this one reads sees the same state of both
    // files: in rollback mode, where this read keeps every writer from committing; not
    // in WAL mode.
    [[nodiscard]] Retcode othersSeeThisState(bool& same);
    // A small page cache, for one of several readers at once: each reads its part once.
    void useSmallCache();
    [[nodiscard]] Retcode readTelRows(const std::function<bool(const StoredRow&)>& visit);
    // Every card and every TEL row as readCardRows and readTelRows give them, the values
    // taken as they come: a blank field reads as "", a key that is no integer as 0.
    [[nodiscard]] Retcode readCards(const std::function<bool(const CardValues&)>& visit);
    [[nodiscard]] Retcode readTels(const std::function<bool(const TelValues&)>& visit);
    // Every TEL row in card-number, then entry-number order, through the index by card
    // when TEL has it: the entries of one card after another, without holding them all.
    [[nodiscard]] Retcode telRowsByCard(RowStream& rows);
    // The most TEL rows with whole-number keys in range that share a card number.
    [[nodiscard]] Retcode mostTelRowsOfACard(std::int64_t& most);
    // The same told without reading every row, where one card holds a row for every
    // entry number in use (none can hold more): known is false when no such card was
    // found among the first few tried, for the rows to be counted.
    [[nodiscard]] Retcode mostTelRowsOfACardAtOnce(std::int64_t& most, bool& known);
    // What an import would meet, for one that only looks: the highest card number of the
    // cards table and the highest a TEL row names (0 when there is none), and the keys
    // of the TEL rows of card numbers above cardNo (left behind by cards deleted without
    // their entries).
    [[nodiscard]] Retcode highestCardNos(std::int32_t& card, std::int32_t& tel);
    [[nodiscard]] Retcode readTelKeysAbove(std::int32_t cardNo,
                                           const std::function<void(std::int32_t cardNo, std::int64_t entryNo)>& visit);
    // Whether TEL has its index by card number then entry number, as the engine's
    // cursors look for it.
    [[nodiscard]] Retcode hasTelCardIndex(bool& found);
    void end();

private:
    friend class RowStream;
    friend class TelKeyRuns;
    // Steps the rows of sql, handing each to visit while it answers true.
    [[nodiscard]] Retcode readRows(const std::string& sql, int columns, const std::string& path,
                                   const CardRange& range, const std::function<bool(const StoredRow&)>& visit);

    bool inTransaction_ = false;
};

}  // namespace bulkload
