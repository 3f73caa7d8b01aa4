#include "store/cards/schema.h"

#include "store/engine/bcursor.h"
#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/cards/tablelayout.h"
#include "store/engine/pg/pgbulkpath.h"
#include "store/engine/pg/pgschema.h"
#include "store/engine/sqlite/connection.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace schema {

namespace {

// Other writers (the sqlite3 tool, scripts) reach the files too, so the file guards
// its own rules: integer ranges, text widths in characters, keys present.
std::string createStatement(Table table)
{
    using store_detail::ColumnSpec;
    const auto& cols = store_detail::layoutOf(table);
    std::string sql = std::string("CREATE TABLE ") + store_detail::tableNameOf(table) + " (";
    std::string key;
    for (const ColumnSpec& c : cols) {
        const std::string n = c.name;
        sql += n + " " + c.declType;
        if (c.bits) {
            const long long lo = c.bits == 16 ? -32768LL : -2147483648LL;
            const long long hi = c.bits == 16 ? 32767LL : 2147483647LL;
            sql += (c.keyPos ? " NOT NULL" : "");
            sql += " CHECK (" + n + " IS NULL OR (typeof(" + n + ") = 'integer' AND " + n + " BETWEEN " +
                   std::to_string(lo) + " AND " + std::to_string(hi) + "))";
        } else {
            sql += " CHECK (" + n + " IS NULL OR (typeof(" + n + ") = 'text' AND length(" + n + ") <= " +
                   std::to_string(c.width) + "))";
        }
        sql += ", ";
    }
    for (int pos = 1; pos <= 2; ++pos)
        for (const ColumnSpec& c : cols)
            if (c.keyPos == pos)
                key += (key.empty() ? "" : ", ") + std::string(c.name);
    sql += "PRIMARY KEY (" + key + ")) WITHOUT ROWID";
    return sql;
}

// The index a TEL cursor opened with index 1 walks: a card's entries, by entry number.
std::string cardIndexStatement()
{
    return std::string("CREATE INDEX ") + telCardIndexName +
           " ON TEL (CardNo, EntryNo)";
}

// A table on a database server: the path's table name must say its kind, as the cursor
// that opens it will ask (`tel` or NAME_tel for TEL, any other name for CARDS).
Retcode createServerTable(const std::string& path, Table table, bool withCardIndex)
{
    store_detail::PgTablePath where;
    std::string why;
    const char* defaultName = table == Table::tel ? "tel" : store_detail::pgDefaultCardsTable;
    if (Retcode rc = store_detail::parsePgTablePath(path, defaultName, where, why); rc != stOk)
        return rc;
    if (store_detail::pgIsTelTableName(where.table) != (table == Table::tel))
        return stBadPath;
    store_detail::PgConnection conn;
    if (Retcode rc = conn.open(where.conninfo); rc != stOk)
        return rc;
    return store_detail::pgCreateTable(conn, table, where.table, withCardIndex);
}

}  // namespace

int cardsFieldWidth(unsigned fieldNo)
{
    const auto& cols = store_detail::layoutOf(Table::cards);
    if (fieldNo < 2 || fieldNo > cols.size())
        return 0;
    return cols[fieldNo - 1].width;
}

const char* cardsFieldLabel(unsigned fieldNo)
{
    static const char* const labels[] = {"",         "First Name", "Surname",     "Company",
                                         "Tel",      "Address",    "City",        "Province",
                                         "Postal Code", "Country", "Notes",       "Title"};
    if (fieldNo < 2 || fieldNo > 12)
        return "";
    return labels[fieldNo - 1];
}

Retcode createTableFile(const std::string& path, Table table, bool withCardIndex)
{
    if (store_detail::isPgTablePath(path))
        return createServerTable(path, table, withCardIndex);
    if (path.empty() || path.find('\0') != std::string::npos || path.size() > 4000)
        return stBadPath;
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0)
        return stBadPath;

    // The file is made here, never over another (O_EXCL); SQLite then opens it as an
    // existing file through a URI with every other byte escaped, so that no name (not
    // even one beginning "file:") is read as anything but the path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST || errno == ELOOP)
            return stBadPath;
        if (errno == ENOENT || errno == ENOTDIR)
            return stFileNotFound;
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return stReadOnlyFile;
        if (errno == ENOSPC || errno == EDQUOT)
            return stDiskFull;
        return errno == ENAMETOOLONG || errno == EISDIR ? Retcode{stBadPath} : Retcode{stIoError};
    }
    ::close(fd);
    Retcode result = stOk;
    {
        store_detail::Connection db;
        result = db.open(path, true);
        if (result == stOk)
            result = db.exec("PRAGMA journal_mode = DELETE; PRAGMA application_id = " + std::to_string(applicationId) +
                             "; PRAGMA user_version = " + std::to_string(userVersion) + "; " + createStatement(table) +
                             ";" + (table == Table::tel && withCardIndex ? cardIndexStatement() + ";" : ""));
    }
    if (result != stOk) {
        unlink(path.c_str());
        if (result == stIoError) {
            // The engine could not make the file: say whether the folder is missing or closed.
            const auto slash = path.rfind('/');
            const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
            if (access(dir.c_str(), F_OK) != 0)
                return stFileNotFound;
            if (access(dir.c_str(), W_OK) != 0)
                return stReadOnlyFile;
        }
        return result;
    }
    return stOk;
}

namespace {

// Opens the TEL file at path through the store with the given index: its checks say
// whether it is our TEL table and whether it has the index.
Retcode openTel(const std::string& path, int index)
{
    BEngine engine(bEngineShared);
    BDatabase db(&engine);
    BCursor cursor(&db, path.c_str(), index, 0);
    if (cursor.isOpen && BRecord(&cursor).fieldCount() != store_detail::layoutOf(Table::tel).size())
        return stWrongStructure;   // a cards table
    return cursor.status;
}

}  // namespace

Retcode addCardIndex(const std::string& path, bool& added)
{
    added = false;
    if (Retcode r = openTel(path, 0); r != stOk)
        return r;
    if (openTel(path, 1) == stOk)
        return stOk;
    Retcode result = stOk;
    if (store_detail::isPgTablePath(path)) {
        store_detail::PgTablePath where;
        std::string why;
        result = store_detail::parsePgTablePath(path, "tel", where, why);
        store_detail::PgConnection conn;
        if (result == stOk)
            result = conn.open(where.conninfo);
        if (result == stOk)
            result = store_detail::pgAddCardIndex(conn, where.table);
    } else {
        store_detail::Connection db;
        result = db.open(path, true);
        // An index of this name on other fields is not the one cursors walk: made anew.
        if (result == stOk)
            result = db.exec(std::string("BEGIN IMMEDIATE; DROP INDEX IF EXISTS ") + telCardIndexName + "; " +
                             cardIndexStatement() + "; COMMIT;");
        if (result != stOk && db.inTransaction())
            (void)db.exec("ROLLBACK");   // the failure is the one to report
    }
    if (result != stOk)
        return result;
    if (Retcode r = openTel(path, 1); r != stOk)
        return r;
    added = true;
    return stOk;
}

}  // namespace schema
