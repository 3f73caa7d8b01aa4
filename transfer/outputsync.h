// Making a long output file durable while it is still being written: a thread that
// flushes what has been written so far, so that the file's last flush, which a
// complete export waits for, has only the tail left to write.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class OutputSync {
public:
    explicit OutputSync(int fd);
    // Stops the thread, after any flush under way.
    ~OutputSync();
    OutputSync(const OutputSync&) = delete;
    OutputSync& operator=(const OutputSync&) = delete;

    // The file now holds total bytes: a flush follows once enough are waiting.
    void wrote(std::uint64_t total);
    // Stops the thread; the errno of a flush that failed, else 0. The caller's own last
    // flush must not be taken as the whole answer: the kernel tells a failed writeback
    // to only one of the flushes that meet it.
    int stop();

private:
    void run();

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t asked_ = 0, flushed_ = 0;
    int error_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};
