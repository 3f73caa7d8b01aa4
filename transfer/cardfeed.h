// A file's cards read and mapped on a thread of their own, handed over in file order
// through a bounded queue: the import writes one batch while the next is being read.
#pragma once

#include "exchange/cardmapping.h"
#include "exchange/contact.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One thing the reading found, in file order.
struct FeedItem {
    enum class Kind { warning, problem, card } kind = Kind::warning;
    long line = 0;
    std::string text;                    // a warning's or a problem's
    std::vector<std::string> warnings;   // a card's: what reading had to change
    int linesPassedOver = 0;             // a card's: of its lines, those that could not be read
    exchange::MappedCard card;
};

class CardFeed {
public:
    // What reads the cards into a sink; it should end soon once stop is set.
    using Read = std::function<void(exchange::ReadSink& sink, const std::atomic<bool>& stop)>;
    // Runs read on a thread of its own; what it hands its sink comes out of next().
    explicit CardFeed(Read read);
    // Stops the reading and waits for its end.
    ~CardFeed();
    CardFeed(const CardFeed&) = delete;
    CardFeed& operator=(const CardFeed&) = delete;

    // The next item, waiting for it; false once the reading has ended and all is taken.
    // What the reading threw is thrown here then.
    bool next(FeedItem& item);
    // As next, but waits no later than until: item, ended, or later when nothing came
    // by then.
    enum class Next { item, ended, later };
    Next next(FeedItem& item, std::chrono::steady_clock::time_point until);
    // Asks the reading to end soon; what it still finds is dropped.
    void stop();
private:
    class Sink;
    void put(std::vector<FeedItem>&& items);
    void run(const Read& read);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<FeedItem>> queue_;   // blocks of items
    std::size_t queued_ = 0;                    // items in it
    std::vector<FeedItem> taken_;               // the block next() is at
    std::size_t takenAt_ = 0;                   // and the item in it
    bool ended_ = false;
    std::exception_ptr thrown_;
    std::atomic<bool> stopped_{false};
    std::thread thread_;   // last: started once everything else is there
};
