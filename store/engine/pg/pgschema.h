// The two card tables on a database server: made from the same layout as the files,
// and named in a small registry that tells the store's tables from others and gives
// each the id its record locks are keyed by.
#pragma once

#include "store/engine/bstatus.h"
#include "store/engine/pg/pgconnection.h"
#include "store/cards/schema.h"

#include <cstdint>
#include <string>

namespace store_detail {

// The registry: one row per table made here (name, kind "cards" or "tel", lock id).
inline constexpr const char* pgRegistryTable = "ringlore_tables";

// Makes the cards table and the telephone table (CARDS' and TEL's columns, keys,
// widths and ranges), TEL's index by (CardNo, EntryNo), and on each a trigger that
// notifies the channel named as the table after every statement that writes it, all
// in one transaction: stTableExists, and nothing made, when either exists already;
// stBadPath for an unusable name or two equal ones. The names are taken as they are
// (case kept), in the connection's current schema.
[[nodiscard]] Retcode pgCreateTables(PgConnection& conn, const std::string& cardsName, const std::string& telName);
// The same for one table of either kind; a TEL table gets its index unless
// withCardIndex is false.
[[nodiscard]] Retcode pgCreateTable(PgConnection& conn, schema::Table kind, const std::string& name,
                                    bool withCardIndex = true);
// Whether a table of that name must be a telephone table, as a file named TEL.DB must:
// TEL's sibling names (pgTelTableOf) are `tel` and NAME_tel.
bool pgIsTelTableName(const std::string& name);

// Adds TEL's index by (CardNo, EntryNo) to an existing telephone table.
[[nodiscard]] Retcode pgAddCardIndex(PgConnection& conn, const std::string& telName);

}  // namespace store_detail
