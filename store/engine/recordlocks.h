// Record locks of one store session on one table, seen by every process that uses the
// table, on this machine and across a shared directory that supports locking.
//
// How: Linux open-file-description locks (F_OFD_SETLK), exclusive, one byte per key, on
// a lock file beside the table ("<table>.lck"), through one descriptor per session and
// table. Such locks never block (a conflict answers at once), belong to the descriptor
// and not to the process, so SQLite opening and closing its own handles cannot drop
// them, and they vanish when the descriptor closes: at session end, exit or kill.
// The table file itself is never locked this way; SQLite owns its byte ranges.
//
// Limits: a lock cannot name its holder; relocking a byte on one descriptor is a no-op,
// so this class counts what the session holds; every user of the tables needs write
// access to the lock file (a new one takes the table file's permission bits); on a network filesystem they work only where the mount gives
// locking between machines (the store refuses nolock/local_lock/nobrl mounts at open);
// the cost grows with the number of locks held (fine for a handful).
#pragma once

#include "store/engine/rowlocks.h"

#include <cstdint>
#include <map>
#include <string>

namespace store_detail {

class RecordLocks final : public RowLocks {
public:
    // lockPath is the table's path with ".lck" appended.
    explicit RecordLocks(std::string lockPath) : path_(std::move(lockPath)) {}
    static constexpr std::size_t lockSuffixLength = 4;
    ~RecordLocks() override;
    RecordLocks(const RecordLocks&) = delete;
    RecordLocks& operator=(const RecordLocks&) = delete;

    // Takes the lock on byte for owner; handle (> 0) names this hold. stRecordLocked at
    // once when another session holds it.
    [[nodiscard]] Retcode lock(std::uint64_t byte, const void* owner, int& handle) override;
    // stNoSuchLock for a handle not held.
    [[nodiscard]] Retcode unlock(int handle) override;
    // Drops every hold of owner.
    void releaseOwner(const void* owner) override;

    // Before a write: ok when this session holds byte or nobody does. In the latter case
    // the byte stays locked until endWrite, so that no one takes it in between.
    [[nodiscard]] Retcode beginWrite(std::uint64_t byte, bool& tookIt) override;
    void endWrite(std::uint64_t byte, bool tookIt) override;

    bool holds(std::uint64_t byte) const override { return held_.count(byte) != 0; }

    // Says (on) or unsays that this session waits for the table file (waitingByte, held
    // shared, so that many may wait at once). A failure only costs the waiter a gap.
    void announceWait(bool on);

private:
    [[nodiscard]] Retcode ensureOpen();
    [[nodiscard]] Retcode setLock(std::uint64_t byte, bool on, bool shared = false);

    std::string path_;
    int fd_ = -1;
    std::map<std::uint64_t, int> held_;   // byte -> number of holds
    struct Hold {
        std::uint64_t byte;
        const void* owner;
    };
    std::map<int, Hold> handles_;
    int nextHandle_ = 1;
};

// A byte past every key's (a TEL key takes 48 bits): each session holds it while it
// waits for the table file in the engine's busy wait, so that a long writer such as
// the import can leave it a gap only when someone is there to take it.
inline constexpr std::uint64_t waitingByte = std::uint64_t{1} << 48;

// Whether any session holds the lock on byte of the table at tablePath (a CARDS row's
// byte is its card number), looked at without taking it and without making the lock
// file: where there is none, nobody holds a lock.
[[nodiscard]] Retcode lockIsHeld(const std::string& tablePath, std::uint64_t byte, bool& held);

}  // namespace store_detail
