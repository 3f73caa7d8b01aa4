// Record locks of one store session on one table of the server, seen by every client
// of that database on any machine.
//
// How: session-level advisory locks, pg_try_advisory_lock(int8), which never wait and
// belong to the connection: the server drops them when the session unlocks, closes,
// or its process or socket dies (about a millisecond after the socket closes; a client
// whose machine vanishes keeps them until TCP keepalives end its session). The int8
// is the table's id (16 bits) above the row's 48-bit lock key: (uint32)cardNo for
// CARDS, (uint32)cardNo << 16 | (uint16)entryNo for TEL, as beside a shared directory.
//
// Like the lock file's locks, they are counted per session here: the server takes
// each key once, however many holds of this session share it.
#pragma once

#include "store/engine/rowlocks.h"
#include "store/engine/pg/pgconnection.h"

#include <cstdint>
#include <map>

namespace store_detail {

class PgRecordLocks final : public RowLocks {
public:
    // tableId tells this table's locks from other tables' in the same database; conn
    // must outlive this object.
    PgRecordLocks(PgConnection& conn, std::uint16_t tableId) : conn_(conn), tableId_(tableId) {}
    ~PgRecordLocks() override;
    PgRecordLocks(const PgRecordLocks&) = delete;
    PgRecordLocks& operator=(const PgRecordLocks&) = delete;

    // The server's lock key of a row key below 2^48.
    std::int64_t serverKey(std::uint64_t key) const;

    // Takes the lock on key for owner; handle (> 0) names this hold. stRecordLocked at
    // once when another session holds it.
    [[nodiscard]] Retcode lock(std::uint64_t key, const void* owner, int& handle) override;
    // stNoSuchLock for a handle not held.
    [[nodiscard]] Retcode unlock(int handle) override;
    // Drops every hold of owner.
    void releaseOwner(const void* owner) override;

    // Before a write: ok when this session holds key or nobody does. In the latter case
    // the key stays locked until endWrite, so that no one takes it in between.
    [[nodiscard]] Retcode beginWrite(std::uint64_t key, bool& tookIt) override;
    void endWrite(std::uint64_t key, bool tookIt) override;

    bool holds(std::uint64_t key) const override { return held_.count(key) != 0; }
    // After the connection was lost the server holds nothing of this session any more.
    void forgetAll();

private:
    [[nodiscard]] Retcode tryLock(std::uint64_t key);
    void release(std::uint64_t key);

    PgConnection& conn_;
    std::uint16_t tableId_;
    PgStatement tryLock_{"SELECT pg_catalog.pg_try_advisory_lock($1::int8)"};
    PgStatement unlock_{"SELECT pg_catalog.pg_advisory_unlock($1::int8)"};
    std::map<std::uint64_t, int> held_;   // key -> number of holds
    struct Hold {
        std::uint64_t key;
        const void* owner;
    };
    std::map<int, Hold> handles_;
    int nextHandle_ = 1;
    std::uint64_t heldIn_ = 0;   // the connection's generation the locks were taken in
};

}  // namespace store_detail
