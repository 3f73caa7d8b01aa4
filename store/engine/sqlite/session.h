// A store session over SQLite: one connection (on an in-memory main database) to which
// every table file a cursor opens is attached. One connection per session lets the
// file's data_version tell another user's commit from the session's own.
#pragma once

#include "store/engine/bstatus.h"
#include "store/engine/busywait.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace store_detail {

class SqliteTable;

class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[nodiscard]] Retcode open();
    // Opens (or shares) the attachment of the table file at path.
    [[nodiscard]] Retcode openTable(const char* path, std::shared_ptr<SqliteTable>& table);
    void forget(const SqliteTable* table);
    // Detaches a table file's schema now, or at the end of the open transaction (SQLite
    // keeps a file attached while a transaction holds it).
    void detachSchema(const std::string& schemaName);
    sqlite3* db() const { return db_; }

    // The session's transaction (BDatabase tells what each does).
    Retcode beginTransaction();
    Retcode commitTransaction();
    Retcode rollbackTransaction();
    bool inTransaction() const { return inTransaction_; }
    // A failure inside made SQLite roll the transaction back on its own: no cursor may
    // serve what it read of it.
    void transactionLost();

    // Whom to tell about long waits (the engine's observer, which outlives the session).
    void watch(const BusyObserver* observer) { observer_ = observer; }

    // For its lifetime, a call on the table file at path: a wait for the file is told
    // to the observer with that path once it has lasted a moment, and its end when the
    // scope ends; a poll does not wait, a busy file fails it at once (it may as well look
    // again later). Scopes nest; the innermost names the file.
    class FileUse {
    public:
        // writing: the call begins a write, which takes every attached file in turn, so
        // the wait is for the first one not yet taken, whichever call asked.
        enum Kind { reading, writing, polling };
        FileUse(Session* session, const std::string& path, Kind kind = reading);
        ~FileUse();
        FileUse(const FileUse&) = delete;
        FileUse& operator=(const FileUse&) = delete;

    private:
        Session* session_;
        const std::string* previousPath_;
        Kind previousKind_;
    };

private:
    Retcode exec(const char* sql);
    // The transaction is over; rolledBack: its writes are gone.
    void endTransaction(bool rolledBack);
    using Clock = std::chrono::steady_clock;
    static int onBusy(void* session, int count);
    void tell(bool ended);
    std::string waitedFile() const;
    // While it waits, the session says so on the waited table's lock file (waitingByte).
    void announceWait();
    void endAnnouncedWait();

    sqlite3* db_ = nullptr;
    std::map<std::string, std::weak_ptr<SqliteTable>> tables_;   // by canonical path
    int nextSchema_ = 1;
    bool inTransaction_ = false;
    std::vector<std::string> pendingDetach_;

    const BusyObserver* observer_ = nullptr;
    const std::string noFile_;               // a write of the session's transaction names none
    const std::string* usePath_ = nullptr;   // the file of the innermost FileUse
    FileUse::Kind useKind_ = FileUse::reading;
    bool told_ = false;                      // the observer knows of the wait going on
    std::string toldPath_;
    Clock::time_point waitStart_;
    std::weak_ptr<SqliteTable> announced_;   // the table whose lock file says we wait
    // When a wait for each file last ran out: opening it again soon after does not wait
    // again (the main window opens four cursors on one file at start).
    std::map<std::string, Clock::time_point> gaveUp_;
};

// How long a session waits for a file another process holds busy. 5000 ms by default;
// tests lower it so that a test of a busy file stays short. Applies to the waits that
// start afterwards.
void setBusyTimeoutMs(int ms);
// The timeout now in force; a server session waits as long for another user's
// transaction.
int currentBusyTimeoutMs();
// After how long a wait is told to the observer: 400 ms.
inline constexpr int busyNoticeMs = 400;

// How much of a table file on a local disk is read through memory-mapped I/O (never on a
// network mount). A mapped page is read without a system call, but each one touched
// stays resident while mapped: the bound keeps the program's memory the same however
// many cards the file holds. The part of the file past it is read into SQLite's page
// cache, which has a bound of its own.
inline constexpr long long mappedBytes = 16LL << 20;

}  // namespace store_detail
