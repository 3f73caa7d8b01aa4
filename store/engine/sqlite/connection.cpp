/*
 * Opens an existing SQLite database, attaches others to it and runs SQL, turning SQLite's codes
 * into the store's. open and attach share one URI builder, so neither creates a file. While the
 * handle db_ is null, exec, prepare and attach answer stDatabaseNotOpen and message falls back to
 * the text kept in openMessage_.
 */
#include "store/engine/sqlite/connection.h"

#include "store/engine/sqlite/sqlitestatus.h"

#include <sqlite3.h>

namespace store_detail {

namespace {

// A call that meets another connection's lock retries for about this long before it answers busy.
constexpr int busyTimeoutMs = 5000;

// A URI that opens an existing file and never creates one (ATTACH of a plain name would
// make a new empty database).
std::string existingFileUri(const std::string& path, bool write)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = path.size() > 1 && path[0] == '/' && path[1] == '/' ? "file://" : "file:";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            // A ? or # would end the path and a % start an escape, so a?b is written a%3Fb.
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri + (write ? "?mode=rw" : "?mode=ro");
}

}  // namespace

Connection::~Connection() { close(); }

Retcode Connection::failed(int rc)
{
    if (!db_)
        openMessage_ = sqlite3_errstr(rc);
    return statusFromSqlite(rc);
}

Retcode Connection::open(const std::string& path, bool write)
{
    close();
    openMessage_.clear();
    // One thread uses the connection: no mutex on every call.
    const int rc = sqlite3_open_v2(existingFileUri(path, write).c_str(), &db_,
                                   (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_URI |
                                       SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can return a handle even when opening fails. The message belongs to it and must
        // be copied before close.
        openMessage_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        close();
        return statusFromSqlite(rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    return stOk;
}

Retcode Connection::attach(const std::string& path, const char* schemaName, bool write)
{
    if (!db_)
        return stDatabaseNotOpen;
    Statement attach;
    // schemaName goes into the SQL unquoted, so it must be a plain identifier.
    if (const Retcode rc = prepare(attach, std::string("ATTACH DATABASE ? AS ") + schemaName); rc != stOk)
        return rc;
    const std::string uri = existingFileUri(path, write);
    StatementUse use(attach);
    use.bindText(1, uri);
    return use.run();
}

void Connection::close()
{
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

Retcode Connection::exec(const std::string& sql)
{
    if (!db_)
        return stDatabaseNotOpen;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Retcode{stOk} : failed(rc);
}

Retcode Connection::prepare(Statement& statement, const std::string& sql)
{
    if (!db_)
        return stDatabaseNotOpen;
    const int rc = statement.prepare(db_, sql);
    return rc == SQLITE_OK ? Retcode{stOk} : failed(rc);
}

bool Connection::readOnly(const char* schemaName) const
{
    // SQLite answers -1 for an unknown schema name, which counts as not read-only here.
    return db_ && sqlite3_db_readonly(db_, schemaName) == 1;
}

bool Connection::inTransaction() const
{
    // Autocommit is off from BEGIN until the commit or rollback.
    return db_ && !sqlite3_get_autocommit(db_);
}

std::string Connection::message() const
{
    return db_ ? sqlite3_errmsg(db_) : openMessage_;
}

}  // namespace store_detail
