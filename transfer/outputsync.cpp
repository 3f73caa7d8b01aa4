/*
 * Flushes a growing file from a second thread while the caller goes on writing. wrote raises
 * asked_ once 4 MiB or more are new and wakes run, which calls fdatasync without holding mutex_,
 * so writing is not held up. stop ends the thread and returns the error kept from a failed flush.
 */
#include "transfer/outputsync.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Each flush waits for the disk's cache as well: a few per file, not one per write.
constexpr std::uint64_t flushEvery = std::uint64_t{4} << 20;

}  // namespace

OutputSync::OutputSync(int fd) : fd_(fd), thread_([this] { run(); }) {}

OutputSync::~OutputSync()
{
    (void)stop();
}

void OutputSync::wrote(std::uint64_t total)
{
    {
        const std::lock_guard lock(mutex_);
        if (total < asked_ + flushEvery)
            return;
        asked_ = total;
    }
    wake_.notify_one();
}

int OutputSync::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    return error_;
}

void OutputSync::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || asked_ > flushed_; });
        if (stopping_)
            return;
        // Noted before unlocking: asked_ may grow during the flush, and those later bytes must
        // still count as waiting.
        const std::uint64_t upTo = asked_;
        lock.unlock();
        const int err = fdatasync(fd_) == 0 ? 0 : errno;
        lock.lock();
        flushed_ = upTo;
        if (err != 0) {
            error_ = err;
            return;
        }
    }
}
