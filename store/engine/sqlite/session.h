// A store session over SQLite: one connection (on an in-memory main database) to which
// every table file a cursor opens is attached. One connection per session lets the
// file's data_version tell another user's commit from the session's own.
#pragma once

#include "store/engine/bstatus.h"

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

private:
    Retcode exec(const char* sql);
    // The transaction is over; rolledBack: its writes are gone.
    void endTransaction(bool rolledBack);

    sqlite3* db_ = nullptr;
    std::map<std::string, std::weak_ptr<SqliteTable>> tables_;   // by canonical path
    int nextSchema_ = 1;
    bool inTransaction_ = false;
    std::vector<std::string> pendingDetach_;
};

// How long a session waits for a file another process holds busy. 5000 ms by default;
// tests lower it so that a test of a busy file stays short. Applies to sessions opened
// afterwards.
void setBusyTimeoutMs(int ms);

}  // namespace store_detail
