/*
 * Turns a path, or "-" for standard input, into bytes, and refuses what changes meanwhile. start
 * opens the descriptor and keeps a snapshot of size and times in before_; stillAsRead compares a
 * fresh fstat with it. From there a regular file goes one of two ways: readWhole fills bytes_
 * through readFrom, or readAt hands out pieces and leaves bytes_ empty. Standard input goes
 * straight to readFrom within start. A failure in readAt is kept in failed_ and failure_ and ends
 * later reads, until start resets both.
 */
#include "transfer/inputfile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t chunkBytes = std::size_t{1} << 20;

// Rounds down to whole mebibytes: a bound of 1572864 bytes reads "1 MiB".
std::string mebibytes(std::size_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

constexpr const char* changedText = "the file changed while it was read (another program wrote to it)";

}  // namespace

InputFile::~InputFile()
{
    if (fd_ >= 0)
        close(fd_);
}

// What tells that a regular file was written to: its size, its modification and its
// status-change times.
bool InputFile::stillAsRead(std::string& error) const
{
    // With no descriptor held, as for a pipe on standard input, there is nothing to compare.
    if (fd_ < 0)
        return true;
    struct stat now {};
    if (fstat(fd_, &now) != 0 || now.st_size != before_.size || now.st_mtim.tv_sec != before_.modifiedSec
        || now.st_mtim.tv_nsec != before_.modifiedNsec || now.st_ctim.tv_sec != before_.changedSec
        || now.st_ctim.tv_nsec != before_.changedNsec) {
        error = path_ + ": " + changedText;
        return false;
    }
    return true;
}

InputFile::Outcome InputFile::open(const std::string& path, std::string& error, std::size_t maxBytes)
{
    const Outcome started = start(path, error, maxBytes);
    // whole() is already true here for standard input, which start has read; a second reading
    // would find nothing left in a pipe.
    if (started != Outcome::read || whole())
        return started;
    return readWhole(error);
}

InputFile::Outcome InputFile::start(const std::string& path, std::string& error, std::size_t maxBytes)
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    whole_ = false;
    failed_ = Outcome::read;
    failure_.clear();
    path_ = path;
    maxBytes_ = maxBytes;
    bytes_.clear();
    const auto fail = [&](Outcome outcome, const std::string& why) {
        error = path + ": " + why;
        return outcome;
    };
    const bool standardInput = path == "-";
    // Non-blocking, so that opening a pipe nobody writes to returns at once.
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fail(Outcome::unreadable, std::strerror(errno));
    // fd_ holds only descriptors that the destructor may close, so standard input's own stays out
    // of it.
    if (!standardInput)
        fd_ = fd;
    struct stat before {};
    if (fstat(fd, &before) != 0)
        return fail(Outcome::unreadable, std::strerror(errno));
    if (S_ISDIR(before.st_mode))
        return fail(Outcome::unreadable, std::strerror(EISDIR));
    const bool regular = S_ISREG(before.st_mode);
    if (!regular && !standardInput)
        return fail(Outcome::unreadable, "not a regular file (a pipe or a device); give '-' to read standard input");
    // Taken before the first byte is read, so that a write at any later moment shows as a
    // difference.
    before_ = {before.st_size, before.st_mtim.tv_sec, before.st_mtim.tv_nsec, before.st_ctim.tv_sec,
               before.st_ctim.tv_nsec};
    // A duplicate, because the destructor closes fd_ and must leave descriptor 0 open for the
    // process.
    if (regular && fd_ < 0)
        fd_ = dup(fd);   // standard input: looked at again once its cards are taken
    if (regular && static_cast<std::size_t>(before.st_size) > maxBytes)
        return fail(Outcome::unreadable, "larger than " + mebibytes(maxBytes) + ": not read");
    if (standardInput) {
        // It cannot be read a second time.
        whole_ = true;
        return readFrom(fd, regular, error);
    }
    return Outcome::read;
}

InputFile::Outcome InputFile::readWhole(std::string& error)
{
    whole_ = true;
    // Back to the start, since readFrom reads from the descriptor's current offset.
    if (lseek(fd_, 0, SEEK_SET) != 0) {
        error = path_ + ": " + std::strerror(errno);
        return Outcome::unreadable;
    }
    return readFrom(fd_, true, error);
}

std::size_t InputFile::readAt(long long offset, char* to, std::size_t most)
{
    if (failed_ != Outcome::read || fd_ < 0)
        return 0;
    const auto fail = [&](Outcome outcome, const std::string& why) {
        // Several threads may fail at once: the first one sets the text and the outcome together
        // under the lock, and the others leave them as they are.
        const std::lock_guard lock(failing_);
        if (failed_ == Outcome::read) {
            failure_ = path_ + ": " + why;
            failed_ = outcome;
        }
        return std::size_t{0};
    };
    most = std::min(most, chunkBytes);
    for (;;) {
        // pread takes its offset from the call and leaves the descriptor's own alone, so threads
        // sharing fd_ do not move each other's place.
        const ssize_t n = pread(fd_, to, most, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(Outcome::unreadable, std::strerror(errno));
        std::string changed;
        // Checked after the read and before the bytes are handed over: a piece read from a changed
        // file is dropped, even when pread itself succeeded.
        if (!stillAsRead(changed))
            return fail(Outcome::changed, changedText);
        // Zero bytes is the proper end only at or past the size seen on opening; before it, the
        // caller would take a shortened file for a complete one.
        if (n == 0 && offset < before_.size)
            return fail(Outcome::changed, "the file was cut short while it was read (another program wrote to it)");
        return static_cast<std::size_t>(n);
    }
}

InputFile::Outcome InputFile::readFrom(int fd, bool regular, std::string& error)
{
    const std::size_t maxBytes = maxBytes_;
    const std::string& path = path_;
    const auto fail = [&](Outcome outcome, const std::string& why) {
        error = path + ": " + why;
        bytes_.clear();
        bytes_.shrink_to_fit();
        return outcome;
    };
    const auto tooLarge = [&] { return fail(Outcome::unreadable, "larger than " + mebibytes(maxBytes) + ": not read"); };
    // A regular file gets room for its size and one byte more, which only a file that
    // grows while it is read can fill; anything else grows by doubling up to the bound.
    std::size_t size = 0;
    if (regular)
        bytes_.resize(static_cast<std::size_t>(before_.size) + 1);
    for (;;) {
        // For a pipe the room starts at 1 MiB and doubles to 2 MiB once less than 256 KiB is free.
        // The last step stops at maxBytes + 1, so input of exactly maxBytes still fits and one
        // byte more fills the buffer and is refused below.
        if (!regular && bytes_.size() - size < chunkBytes / 4)
            bytes_.resize(std::min(std::max(bytes_.size() * 2, size + chunkBytes), maxBytes + 1));
        if (size == bytes_.size()) {
            if (regular)
                return fail(Outcome::changed, "the file grew while it was read (another program is writing it)");
            return tooLarge();
        }
        const ssize_t n = read(fd, bytes_.data() + size, std::min(bytes_.size() - size, chunkBytes));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Standard input may have been set non-blocking by whoever opened it; waiting in poll
            // avoids both a false error and a busy loop.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLIN, 0};
                poll(&p, 1, -1);
                continue;
            }
            return fail(Outcome::unreadable, std::strerror(errno));
        }
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
        if (regular) {
            // Looked at after every chunk, so that a large file rewritten early on is not
            // read to its end first.
            std::string changed;
            if (!stillAsRead(changed))
                return fail(Outcome::changed, changedText);
        }
    }
    // The end came before the size seen on opening. This also keeps the spare byte out of the
    // result, as size then equals before_.size exactly.
    if (regular && size != static_cast<std::size_t>(before_.size))
        return fail(Outcome::changed, "the file was cut short while it was read (another program wrote to it)");
    bytes_.resize(size);
    return Outcome::read;
}
