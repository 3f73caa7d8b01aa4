// The one place where SQLite's result codes become store statuses.
#pragma once

#include "store/engine/bstatus.h"

namespace store_detail {

// Maps an (extended) SQLite result code to a store status; SQLITE_OK, SQLITE_ROW and
// SQLITE_DONE give stOk. systemErrno, the operating system's error behind an I/O error,
// tells a full quota or file size limit (disk full to the user) from a failing disk.
[[nodiscard]] Retcode statusFromSqlite(int rc, int systemErrno = 0);

}  // namespace store_detail
