/*
 * Keeps a local count of holds per key, so the server is asked only for a key's first hold and
 * told only when its last one goes. Handles lead back to key and owner. Everything recorded is
 * valid for one connection generation; once that changes, the records are dropped instead of
 * unlocked.
 */
#include "store/engine/pg/pgrecordlocks.h"

namespace store_detail {

PgRecordLocks::~PgRecordLocks()
{
    if (conn_.generation() == heldIn_)
        for (const auto& [key, count] : held_)
            release(key);
}

std::int64_t PgRecordLocks::serverKey(std::uint64_t key) const
{
    // Table id 3 and key 5 give 3 * 2^48 + 5 = 844424930131973.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(tableId_) << 48) | (key & 0xFFFFFFFFFFFFULL));
}

void PgRecordLocks::forgetAll()
{
    held_.clear();
    handles_.clear();
}

Retcode PgRecordLocks::tryLock(std::uint64_t key)
{
    // A wider key would lose its top bits in serverKey and share a lock with another row.
    if (key >> 48)
        return stValueOutOfRange;
    // Holds of an earlier session went with it.
    if (conn_.generation() != heldIn_) {
        forgetAll();
        heldIn_ = conn_.generation();
    }
    PgParams p;
    p.integer(serverKey(key));
    PgResult r;
    if (Retcode rc = tryLock_.run(conn_, p, r); rc != stOk)
        return rc;
    std::string got;
    r.textAt(0, 0, got);
    return got == "t" ? Retcode{stOk} : Retcode{stRecordLocked};
}

void PgRecordLocks::release(std::uint64_t key)
{
    if (conn_.generation() != heldIn_)
        return;
    PgParams p;
    p.integer(serverKey(key));
    PgResult r;
    // A failure means the session is gone, and its locks with it.
    (void)unlock_.run(conn_, p, r);
}

Retcode PgRecordLocks::lock(std::uint64_t key, const void* owner, int& handle)
{
    // Must precede the lookup: a stale count would grant the hold without asking the server.
    if (conn_.generation() != heldIn_)
        forgetAll();
    auto it = held_.find(key);
    if (it == held_.end()) {
        if (Retcode rc = tryLock(key); rc != stOk)
            return rc;
        // Entered only after the server agreed, so a refusal leaves holds() false.
        it = held_.emplace(key, 0).first;
    }
    ++it->second;
    // Numbering continues across sessions, so a handle from a lost one finds nothing in unlock.
    handle = nextHandle_++;
    handles_.emplace(handle, Hold{key, owner});
    return stOk;
}

Retcode PgRecordLocks::unlock(int handle)
{
    auto h = handles_.find(handle);
    if (h == handles_.end())
        return stNoSuchLock;
    const std::uint64_t key = h->second.key;
    handles_.erase(h);
    auto it = held_.find(key);
    if (it != held_.end() && --it->second == 0) {
        held_.erase(it);
        release(key);
    }
    return stOk;
}

void PgRecordLocks::releaseOwner(const void* owner)
{
    for (auto h = handles_.begin(); h != handles_.end();) {
        if (h->second.owner == owner) {
            const int handle = h->first;
            // Step on first, since unlock erases this handle's entry.
            ++h;
            (void)unlock(handle);
        } else {
            ++h;
        }
    }
}

Retcode PgRecordLocks::beginWrite(std::uint64_t key, bool& tookIt)
{
    tookIt = false;
    if (conn_.generation() != heldIn_)
        forgetAll();
    // Already held here: tookIt stays false and endWrite leaves the lock alone.
    if (held_.count(key))
        return stOk;
    if (Retcode rc = tryLock(key); rc != stOk)
        return rc;
    tookIt = true;
    return stOk;
}

void PgRecordLocks::endWrite(std::uint64_t key, bool tookIt)
{
    // The server counts its locks: a hold taken meanwhile took the key again.
    if (tookIt)
        release(key);
}

}  // namespace store_detail
