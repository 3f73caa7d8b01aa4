#include "store/engine/recordlocks.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store_detail {

RecordLocks::~RecordLocks()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Retcode RecordLocks::ensureOpen()
{
    if (fd_ >= 0)
        return stOk;
    // CLOEXEC: a child process must not keep our locks alive. NOFOLLOW: a planted link
    // must not make us create or lock some other file.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    fd_ = ::open(path_.c_str(), flags | O_CREAT | O_EXCL, 0600);
    if (fd_ >= 0) {
        // Whoever may write the table must be able to lock its rows, whatever our umask:
        // the new lock file takes the table file's permission bits.
        struct stat table{};
        const std::string tablePath = path_.substr(0, path_.size() - lockSuffixLength);
        if (::stat(tablePath.c_str(), &table) == 0)
            ::fchmod(fd_, (table.st_mode & 0666) | S_IRUSR | S_IWUSR);
        return stOk;
    }
    if (errno == EEXIST)
        fd_ = ::open(path_.c_str(), flags);
    return fd_ >= 0 ? stOk : stLockFileError;
}

Retcode RecordLocks::setLock(std::uint64_t byte, bool on, bool shared)
{
    struct flock fl{};
    fl.l_type = !on ? F_UNLCK : shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(byte);
    fl.l_len = 1;
    fl.l_pid = 0;
    if (fcntl(fd_, F_OFD_SETLK, &fl) == 0)
        return stOk;
    return (errno == EAGAIN || errno == EACCES) ? stRecordLocked : stLockFileError;
}

Retcode RecordLocks::lock(std::uint64_t byte, const void* owner, int& handle)
{
    handle = 0;
    if (Retcode r = ensureOpen(); r != stOk)
        return r;
    auto it = held_.find(byte);
    if (it == held_.end()) {
        if (Retcode r = setLock(byte, true); r != stOk)
            return r;
        held_[byte] = 1;
    } else {
        ++it->second;
    }
    handle = nextHandle_++;
    handles_[handle] = Hold{byte, owner};
    return stOk;
}

Retcode RecordLocks::unlock(int handle)
{
    auto h = handles_.find(handle);
    if (h == handles_.end())
        return stNoSuchLock;
    const std::uint64_t byte = h->second.byte;
    handles_.erase(h);
    auto it = held_.find(byte);
    if (it != held_.end() && --it->second == 0) {
        held_.erase(it);
        (void)setLock(byte, false);   // releasing a byte of our open descriptor cannot fail
    }
    return stOk;
}

void RecordLocks::releaseOwner(const void* owner)
{
    for (auto h = handles_.begin(); h != handles_.end();) {
        const int handle = h->first;
        const bool mine = h->second.owner == owner;
        ++h;
        if (mine)
            (void)unlock(handle);   // a handle of the map: held
    }
}

Retcode RecordLocks::beginWrite(std::uint64_t byte, bool& tookIt)
{
    tookIt = false;
    if (holds(byte))
        return stOk;
    if (Retcode r = ensureOpen(); r != stOk)
        return r;
    if (Retcode r = setLock(byte, true); r != stOk)
        return r;
    tookIt = true;
    return stOk;
}

void RecordLocks::endWrite(std::uint64_t byte, bool tookIt)
{
    if (tookIt && !holds(byte))
        (void)setLock(byte, false);   // releasing a byte of our open descriptor cannot fail
}

void RecordLocks::announceWait(bool on)
{
    if (ensureOpen() == stOk)
        (void)setLock(waitingByte, on, true);
}

Retcode lockIsHeld(const std::string& tablePath, std::uint64_t byte, bool& held)
{
    held = false;
    // The lock file is named after the table's real path, as the sessions name it.
    char* real = realpath(tablePath.c_str(), nullptr);
    if (!real)
        return stFileNotFound;
    const std::string lockPath = std::string(real) + ".lck";
    std::free(real);
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? Retcode{stOk} : Retcode{stLockFileError};
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(byte);
    fl.l_len = 1;
    fl.l_pid = 0;
    const int rc = fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    if (rc != 0)
        return stLockFileError;
    held = fl.l_type != F_UNLCK;
    return stOk;
}

}  // namespace store_detail
