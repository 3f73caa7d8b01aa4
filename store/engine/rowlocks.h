// Record locks of one store session on one table, whichever engine keeps them: a lock
// never waits, and a session's holds are counted so that its cursors share a row's lock.
#pragma once

#include "store/engine/bstatus.h"

#include <cstdint>

namespace store_detail {

class RowLocks {
public:
    virtual ~RowLocks() = default;

    // Takes the lock on key for owner; handle (> 0) names this hold. stRecordLocked at
    // once when another session holds it.
    [[nodiscard]] virtual Retcode lock(std::uint64_t key, const void* owner, int& handle) = 0;
    // stNoSuchLock for a handle not held.
    [[nodiscard]] virtual Retcode unlock(int handle) = 0;
    // Drops every hold of owner.
    virtual void releaseOwner(const void* owner) = 0;

    // Before a write: ok when this session holds key or nobody does. In the latter case
    // the key stays locked until endWrite, so that no one takes it in between.
    [[nodiscard]] virtual Retcode beginWrite(std::uint64_t key, bool& tookIt) = 0;
    virtual void endWrite(std::uint64_t key, bool tookIt) = 0;

    virtual bool holds(std::uint64_t key) const = 0;
};

}  // namespace store_detail
