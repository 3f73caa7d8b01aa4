// The two card tables on a database server: made from the same layout as the files.
#pragma once

#include "store/engine/bstatus.h"
#include "store/engine/pg/pgconnection.h"

#include <string>

namespace store_detail {

// Makes the cards table and the telephone table (CARDS' and TEL's columns, keys,
// widths and ranges), TEL's index by (CardNo, EntryNo), and on each a trigger that
// notifies the channel named as the table after every statement that writes it, all
// in one transaction: stTableExists, and nothing made, when either exists already;
// stBadPath for an unusable name or two equal ones. The names are taken as they are
// (case kept), in the connection's current schema.
[[nodiscard]] Retcode pgCreateTables(PgConnection& conn, const std::string& cardsName, const std::string& telName);

}  // namespace store_detail
