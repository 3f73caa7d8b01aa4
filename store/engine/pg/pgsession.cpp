#include "store/engine/pg/pgsession.h"

#include "store/engine/pg/pgbulkpath.h"
#include "store/engine/pg/pgschema.h"
#include "store/engine/pg/pgtable.h"

#include "store/engine/sqlite/session.h"

#include <algorithm>
#include <new>
#include <vector>

namespace store_detail {


PgSession::~PgSession()
{
    if (inTransaction_ && conn_.isUsable())
        (void)conn_.exec("ROLLBACK");
}

Retcode PgSession::open() { return connect(); }

// A write that meets a row another user's open transaction wrote waits for it no
// longer than a write to a table file waits for another user's.
Retcode PgSession::connect(int timeoutSeconds)
{
    if (Retcode rc = conn_.open(conninfo_, timeoutSeconds); rc != stOk)
        return rc;
    return conn_.exec("SET lock_timeout = " + std::to_string(std::max(1, currentBusyTimeoutMs())));
}

std::vector<const PgSession::KnownTable*> PgSession::openTables() const
{
    std::vector<const KnownTable*> open;
    for (const auto& [name, known] : tables_)
        if (!known.inUse.expired())
            open.push_back(&known);
    // Registry ids grow with creation: cards before its TEL.
    std::sort(open.begin(), open.end(),
              [](const auto* a, const auto* b) { return a->table->lockId() < b->table->lockId(); });
    return open;
}

void PgSession::noteRollback()
{
    for (auto& [name, known] : tables_)
        known.table->noteRollback();
}

Retcode PgSession::openTable(const std::shared_ptr<PgSession>& self, const std::string& name,
                             const std::string& shownPath, std::shared_ptr<StoreTable>& table)
{
    table.reset();
    auto known = tables_.find(name);
    if (known != tables_.end())
        if (auto t = known->second.inUse.lock()) {
            table = std::move(t);
            return stOk;
        }
    if (inTransaction_)
        return stTransactionOpen;
    if (Retcode rc = ready(false); rc != stOk)
        return rc;
    try {
        // A TEL table read without its index by card is read again: the index may have
        // been made since (ringlore-tables index), and a cursor may ask for it now.
        if (known == tables_.end() || known->second.generation != conn_.generation() ||
            !known->second.table->hasEveryOrder()) {
            std::shared_ptr<PgTable> t;
            if (Retcode rc = readTable(name, t); rc != stOk)
                return rc;
            known = tables_.insert_or_assign(name, KnownTable{std::move(t), {}, conn_.generation(), shownPath}).first;
        }
        // The handle keeps the session alive while a cursor has it, and lets the table go
        // first (its record locks are released over the session's connection).
        struct Handle {
            std::shared_ptr<PgSession> session;
            std::shared_ptr<PgTable> table;
        };
        auto handle = std::make_shared<Handle>(Handle{self, known->second.table});
        std::shared_ptr<PgTable> t(handle, handle->table.get());
        known->second.inUse = t;
        table = std::move(t);
    } catch (const std::bad_alloc&) {
        return stOutOfMemory;
    }
    return stOk;
}

Retcode PgSession::readTable(const std::string& name, std::shared_ptr<PgTable>& table)
{
    const schema::Table kind = pgIsTelTableName(name) ? schema::Table::tel : schema::Table::cards;
    std::string quoted;
    if (Retcode rc = conn_.quoteIdentifier(name, quoted); rc != stOk)
        return rc;

    // Missing, one this user may not write, not ours (no registry, or not in it), or of
    // the other kind: as for files, a table that cannot be written is refused at open,
    // before anyone types a card that could not be kept.
    PgStatement find("SELECT pg_catalog.to_regclass($1::text)::oid, pg_catalog.to_regclass($2::text) IS NOT NULL, "
                     "pg_catalog.has_table_privilege(pg_catalog.to_regclass($1::text), 'SELECT') AND "
                     "pg_catalog.has_table_privilege(pg_catalog.to_regclass($1::text), 'INSERT') AND "
                     "pg_catalog.has_table_privilege(pg_catalog.to_regclass($1::text), 'UPDATE') AND "
                     "pg_catalog.has_table_privilege(pg_catalog.to_regclass($1::text), 'DELETE')");
    PgParams p;
    p.text(quoted);
    p.text(pgRegistryTable);
    PgResult r;
    if (Retcode rc = after(find.run(conn_, p, r)); rc != stOk)
        return rc;
    if (r.isNull(0, 0))
        return stFileNotFound;
    const std::int64_t oid = r.intAt(0, 0);
    std::string hasRegistry, writable;
    r.textAt(0, 2, writable);
    if (writable != "t")
        return stReadOnlyFile;
    r.textAt(0, 1, hasRegistry);
    if (hasRegistry != "t")
        return stNotOurTable;
    PgStatement registered("SELECT kind, id FROM ringlore_tables WHERE name = $1::text");
    PgParams q;
    q.text(name);
    if (Retcode rc = after(registered.run(conn_, q, r)); rc != stOk)
        return rc;
    if (r.rows() == 0)
        return stNotOurTable;
    std::string kindName;
    r.textAt(0, 0, kindName);
    if (kindName != (kind == schema::Table::tel ? "tel" : "cards"))
        return stWrongStructure;
    const auto id = static_cast<std::uint16_t>(r.intAt(0, 1));

    auto t = std::make_shared<PgTable>(*this, name, conninfo_ + '\n' + name, id);
    if (Retcode rc = t->attach(oid, kind); rc != stOk)
        return rc;
    table = std::move(t);
    return stOk;
}

namespace {

constexpr auto pollReconnectPause = std::chrono::seconds(10);
constexpr int pollConnectSeconds = 2;

}  // namespace

Retcode PgSession::ready(bool writing, bool polling)
{
    if (lossUntold_) {
        lossUntold_ = false;
        return after(stConnectionLost);
    }
    if (transactionLost_ && writing)
        return stTransactionLost;
    if (conn_.isUsable())
        return stOk;
    if (inTransaction_ && !transactionLost_) {
        transactionGone();
        if (writing)
            return stTransactionLost;
    }
    const auto now = std::chrono::steady_clock::now();
    if (polling && lastFailure_ != stOk && now - failedAt_ < pollReconnectPause)
        return lastFailure_;
    // Opened anew: the statements prepare again on their next run, the record locks
    // went with the old session, and every channel reads as changed.
    const Retcode rc = connect(polling ? pollConnectSeconds : 5);
    lastFailure_ = rc;
    failedAt_ = now;
    return rc;
}

Retcode PgSession::after(Retcode r)
{
    if (r == stConnectionLost && inTransaction_ && !transactionLost_)
        transactionGone();
    return r;
}

// The server ended the transaction with the session: nothing of it was written, and no
// cursor may keep what it read of it.
void PgSession::transactionGone()
{
    transactionLost_ = true;
    noteRollback();
}

Retcode PgSession::beginTransaction()
{
    if (inTransaction_)
        return stTransactionOpen;
    if (Retcode rc = ready(true); rc != stOk)
        return rc;
    if (Retcode rc = after(conn_.exec("BEGIN")); rc != stOk)
        return rc;
    // As a table file's write lock: one transaction at a time writes the session's
    // tables (a card number is drawn and written under it), taken in one order by every
    // client so that none waits in a circle. Transaction-level: the commit or rollback
    // frees them. A wait that lasts is told, as for a table file.
    for (const KnownTable* known : openTables()) {
        PgParams p;
        p.integer(known->table->lockId());
        PgResult r;
        const auto waiting = [&](bool ended) {
            if (!observer_ || !*observer_)
                return;
            try {
                (*observer_)(BusyWait{known->shownPath, ended});
            } catch (...) {
                // a note not shown loses nothing
            }
        };
        if (Retcode rc = after(tableLock_.run(conn_, p, r, busyNoticeMs, waiting)); rc != stOk) {
            if (conn_.isUsable())
                (void)conn_.exec("ROLLBACK");
            transactionLost_ = false;
            return rc == stRecordLocked ? Retcode{stFileBusy} : rc;   // waited out the timeout
        }
    }
    inTransaction_ = true;
    transactionLost_ = false;
    return stOk;
}

Retcode PgSession::commitTransaction()
{
    if (!inTransaction_)
        return stNoTransaction;
    Retcode rc = transactionLost_ || !conn_.isUsable() ? Retcode{stTransactionLost} : Retcode{stOk};
    if (rc == stOk) {
        PgResult r;
        rc = conn_.exec("COMMIT", r);
        // A transaction that met a failure is ended by COMMIT as a rollback.
        if (rc == stOk && r.command() != "COMMIT")
            rc = stTransactionLost;
        if (rc != stOk && conn_.isUsable())
            (void)conn_.exec("ROLLBACK");
    }
    inTransaction_ = false;
    transactionLost_ = false;
    if (rc != stOk)
        noteRollback();
    return rc;
}

Retcode PgSession::rollbackTransaction()
{
    if (!inTransaction_)
        return stNoTransaction;
    const Retcode rc = !transactionLost_ && conn_.isUsable() ? conn_.exec("ROLLBACK") : Retcode{stOk};
    inTransaction_ = false;
    transactionLost_ = false;
    noteRollback();
    return rc == stConnectionLost ? Retcode{stOk} : rc;   // the server took it back anyway
}

}  // namespace store_detail
