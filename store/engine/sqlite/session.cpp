#include "store/engine/sqlite/session.h"

#include "store/engine/netmount.h"
#include "store/engine/sqlite/sqlitestatus.h"
#include "store/engine/sqlite/sqlitetable.h"
#include "store/engine/sqlite/statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace store_detail {

namespace {

int busyTimeoutMs = 5000;
// A lock another process holds for a commit is gone in milliseconds: look often, and
// soonest at first. Most waits are a read meeting a commit's last moments; a first look
// only after 5 ms made a read under a busy writer wait twice as long on average as
// SQLite's own handler (1, 2, 5 ms ...).
std::chrono::milliseconds busyStep(int count)
{
    return std::chrono::milliseconds(count < 2 ? 1 : count < 4 ? 2 : 5);
}
// Opening a file whose wait ran out this recently tries it once, without waiting.
constexpr auto openAfterGivingUp = std::chrono::seconds(2);

}  // namespace

void setBusyTimeoutMs(int ms) { busyTimeoutMs = ms; }
int currentBusyTimeoutMs() { return busyTimeoutMs; }

Session::FileUse::FileUse(Session* session, const std::string& path, Kind kind)
    : session_(session), previousPath_(session ? session->usePath_ : nullptr),
      previousKind_(session ? session->useKind_ : reading)
{
    if (!session_)
        return;
    session_->usePath_ = &path;
    session_->useKind_ = kind;
}

Session::FileUse::~FileUse()
{
    if (!session_)
        return;
    if (session_->told_)
        session_->tell(true);
    session_->endAnnouncedWait();
    session_->usePath_ = previousPath_;
    session_->useKind_ = previousKind_;
}

void Session::tell(bool ended)
{
    told_ = !ended;
    if (!observer_ || !*observer_)
        return;
    // Called from inside SQLite, which no exception may cross; a note not shown loses
    // nothing.
    try {
        (*observer_)(BusyWait{toldPath_, ended});
    } catch (...) {
    }
}

std::string Session::waitedFile() const
{
    if (!usePath_)
        return {};
    if (useKind_ != FileUse::writing)
        return *usePath_;
    // BEGIN IMMEDIATE takes the attached files in the order they were attached.
    std::string first;
    int firstNo = INT_MAX;
    for (const auto& [path, weak] : tables_) {
        const auto t = weak.lock();
        if (!t || !t->attached() || sqlite3_txn_state(db_, t->schema().c_str()) == SQLITE_TXN_WRITE)
            continue;
        const int no = std::atoi(t->schema().c_str() + 1);
        if (no < firstNo) {
            firstNo = no;
            first = t->path();
        }
    }
    return first.empty() ? *usePath_ : first;
}

void Session::announceWait()
{
    if (!announced_.expired())
        return;
    const auto it = tables_.find(waitedFile());
    if (it == tables_.end())
        return;
    if (const auto t = it->second.lock()) {
        t->locks().announceWait(true);
        announced_ = t;
    }
}

void Session::endAnnouncedWait()
{
    if (const auto t = announced_.lock())
        t->locks().announceWait(false);
    announced_.reset();
}

// SQLite's busy handler: waits in short steps up to the timeout, and tells the observer
// once a wait has lasted a moment. count is 0 at the start of each wait for a lock.
int Session::onBusy(void* p, int count)
{
    auto* s = static_cast<Session*>(p);
    const auto now = Clock::now();
    if (count == 0)
        s->waitStart_ = now;
    const auto waited = now - s->waitStart_;
    if (s->useKind_ == FileUse::polling)
        return 0;
    if (s->usePath_)
        s->announceWait();
    if (waited >= std::chrono::milliseconds(busyTimeoutMs)) {
        if (s->usePath_ && !s->waitedFile().empty())
            s->gaveUp_[s->waitedFile()] = now;
        return 0;
    }
    // Only a wait whose file is known is told: the user is to learn what is waited for.
    if (!s->told_ && s->usePath_ && waited >= std::chrono::milliseconds(busyNoticeMs)) {
        s->toldPath_ = s->waitedFile();
        if (!s->toldPath_.empty())
            s->tell(false);
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(busyStep(count), std::chrono::milliseconds(busyTimeoutMs) - waited));
    return 1;
}

Session::~Session()
{
    if (inTransaction_)
        (void)rollbackTransaction();
    std::vector<std::shared_ptr<SqliteTable>> live;
    for (auto& [path, weak] : tables_)
        if (auto t = weak.lock())
            live.push_back(t);
    for (auto& t : live) {
        t->detach();
        t->orphan();
    }
    tables_.clear();
    if (db_)
        sqlite3_close_v2(db_);
}

Retcode Session::open()
{
    const int rc = sqlite3_open_v2(":memory:", &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return statusFromSqlite(rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, &Session::onBusy, this);
    return stOk;
}

void Session::forget(const SqliteTable* table)
{
    for (auto it = tables_.begin(); it != tables_.end(); ++it) {
        auto t = it->second.lock();
        if (!t || t.get() == table) {
            tables_.erase(it);
            return;
        }
    }
}

Retcode Session::openTable(const char* path, std::shared_ptr<SqliteTable>& table)
{
    table.reset();
    if (!db_)
        return stDatabaseNotOpen;
    if (!path || !*path || std::strlen(path) >= PATH_MAX)
        return stBadPath;
    struct stat st{};
    if (stat(path, &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return stFileNotFound;
        if (errno == EACCES)
            return stReadOnlyFile;
        return stBadPath;
    }
    if (!S_ISREG(st.st_mode))
        return stBadPath;
    char* real = realpath(path, nullptr);
    if (!real)
        return stBadPath;
    const std::string canonical = real;
    std::free(real);

    // The name the caller gave decides which table the file must hold, so that a link
    // named TEL.DB to a file of another name still opens as the telephone table.
    const std::string given = path;
    const auto givenSlash = given.rfind('/');
    const std::string fileName = givenSlash == std::string::npos ? given : given.substr(givenSlash + 1);
    std::weak_ptr<SqliteTable> replaced;
    for (auto it = tables_.begin(); it != tables_.end();) {
        if (auto t = it->second.lock()) {
            if (it->first == canonical) {
                if (!t->replaced()) {
                    // Reached again under another name (a link): the same rule holds.
                    const bool namedTel = strcasecmp(fileName.c_str(), "TEL.DB") == 0;
                    if (namedTel != (t->layout().kind == schema::Table::tel))
                        return stWrongStructure;
                    table = t;
                    return stOk;
                }
                // A file moved into the place of the one attached is a new attachment;
                // the cursors still on the old one keep it until they close.
                replaced = it->second;
                it = tables_.erase(it);
                continue;
            }
            ++it;
        } else {
            it = tables_.erase(it);
        }
    }
    // ATTACH is refused inside a transaction.
    if (inTransaction_)
        return stTransactionOpen;
    // Still the session's to detach when it closes first; no path looks like this key.
    if (!replaced.expired())
        tables_[canonical + '\0' + std::to_string(nextSchema_)] = replaced;

    const auto slash = canonical.rfind('/');
    const std::string dir = canonical.substr(0, slash == 0 ? 1 : slash);
    if (mountLacksLocking(dir))
        return stNoNetworkLocking;
    // Writing needs the file and, for the rollback journal, its directory.
    if (access(canonical.c_str(), R_OK | W_OK) != 0 || access(dir.c_str(), W_OK | X_OK) != 0)
        return stReadOnlyFile;
    if (static_cast<int>(tables_.size()) >= sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, -1))
        return stTooManyTables;

    auto t = std::make_shared<SqliteTable>(this, "t" + std::to_string(nextSchema_++), canonical);
    tables_[canonical] = t;
    try {
        const auto gaveUp = gaveUp_.find(canonical);
        const bool waitAgain = gaveUp == gaveUp_.end() || Clock::now() - gaveUp->second > openAfterGivingUp;
        const FileUse fileUse(this, canonical, waitAgain ? FileUse::reading : FileUse::polling);
        if (Retcode r = t->attach(fileName, onNetworkMount(dir) ? 0 : mappedBytes); r != stOk)
            return r;   // t detaches and forgets itself
    } catch (const std::bad_alloc&) {
        return stOutOfMemory;
    }
    table = t;
    return stOk;
}

void Session::detachSchema(const std::string& schemaName)
{
    if (!db_)
        return;
    if (inTransaction_) {
        pendingDetach_.push_back(schemaName);
        return;
    }
    Statement detach;
    // The name is ours ("t" and a number), never the user's.
    if (detach.prepare(db_, "DETACH DATABASE \"" + schemaName + "\"") == SQLITE_OK)
        sqlite3_step(detach.get());
}

Retcode Session::exec(const char* sql)
{
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return stOk;
    // The operating system's error behind it: the connection's, or, when a commit failed
    // writing a table file, that file's own.
    int systemErrno = sqlite3_system_errno(db_);
    for (auto it = tables_.begin(); systemErrno == 0 && it != tables_.end(); ++it)
        if (auto t = it->second.lock(); t && t->attached())
            sqlite3_file_control(db_, t->schema().c_str(), SQLITE_FCNTL_LAST_ERRNO, &systemErrno);
    return statusFromSqlite(sqlite3_extended_errcode(db_), systemErrno);
}

// BEGIN IMMEDIATE reserves every attached file in attach order, so the wait for other
// writers happens here, once, and never half way through the writes. The program opens
// CARDS before TEL everywhere, so two sessions never hold one file each while waiting
// for the other's.
Retcode Session::beginTransaction()
{
    if (!db_)
        return stDatabaseNotOpen;
    if (inTransaction_)
        return stTransactionOpen;
    // A write of several files waits for the first one another program holds.
    const FileUse fileUse(this, noFile_, FileUse::writing);
    if (const Retcode r = exec("BEGIN IMMEDIATE"); r != stOk) {
        if (!sqlite3_get_autocommit(db_))
            (void)exec("ROLLBACK");
        return r;
    }
    inTransaction_ = true;
    return stOk;
}

Retcode Session::commitTransaction()
{
    if (!db_)
        return stDatabaseNotOpen;
    if (!inTransaction_)
        return stNoTransaction;
    if (sqlite3_get_autocommit(db_)) {
        endTransaction(true);
        return stTransactionLost;
    }
    const Retcode r = [&] {
        const FileUse fileUse(this, noFile_, FileUse::writing);
        return exec("COMMIT");
    }();
    if (r != stOk) {
        // A commit that failed busy leaves the transaction open: it is all or nothing,
        // so nothing.
        if (!sqlite3_get_autocommit(db_))
            (void)exec("ROLLBACK");
        endTransaction(true);
        return r;
    }
    endTransaction(false);
    return stOk;
}

Retcode Session::rollbackTransaction()
{
    if (!db_)
        return stDatabaseNotOpen;
    if (!inTransaction_)
        return stNoTransaction;
    const Retcode r = sqlite3_get_autocommit(db_) ? Retcode{stOk} : exec("ROLLBACK");
    endTransaction(true);
    return r;
}

void Session::transactionLost()
{
    for (auto& [path, weak] : tables_)
        if (auto t = weak.lock())
            t->noteRollback();
}

void Session::endTransaction(bool rolledBack)
{
    inTransaction_ = false;
    if (rolledBack)
        transactionLost();
    std::vector<std::string> names;
    names.swap(pendingDetach_);
    for (const auto& name : names)
        detachSchema(name);
}

}  // namespace store_detail
