// Making a card file's two tables on a database server, and adding the telephone
// table's index by card to tables made without it, for the table tool.
#pragma once

#include "store/engine/pg/pgbulkpair.h"

namespace bulkload {

class PgTableMaker : private PgTablePair {
public:
    PgTableMaker() = default;

    // The path the last failure concerns (shown without a password) and the server's words.
    const std::string& failedPath() const { return failedPath_; }
    const std::string& detail() const { return detail_; }

    // Makes the cards table the server path names and its telephone table (telPath), with
    // their keys, the columns' rules and the index by card, all or nothing: stTableExists,
    // and nothing made, when either is there already.
    [[nodiscard]] Retcode create(const std::string& cardsPath, const std::string& telPath);
    // Adds the telephone table's index by card unless it has one (added false).
    [[nodiscard]] Retcode addTelCardIndex(const std::string& cardsPath, const std::string& telPath, bool& added);
};

}  // namespace bulkload
