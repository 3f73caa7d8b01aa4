// Frees, on a thread of its own, what a busy thread is done with: a thread that frees
// what another one allocated pays for the allocator's locks too, and the import's
// writer is the thread that bounds it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

template <typename T>
class Disposal {
public:
    Disposal() : thread_([this] { run(); }) {}
    // Frees what is left, then ends.
    ~Disposal()
    {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        handed_.notify_one();
        thread_.join();
    }
    Disposal(const Disposal&) = delete;
    Disposal& operator=(const Disposal&) = delete;

    // Takes what is given, to be freed later; freed here and now when the thread is
    // far behind, so that waiting things hold no more memory than a few of them.
    void drop(T&& done)
    {
        {
            const std::lock_guard lock(mutex_);
            if (waiting_.size() < mostWaiting) {
                waiting_.push_back(std::move(done));
                handed_.notify_one();
                return;
            }
        }
        const T dropped = std::move(done);
    }

private:
    static constexpr std::size_t mostWaiting = 4;

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            handed_.wait(lock, [&] { return !waiting_.empty() || ended_; });
            if (waiting_.empty())
                return;
            {
                const T done = std::move(waiting_.front());
                waiting_.pop_front();
                lock.unlock();
            }   // freed here, the lock let go
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable handed_;
    std::deque<T> waiting_;
    bool ended_ = false;
    std::thread thread_;   // last: started once everything else is there
};
