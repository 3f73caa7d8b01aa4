#include "transfer/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Enough that a short file (a report, a small export) starts no thread.
constexpr std::uint64_t firstSync = std::uint64_t{1} << 20;

}  // namespace

OutputFile::~OutputFile()
{
    sync_.reset();
    if (fd_ > STDERR_FILENO)
        close(fd_);
    if (!temporary_.empty())
        unlink(temporary_.c_str());
}

bool OutputFile::fail(int err, std::string& error)
{
    error = (path_.empty() ? std::string("standard output") : path_) + ": " + std::strerror(err);
    return false;
}

bool OutputFile::open(const std::string& path, std::string& error)
{
    path_ = path;
    if (path.empty()) {
        fd_ = STDOUT_FILENO;
        return true;
    }
    struct stat st {};
    const bool exists = lstat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return fail(EISDIR, error);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device, a pipe or a link is written through, never replaced by a file.
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        return fd_ >= 0 || fail(errno, error);
    }
    std::string name = path + ".XXXXXX";
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        return fail(errno, error);
    temporary_ = name;
    // mkostemp makes the file private; the export keeps the permissions of the file it
    // replaces, or those of any new file of its owner.
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd_, mode);
    return true;
}

bool OutputFile::write(std::string& out, std::string& error)
{
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, error);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Writeback starts now, while the next part is made, so that finish's fsync has
    // little left to wait for.
    if (!temporary_.empty())
        (void)sync_file_range(fd_, static_cast<off_t>(written_), static_cast<off_t>(out.size()), SYNC_FILE_RANGE_WRITE);
    written_ += out.size();
    out.clear();
    // A file of a few kilobytes is flushed at the end alone.
    if (!temporary_.empty() && !sync_ && written_ >= firstSync)
        sync_ = std::make_unique<OutputSync>(fd_);
    if (sync_)
        sync_->wrote(written_);
    return true;
}

bool OutputFile::finish(std::string& error)
{
    if (temporary_.empty()) {
        if (fd_ > STDERR_FILENO) {
            const int fd = fd_;
            fd_ = -1;
            if (close(fd) != 0)
                return fail(errno, error);
        }
        return true;
    }
    if (sync_) {
        const int err = sync_->stop();
        sync_.reset();
        if (err != 0)
            return fail(err, error);
    }
    if (fsync(fd_) != 0)
        return fail(errno, error);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0)
        return fail(errno, error);
    if (rename(temporary_.c_str(), path_.c_str()) != 0)
        return fail(errno, error);
    temporary_.clear();
    return true;
}
