// The one place where SQLite's result codes become store statuses.
#pragma once

#include "store/bstatus.h"

namespace store_detail {

// Maps an (extended) SQLite result code to a store status; SQLITE_OK, SQLITE_ROW and
// SQLITE_DONE give stOk.
Retcode statusFromSqlite(int rc);

}  // namespace store_detail
