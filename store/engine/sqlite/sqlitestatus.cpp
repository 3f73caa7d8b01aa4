/*
 * Turns a SQLite result code into a store status by trying the most specific reading first: the
 * system error behind an I/O failure, then the full extended code, then the primary code. It keeps
 * no state.
 */
#include "store/engine/sqlite/sqlitestatus.h"

#include <sqlite3.h>

#include <cerrno>

namespace store_detail {

namespace {

struct Mapping {
    int rc;   // an extended code is matched before its primary code
    Retcode status;
};

// Holds only codes whose status differs from their primary code's: a duplicate key
// (SQLITE_CONSTRAINT_UNIQUE) would otherwise end as stRuleViolation. Callers must pass extended
// codes for these rows to match.
constexpr Mapping extendedMap[] = {
    {SQLITE_CONSTRAINT_PRIMARYKEY, stKeyViolation},
    {SQLITE_CONSTRAINT_UNIQUE, stKeyViolation},
    {SQLITE_IOERR_NOMEM, stOutOfMemory},
    {SQLITE_IOERR_SHORT_READ, stCorruptFile},
    {SQLITE_CANTOPEN_ISDIR, stBadPath},
    {SQLITE_CANTOPEN_FULLPATH, stBadPath},
    {SQLITE_READONLY_DBMOVED, stFileReplaced},
};

constexpr Mapping primaryMap[] = {
    {SQLITE_OK, stOk},
    {SQLITE_ROW, stOk},
    {SQLITE_DONE, stOk},
    {SQLITE_BUSY, stFileBusy},
    {SQLITE_LOCKED, stFileBusy},
    {SQLITE_PROTOCOL, stFileBusy},
    {SQLITE_READONLY, stReadOnlyFile},
    {SQLITE_PERM, stReadOnlyFile},
    {SQLITE_AUTH, stReadOnlyFile},
    {SQLITE_CANTOPEN, stIoError},
    {SQLITE_NOTADB, stNotOurTable},
    {SQLITE_CORRUPT, stCorruptFile},
    {SQLITE_FORMAT, stCorruptFile},
    {SQLITE_FULL, stDiskFull},
    {SQLITE_IOERR, stIoError},
    {SQLITE_NOLFS, stIoError},
    {SQLITE_NOMEM, stOutOfMemory},
    {SQLITE_CONSTRAINT, stRuleViolation},
    {SQLITE_TOOBIG, stValueOutOfRange},
    {SQLITE_MISMATCH, stRuleViolation},
    // Faults of this store's own use of the engine: internal errors.
    {SQLITE_ERROR, 200},
    {SQLITE_INTERNAL, 201},
    {SQLITE_MISUSE, 202},
    {SQLITE_RANGE, 203},
    {SQLITE_SCHEMA, 204},
    {SQLITE_ABORT, 205},
    {SQLITE_INTERRUPT, 206},
};

// Operating-system errors under SQLITE_IOERR that mean "no room".
constexpr int noRoomErrnos[] = {ENOSPC, EDQUOT, EFBIG};

}  // namespace

Retcode statusFromSqlite(int rc, int systemErrno)
{
    // Must precede both tables, where a plain SQLITE_IOERR becomes stIoError. The default
    // systemErrno of 0 matches none.
    if ((rc & 0xff) == SQLITE_IOERR)
        for (int e : noRoomErrnos)
            if (systemErrno == e)
                return stDiskFull;
    for (const auto& m : extendedMap)
        if (m.rc == rc)
            return m.status;
    // The low byte is the primary code: SQLITE_CONSTRAINT_NOTNULL, 1299, gives 19,
    // SQLITE_CONSTRAINT, hence stRuleViolation.
    const int primary = rc & 0xff;
    for (const auto& m : primaryMap)
        if (m.rc == primary)
            return m.status;
    // A code in neither table still counts as a failure, never as stOk.
    return 250;
}

}  // namespace store_detail
