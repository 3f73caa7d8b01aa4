// A store session: one connection to the engine that every cursor of the session shares,
// so that the session's own writes are told apart from other users' and every cursor
// sees them at once. Record locks belong to the session.
#pragma once

#include "store/engine/bstatus.h"

#include <map>
#include <memory>
#include <string>

class BEngine;
namespace store_detail {
class Session;
class PgSession;
class StoreTable;
}  // namespace store_detail

class BDatabase {
public:
    // Open when the engine is open; otherwise status stEngineNotOpen and not open.
    explicit BDatabase(BEngine* engine);
    // Cursors borrow the database: destroy or close them first. An open transaction is
    // rolled back.
    ~BDatabase();
    BDatabase(const BDatabase&) = delete;
    BDatabase& operator=(const BDatabase&) = delete;

    bool isOpen() const { return session_ != nullptr; }
    BEngine* engine() const { return engine_; }
    store_detail::Session* session() const { return session_.get(); }
    // Opens (or shares) the table at path for a cursor: a table file, or, for a path
    // beginning postgresql:// or postgres://, a table on that server (one connection
    // per server for the whole database).
    [[nodiscard]] Retcode openTable(const char* path, std::shared_ptr<store_detail::StoreTable>& table);

    // Without a transaction every insert, update and delete is written on its own. A
    // transaction makes the session's writes, through any of its cursors, one write that
    // other users see whole at its commit, or not at all.
    //
    // beginTransaction takes the write lock of every table file the session has open, in
    // the order they were first opened, waiting for another user's write as long as the
    // busy timeout allows: stFileBusy when one still holds a file, and then nothing is
    // begun. Open every table the transaction will write first: a table file the session
    // has not open yet cannot be opened inside (stTransactionOpen). A second begin gives
    // stTransactionOpen; the open transaction goes on.
    //
    // Inside, a write that fails takes back only itself and reports why; the caller
    // decides whether to go on or roll back. The session's cursors see its uncommitted
    // writes at once; other users see none of them until the commit.
    //
    // commitTransaction writes it all. When the commit fails (disk full, a file busy)
    // it rolls back and reports why, and nothing is written. stTransactionLost: a failure
    // inside (disk full, an input/output error) had already ended the transaction, so
    // nothing of it was written and writes after that one were refused with the same code.
    //
    // rollbackTransaction takes every write since the begin back. Every cursor of the
    // session drops its read-ahead page and count, so none shows a row that was taken
    // back; a cursor standing on a row that was inserted inside stands where it was, as
    // on a row another user deleted (getRecord gives stRecordDeleted; gotoNext and
    // gotoPrev reach the rows around it). Record locks are not touched by either end.
    //
    // commit and rollback with no transaction open give stNoTransaction. All three leave
    // their result in status too.
    [[nodiscard]] Retcode beginTransaction();
    [[nodiscard]] Retcode commitTransaction();
    [[nodiscard]] Retcode rollbackTransaction();
    bool inTransaction() const;

    Retcode status = stOk;

private:
    BEngine* engine_;
    std::unique_ptr<store_detail::Session> session_;
    std::map<std::string, std::shared_ptr<store_detail::PgSession>> servers_;   // by conninfo
};
