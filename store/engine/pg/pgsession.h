// A store session on one database server: the one connection every cursor of a
// BDatabase shares there (so that its own notices are told apart and its record locks
// counted once), its tables, its transaction, and the reconnect after a lost connection.
#pragma once

#include "store/engine/bstatus.h"
#include "store/engine/busywait.h"
#include "store/engine/pg/pgconnection.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace store_detail {

class PgTable;
class StoreTable;

class PgSession {
public:
    explicit PgSession(std::string conninfo) : conninfo_(std::move(conninfo)) {}
    // An open transaction is rolled back; the server drops the session's locks.
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // Connects (stServerUnreachable, stServerRefused, stBadPath as PgConnection::open).
    [[nodiscard]] Retcode open();
    // Opens (or shares) the table of that name. A missing table is stFileNotFound, one
    // not made by the store stNotOurTable, one of the other kind or another layout
    // stWrongStructure, as for files. What opening learnt (the layout, the index, the
    // lock id, the prepared statements) is kept for the session's connection, so that
    // opening the table again (a cursor per card) costs no round trip; a new connection
    // reads it all anew.
    // shownPath names the table to the user (no password in it).
    [[nodiscard]] Retcode openTable(const std::shared_ptr<PgSession>& self, const std::string& name,
                                    const std::string& shownPath, std::shared_ptr<StoreTable>& table);
    // Told when a transaction's begin has waited a moment for another client's
    // transaction on a table, and when that wait is over.
    void watch(const BusyObserver* observer) { observer_ = observer; }

    PgConnection& connection() { return conn_; }

    // Before each call that reaches the server. A connection lost earlier is opened
    // anew (statements prepare again, record locks are gone, every table reads as
    // changed); inside a transaction the loss took the transaction with it, and a
    // write is refused with stTransactionLost until it is ended. A poll (the window's
    // tick) tries it briefly, and not again for a while after a failed try, so that an
    // unreachable server does not stall every tick for the connect timeout.
    [[nodiscard]] Retcode ready(bool writing, bool polling = false);
    // After each call: notes a lost connection, and with it a lost transaction.
    Retcode after(Retcode r);
    // A loss met by work the caller did not ask for (a page read ahead): told by the
    // next call, as if that call had met it.
    void lossUntold() { lossUntold_ = true; }

    Retcode beginTransaction();
    Retcode commitTransaction();
    Retcode rollbackTransaction();
    bool inTransaction() const { return inTransaction_; }

private:
    void transactionGone();
    // Opens the connection, now or anew, with the store's wait for other users.
    Retcode connect(int timeoutSeconds = 5);

    struct KnownTable {
        std::shared_ptr<PgTable> table;
        std::weak_ptr<PgTable> inUse;   // the cursors' handle, while any cursor has it open
        std::uint64_t generation = 0;   // the connection's, when the table was read
        std::string shownPath;
    };
    // Reads the table's registry entry and layout from the server.
    Retcode readTable(const std::string& name, std::shared_ptr<PgTable>& table);
    // The tables open now, those the transaction locks, in the order every client takes
    // them.
    std::vector<const KnownTable*> openTables() const;
    void noteRollback();

    std::string conninfo_;
    PgConnection conn_;
    std::map<std::string, KnownTable> tables_;   // by name
    bool inTransaction_ = false;
    bool transactionLost_ = false;
    bool lossUntold_ = false;
    // The last failed reconnect, which a poll does not repeat for a while.
    Retcode lastFailure_ = stOk;
    std::chrono::steady_clock::time_point failedAt_;
    const BusyObserver* observer_ = nullptr;
    PgStatement tableLock_{"SELECT pg_catalog.pg_advisory_xact_lock($1::int4, 0)"};
};

}  // namespace store_detail
