#include "store/bulk/tablepair.h"

#include "store/cards/schema.h"
#include "store/engine/sqlite/sqlitestatus.h"
#include "store/cards/tablelayout.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace bulkload {

namespace {

constexpr int busyTimeoutMs = 5000;
// Enough cache that a large fill rarely spills pages before its commit.
constexpr const char* cacheSizeKiB = "-262144";

int columnsOf(schema::Table table)
{
    return static_cast<int>(store_detail::layoutOf(table).size());
}

// A URI that opens an existing file and never creates one (ATTACH of a plain name would
// make a new empty database).
std::string existingFileUri(const std::string& path, Access access)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = path.size() > 1 && path[0] == '/' && path[1] == '/' ? "file://" : "file:";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri + (access == Access::write ? "?mode=rw" : "?mode=ro");
}

std::string directoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file must be there as a regular file; to write it, in a directory we may write
// (the journal goes beside it).
Retcode checkFile(const std::string& path, Access access, struct stat& st)
{
    if (path.empty())
        return stBadPath;
    if (stat(path.c_str(), &st) != 0)
        return stFileNotFound;
    if (!S_ISREG(st.st_mode))
        return stBadPath;
    if (access == Access::read)
        return ::access(path.c_str(), R_OK) == 0 ? Retcode{stOk} : Retcode{stIoError};
    if (::access(path.c_str(), R_OK | W_OK) != 0 || ::access(directoryOf(path).c_str(), W_OK | X_OK) != 0)
        return stReadOnlyFile;
    return stOk;
}

}  // namespace

TablePair::~TablePair()
{
    closePair();
}

Retcode TablePair::fail(int sqliteCode, const std::string& path)
{
    failedPath_ = path;
    detail_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(sqliteCode);
    return store_detail::statusFromSqlite(sqliteCode);
}

Retcode TablePair::openPair(const std::string& cardsPath, const std::string& telPath, Access access)
{
    closePair();
    failedPath_.clear();
    detail_.clear();
    cardsPath_ = cardsPath;
    telPath_ = telPath;
    const Retcode rc = openFiles(access);
    if (rc != stOk)
        closePair();
    return rc;
}

void TablePair::closePair()
{
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

Retcode TablePair::openFiles(Access access)
{
    const std::string& cardsPath = cardsPath_;
    const std::string& telPath = telPath_;
    struct stat cardsStat {}, telStat {};
    if (const Retcode rc = checkFile(cardsPath, access, cardsStat); rc != stOk) {
        failedPath_ = cardsPath;
        return rc;
    }
    if (const Retcode rc = checkFile(telPath, access, telStat); rc != stOk) {
        failedPath_ = telPath;
        return rc;
    }
    if (cardsStat.st_dev == telStat.st_dev && cardsStat.st_ino == telStat.st_ino) {
        failedPath_ = cardsPath;
        detail_ = "the cards table and the telephone table are one file";
        return stBadPath;
    }

    // One thread uses the connection: no mutex on every call.
    int rc = sqlite3_open_v2(existingFileUri(cardsPath, access).c_str(), &db_,
                             (access == Access::write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
                                 SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, cardsPath);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);

    // The cards file is read before the other is attached, so that a fault is put down to
    // the right file.
    if (const Retcode status = checkTable("main", schema::cardsTableName, columnsOf(schema::Table::cards), cardsPath);
        status != stOk)
        return status;

    sqlite3_stmt* attach = nullptr;
    rc = sqlite3_prepare_v2(db_, "ATTACH DATABASE ? AS tel", -1, &attach, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, telPath);
    const std::string telUri = existingFileUri(telPath, access);
    sqlite3_bind_text(attach, 1, telUri.c_str(), -1, SQLITE_STATIC);
    rc = sqlite3_step(attach);
    sqlite3_finalize(attach);
    if (rc != SQLITE_DONE)
        return fail(rc, telPath);

    if (const Retcode status = checkTable("tel", schema::telTableName, columnsOf(schema::Table::tel), telPath);
        status != stOk)
        return status;

    const std::string cache = std::string("PRAGMA main.cache_size=") + cacheSizeKiB + "; PRAGMA tel.cache_size=" +
                              cacheSizeKiB;
    sqlite3_exec(db_, cache.c_str(), nullptr, nullptr, nullptr);
    if (access == Access::read)
        return stOk;
    if (sqlite3_db_readonly(db_, "main") == 1) {
        failedPath_ = cardsPath;
        return stReadOnlyFile;
    }
    if (sqlite3_db_readonly(db_, "tel") == 1) {
        failedPath_ = telPath;
        return stReadOnlyFile;
    }
    // Every value is checked against the same rules before it is bound (checkTexts).
    sqlite3_exec(db_, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
    return stOk;
}

// The file carries our mark and holds the named table with its number of fields.
Retcode TablePair::checkTable(const char* schemaName, const char* tableName, int columns, const std::string& path)
{
    sqlite3_stmt* st = nullptr;
    const std::string markQuery = std::string("PRAGMA ") + schemaName + ".application_id";
    int rc = sqlite3_prepare_v2(db_, markQuery.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, path);
    rc = sqlite3_step(st);
    const int mark = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) {
        const Retcode status = fail(rc, path);
        return isInternal(status) ? Retcode{stNotOurTable} : status;
    }
    if (mark != schema::applicationId) {
        failedPath_ = path;
        return stNotOurTable;
    }

    rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM pragma_table_info(?1, ?2)", -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return fail(rc, path);
    sqlite3_bind_text(st, 1, tableName, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, schemaName, -1, SQLITE_STATIC);
    rc = sqlite3_step(st);
    const int found = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW)
        return fail(rc, path);
    if (found != columns) {
        failedPath_ = path;
        detail_ = found == 0 ? std::string("no table ") + tableName : std::string("table ") + tableName +
                                                                      " has " + std::to_string(found) + " fields";
        return stWrongStructure;
    }
    return stOk;
}

}  // namespace bulkload
