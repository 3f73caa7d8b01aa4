#include "store/bulk/tablepair.h"

#include "store/cards/schema.h"
#include "store/cards/tablelayout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace bulkload {

namespace {

// Rows go in and come out in key order, so a few pages at the edge of each tree (and, in
// TEL, at the end of each entry number's rows) are all that is ever read again; a cache
// that grew with the tables only cost memory. A writer's holds about a second of an
// import's rows, which saves writing pages out twice: in the middle of its batch and
// again at the commit.
constexpr const char* readCacheKiB = "-8192";
constexpr const char* writeCacheKiB = "-16384";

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

Retcode TablePair::fail(Retcode status, const std::string& path)
{
    failedPath_ = path;
    detail_ = connection_.message();
    return status;
}

Retcode TablePair::queryOne(const std::string& sql, const std::string& path,
                            const std::function<void(store_detail::StatementUse&)>& bind,
                            const std::function<void(const store_detail::StatementUse&)>& read)
{
    store_detail::Statement st;
    if (const Retcode rc = connection_.prepare(st, sql); rc != stOk)
        return fail(rc, path);
    store_detail::StatementUse use(st);
    if (bind)
        bind(use);
    bool row = false;
    if (const Retcode rc = use.step(row); rc != stOk)
        return fail(rc, path);
    if (row)
        read(use);
    return stOk;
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
    connection_.close();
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

    const bool write = access == Access::write;
    if (const Retcode rc = connection_.open(cardsPath, write); rc != stOk)
        return fail(rc, cardsPath);

    // The cards file is read before the other is attached, so that a fault is put down to
    // the right file.
    if (const Retcode status = checkTable("main", schema::Table::cards, cardsPath);
        status != stOk)
        return status;
    if (const Retcode rc = connection_.attach(telPath, "tel", write); rc != stOk)
        return fail(rc, telPath);
    if (const Retcode status = checkTable("tel", schema::Table::tel, telPath);
        status != stOk)
        return status;

    // A failed cache size only costs speed.
    const std::string cacheKiB = access == Access::read ? readCacheKiB : writeCacheKiB;
    (void)connection_.exec("PRAGMA main.cache_size=" + cacheKiB + "; PRAGMA tel.cache_size=" + cacheKiB);
    if (access == Access::read)
        return stOk;
    if (connection_.readOnly("main")) {
        failedPath_ = cardsPath;
        return stReadOnlyFile;
    }
    if (connection_.readOnly("tel")) {
        failedPath_ = telPath;
        return stReadOnlyFile;
    }
    // Every value is checked against the same rules before it is bound (checkTexts in
    // bulkload.cpp), at less than half the engine's cost.
    (void)connection_.exec("PRAGMA ignore_check_constraints = ON");
    return stOk;
}

// The file carries our marks and holds the named table with its fields, types and key,
// as the engine's cursors require.
Retcode TablePair::checkTable(const char* schemaName, schema::Table table, const std::string& path)
{
    using store_detail::Statement;
    using store_detail::StatementUse;
    for (const char* pragma : {"application_id", "user_version"}) {
        Statement st;
        Retcode rc = connection_.prepare(st, std::string("PRAGMA ") + schemaName + "." + pragma);
        if (rc != stOk)
            return fail(rc, path);
        StatementUse use(st);
        bool row = false;
        rc = use.step(row);
        if (rc == stOk && !row)
            rc = stNotOurTable;
        if (rc != stOk) {
            const Retcode status = fail(rc, path);
            return isInternal(status) ? Retcode{stNotOurTable} : status;
        }
        const int expected = std::string(pragma) == "application_id" ? schema::applicationId : schema::userVersion;
        if (use.intAt(0) != expected) {
            failedPath_ = path;
            return stNotOurTable;
        }
    }

    const char* tableName = store_detail::tableNameOf(table);
    Statement st;
    if (const Retcode rc = connection_.prepare(st, "SELECT name, type, pk FROM pragma_table_info(?1, ?2) ORDER BY cid");
        rc != stOk)
        return fail(rc, path);
    StatementUse use(st);
    use.bindText(1, tableName);
    use.bindText(2, schemaName);
    std::vector<store_detail::DeclaredColumn> columns;
    for (;;) {
        bool row = false;
        if (const Retcode rc = use.step(row); rc != stOk)
            return fail(rc, path);
        if (!row)
            break;
        store_detail::DeclaredColumn c;
        use.textAt(0, c.name);
        use.textAt(1, c.declType);
        c.keyPos = static_cast<int>(use.intAt(2));
        columns.push_back(std::move(c));
    }
    if (!store_detail::matchesLayout(table, columns)) {
        failedPath_ = path;
        detail_ = columns.empty() ? std::string("no table ") + tableName
                                  : std::string("table ") + tableName + " has not the fields, types or key it should";
        return stWrongStructure;
    }
    return stOk;
}

}  // namespace bulkload
