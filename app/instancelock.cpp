/*
 * Keeps a second copy out by holding a write lock for as long as the object keeps its descriptor
 * open. acquire() picks a directory, then acquireIn() opens it, creates the file if needed and
 * tries the lock without waiting. A lock held elsewhere is told apart from a failure, which leaves
 * its text in error_. The lock file is not deleted afterwards, so its presence alone means
 * nothing.
 */
#include "app/instancelock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so no call that may change it can come between the failure and this.
std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// The directory at path, opened without following a link; -1 when it is none.
int openDirectory(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

TInstanceLock::~TInstanceLock()
{
    if (fd_ >= 0)
        close(fd_);
}

TInstanceLock::Result TInstanceLock::acquire()
{
    const std::string dir = lockDirectory(error_);
    if (dir.empty())
        return Result::unavailable;
    return acquireIn(dir);
}

TInstanceLock::Result TInstanceLock::acquireIn(const std::string& dir)
{
    const int dirFd = openDirectory(dir);
    if (dirFd < 0) {
        error_ = systemError(dir);
        return Result::unavailable;
    }
    const int fd = openat(dirFd, fileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(dirFd);
    if (fd < 0) {
        error_ = systemError(dir + "/" + fileName);
        return Result::unavailable;
    }
    // An open-file-description lock: it belongs to this descriptor alone (a second one,
    // even in this process, is refused) and goes when the process ends.
    struct flock lock {};
    // l_start and l_len stay 0, which covers the whole file whatever its length.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        // close() may overwrite errno, so it is saved here and put back before systemError reads
        // it.
        const int err = errno;
        close(fd);
        if (err == EAGAIN || err == EACCES)
            return Result::heldByAnother;
        errno = err;
        error_ = systemError(dir + "/" + fileName);
        return Result::unavailable;
    }
    // An earlier lock is given up only once the new one is held.
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
    return Result::acquired;
}

std::string TInstanceLock::lockDirectory(std::string& error)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        const int fd = openDirectory(runtime);
        if (fd >= 0) {
            close(fd);
            return runtime;
        }
    }
    return privateDirectory("/tmp", error);
}

std::string TInstanceLock::privateDirectory(const std::string& tmpRoot, std::string& error)
{
    const uid_t uid = getuid();
    const std::string dir = tmpRoot + "/ringlore-" + std::to_string(uid);
    // An existing entry is accepted for now; the checks below decide whether it will do.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = systemError(dir);
        return {};
    }
    const int fd = openDirectory(dir);
    if (fd < 0) {
        error = errno == ELOOP || errno == ENOTDIR ? dir + ": not a directory of this user"
                                                    : systemError(dir);
        return {};
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid;
    // 077 masks the group and other bits: 0755 leaves 055 and is reset to 0700, while 0700 leaves
    // 0 and stays untouched.
    if (ok && (st.st_mode & 077) != 0)
        ok = fchmod(fd, 0700) == 0;
    close(fd);
    if (!ok) {
        error = dir + ": not a private directory of this user";
        return {};
    }
    return dir;
}
