// A file's cards read and mapped on threads of their own, handed over in file order
// through bounded queues: the import writes one batch while the next is being read. A
// large file is read in parts, several at once, each begun where a card seems to begin;
// what comes out is exactly what one reading from the start gives.
#pragma once

#include "exchange/cardmapping.h"
#include "exchange/contact.h"
#include "exchange/textpart.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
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

// Where a part of a file begins: an offset into it, and the number of that line.
struct FeedPart {
    long long offset = 0;
    long line = 1;
};

class CardFeed {
public:
    // What reads the cards into a sink; it should end soon once stop is set.
    using Read = std::function<void(exchange::ReadSink& sink, const std::atomic<bool>& stop)>;
    // Runs read on a thread of its own; what it hands its sink comes out of next().
    explicit CardFeed(Read read);

    // What reads part index of the file, from parts[index] on, until part says it ends
    // (part.until starts at the next part's offset); it should end soon once stop is set.
    using ReadPart = std::function<void(std::size_t index, exchange::TextPart& part, exchange::ReadSink& sink,
                                        const std::atomic<bool>& stop)>;
    // Reads the parts on up to threads threads. parts[0] is where the file's text begins;
    // the others are guesses, in order, each taken only when the reading of the part
    // before ends exactly there, on that line.
    CardFeed(std::vector<FeedPart> parts, unsigned threads, ReadPart read);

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
    // As next, without moving the item out: it stays where it is, to be used or moved
    // from, until the next call.
    Next nextInPlace(FeedItem*& item, std::chrono::steady_clock::time_point until);
    // Asks the reading to end soon; what it still finds is dropped.
    void stop();

    // How many parts the reading took, and how many of them turned out to begin inside
    // a card, so that the part before read on through them (for tests and benchmarks).
    std::size_t partsRead() const { return partsRead_; }
    std::size_t partsDropped() const { return partsDropped_; }

private:
    class Sink;
    class Bounds;
    struct Part;
    void work();
    void readPart(std::size_t index);
    void put(Part& part, std::vector<FeedItem>&& items);
    void drop(std::size_t index);

    ReadPart read_;
    std::vector<std::unique_ptr<Part>> parts_;
    std::size_t ahead_ = 1;   // parts taken beyond the one next() is at, at most

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t current_ = 0;    // the part next() is at
    std::size_t assigned_ = 0;   // parts taken by a thread, or passed over
    std::size_t queuedAhead_ = 0;   // items held by the parts after current_
    std::vector<FeedItem> taken_;   // the block next() is at
    std::size_t takenAt_ = 0;       // and the item in it
    std::atomic<std::size_t> partsRead_{0}, partsDropped_{0};
    std::atomic<bool> stopped_{false};
    std::vector<std::thread> threads_;   // last: started once everything else is there
};
