/*
 * Routes table opens and transactions to one session for table files and to one session per
 * server. The file session is made in the constructor, and without it the other calls answer
 * stDatabaseNotOpen. Server sessions are added on first use and kept in a map, so later opens with
 * the same connection text share them. A transaction is begun, committed or rolled back on the
 * file session first and then on the servers in map order.
 */
#include "store/engine/bdatabase.h"

#include "store/engine/bengine.h"
#include "store/engine/pg/pgbulkpath.h"
#include "store/engine/pg/pgsession.h"
#include "store/engine/sqlite/session.h"
#include "store/engine/sqlite/sqlitetable.h"

#include <new>

BDatabase::BDatabase(BEngine* engine) : engine_(engine)
{
    if (!engine || !engine->isOpen) {
        status = stEngineNotOpen;
        return;
    }
    try {
        auto session = std::make_unique<store_detail::Session>();
        status = session->open();
        // session_ is set only after a successful open, because isOpen() and the guards in the
        // other methods take a non-null session_ to mean a usable database.
        if (status == stOk) {
            session->watch(&engine->busyObserver());
            session_ = std::move(session);
        }
    } catch (const std::bad_alloc&) {
        status = stOutOfMemory;
    }
}

BDatabase::~BDatabase()
{
    for (auto& [conninfo, server] : servers_)
        if (server->inTransaction())
            (void)server->rollbackTransaction();
}

Retcode BDatabase::openTable(const char* path, std::shared_ptr<store_detail::StoreTable>& table)
{
    // Cleared first, so a refused open cannot leave the caller with a table from an earlier call.
    table.reset();
    if (!session_)
        return stDatabaseNotOpen;
    // A null path also goes to the file session; the test for null keeps it away from the server
    // path check.
    if (!path || !store_detail::isPgTablePath(path)) {
        std::shared_ptr<store_detail::SqliteTable> file;
        const Retcode r = session_->openTable(path, file);
        table = std::move(file);
        return r;
    }
    // A path holding a password is refused: the command line is seen by every user.
    store_detail::PgTablePath where;
    std::string why;
    if (Retcode r = store_detail::parsePgTablePath(path, store_detail::pgDefaultCardsTable, where, why); r != stOk)
        return r;
    try {
        // The key is the connection text without the table name, so the cards and tel tables of
        // one server database share a connection and a transaction.
        auto it = servers_.find(where.conninfo);
        if (it == servers_.end()) {
            // A server first reached inside a transaction would not be part of it.
            if (inTransaction())
                return stTransactionOpen;
            auto fresh = std::make_shared<store_detail::PgSession>(where.conninfo);
            fresh->watch(&engine_->busyObserver());
            // The session enters the map only once it is open, so a failed connection is tried
            // afresh at the next open.
            if (Retcode r = fresh->open(); r != stOk)
                return r;
            it = servers_.emplace(where.conninfo, std::move(fresh)).first;
        }
        return it->second->openTable(it->second, where.table, store_detail::pgShownPath(path), table);
    } catch (const std::bad_alloc&) {
        return stOutOfMemory;
    }
}

// The card file's two tables are on one engine; the transaction spans every session
// the database has, the table files' and each server's.
Retcode BDatabase::beginTransaction()
{
    if (!session_)
        return status = stDatabaseNotOpen;
    if (inTransaction())
        return status = stTransactionOpen;
    // If a later server refuses to begin, the sessions already begun are rolled back, so no part
    // of the transaction stays open. rollbackTransaction overwrites status, which is why the
    // begin's own failure is stored after it.
    if (Retcode r = session_->beginTransaction(); r != stOk)
        return status = r;
    for (auto& [conninfo, server] : servers_)
        if (Retcode r = server->beginTransaction(); r != stOk) {
            (void)rollbackTransaction();
            return status = r;
        }
    return status = stOk;
}

Retcode BDatabase::commitTransaction()
{
    if (!session_)
        return status = stDatabaseNotOpen;
    Retcode result = session_->commitTransaction();
    for (auto& [conninfo, server] : servers_)
        if (server->inTransaction())
            if (const Retcode r = server->commitTransaction(); result == stOk)
                result = r;
    return status = result;
}

Retcode BDatabase::rollbackTransaction()
{
    if (!session_)
        return status = stDatabaseNotOpen;
    Retcode result = session_->rollbackTransaction();
    // The rollback sits in the if's initializer, so it runs even when result already holds a
    // failure. The first failure is kept: with files stOk, one server failing with r and the next
    // succeeding, the result is r.
    for (auto& [conninfo, server] : servers_)
        if (server->inTransaction())
            if (const Retcode r = server->rollbackTransaction(); result == stOk)
                result = r;
    return status = result;
}

bool BDatabase::inTransaction() const
{
    // One session with an open transaction is enough for true, which makes a new begin or a new
    // server connection be refused.
    if (session_ && session_->inTransaction())
        return true;
    for (const auto& [conninfo, server] : servers_)
        if (server->inTransaction())
            return true;
    return false;
}
