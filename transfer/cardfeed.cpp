#include "transfer/cardfeed.h"

#include <limits>
#include <utility>

namespace {

// Items handed over at a time, and held at most by the part next() is at and by all the
// later ones together: enough that the reading runs on while a batch is written, and
// little memory beside a batch. Each reading thread's allocator keeps what its cards
// took at their most, so the readers together hold no more than one reader did.
constexpr std::size_t blockItems = 64;
constexpr std::size_t mostItems = 2048;
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

}  // namespace

struct CardFeed::Part {
    Part(FeedPart s, std::size_t i) : start(s), index(i) {}
    const FeedPart start;
    const std::size_t index;
    std::deque<std::vector<FeedItem>> queue;   // blocks of items
    std::size_t queued = 0;                    // items in it
    bool started = false;
    bool done = false;
    bool dropped = false;     // it began inside a card: nothing of it is wanted
    std::size_t then = none;  // once done: the part the reading goes on with; none: the file ended
    std::exception_ptr thrown;
    std::atomic<bool> stop{false};
};

// Maps each card as the reader finds it, and hands items over a block at a time.
class CardFeed::Sink : public exchange::ReadSink {
public:
    Sink(CardFeed& feed, Part& part) : feed_(feed), part_(part) { block_.reserve(blockItems); }
    ~Sink() override = default;

    void warning(std::string text) override
    {
        FeedItem item;
        item.kind = FeedItem::Kind::warning;
        item.text = std::move(text);
        add(std::move(item));
    }
    void problem(exchange::ReadProblem problem) override
    {
        FeedItem item;
        item.kind = FeedItem::Kind::problem;
        item.line = problem.line;
        item.text = std::move(problem.message);
        add(std::move(item));
    }
    void contact(exchange::Contact contact) override
    {
        if (part_.stop.load(std::memory_order_relaxed))
            return;
        FeedItem item;
        item.kind = FeedItem::Kind::card;
        item.line = contact.line;
        item.warnings = std::move(contact.warnings);
        item.linesPassedOver = contact.linesPassedOver;
        item.card = exchange::mapContact(std::move(contact));
        add(std::move(item));
    }
    void flush()
    {
        if (!block_.empty())
            feed_.put(part_, std::move(block_));
        block_.clear();
        block_.reserve(blockItems);
    }

private:
    void add(FeedItem item)
    {
        if (part_.stop.load(std::memory_order_relaxed))
            return;
        block_.push_back(std::move(item));
        if (block_.size() == blockItems)
            flush();
    }

    CardFeed& feed_;
    Part& part_;
    std::vector<FeedItem> block_;
};

// Where a part's reading may end: at the start of a later part, when its reading gets
// there between cards and on that part's line; a part it reads past began inside a card.
class CardFeed::Bounds : public exchange::TextPart {
public:
    Bounds(CardFeed& feed, std::size_t index) : feed_(feed), index_(index), next_(index + 1)
    {
        const FeedPart& start = feed.parts_[index]->start;
        firstLine = start.line;
        beginsFile = index == 0;
        aim();
    }
    bool endsAt(std::uint64_t offset, long line) override
    {
        const std::vector<std::unique_ptr<Part>>& parts = feed_.parts_;
        const long long at = parts[index_]->start.offset + static_cast<long long>(offset);
        while (next_ < parts.size()) {
            const FeedPart& start = parts[next_]->start;
            if (start.offset > at)
                break;
            if (start.offset == at && start.line == line) {
                ended_ = true;
                return true;
            }
            passedOver(next_++);
        }
        aim();
        return false;
    }
    // The part the reading goes on with once this one ends; none when it ended the file.
    std::size_t then() const { return ended_ ? next_ : none; }

private:
    void aim()
    {
        const std::vector<std::unique_ptr<Part>>& parts = feed_.parts_;
        until = next_ < parts.size()
                    ? static_cast<std::uint64_t>(parts[next_]->start.offset - parts[index_]->start.offset)
                    : std::numeric_limits<std::uint64_t>::max();
    }
    // Only the reading next() is at knows that it is right: a part read past while it is
    // not may have been read past by a reading that is itself wrong.
    void passedOver(std::size_t index)
    {
        const std::lock_guard lock(feed_.mutex_);
        if (feed_.current_ == index_)
            feed_.drop(index);
    }

    CardFeed& feed_;
    std::size_t index_;
    std::size_t next_;
    bool ended_ = false;
};

CardFeed::CardFeed(Read read)
    : CardFeed({FeedPart{}}, 1,
               [read = std::move(read)](std::size_t, exchange::TextPart&, exchange::ReadSink& sink,
                                        const std::atomic<bool>& stop) { read(sink, stop); })
{
}

CardFeed::CardFeed(std::vector<FeedPart> parts, unsigned threads, ReadPart read) : read_(std::move(read))
{
    if (parts.empty())
        parts.emplace_back();
    for (const FeedPart& p : parts)
        parts_.push_back(std::make_unique<Part>(p, parts_.size()));
    threads = std::max(1U, std::min<unsigned>(threads, static_cast<unsigned>(parts_.size())));
    // A part in hand for each thread while the earliest waits to be taken: when the
    // writing is slower than the reading, that is what memory holds.
    ahead_ = static_cast<std::size_t>(threads) + 1;
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

CardFeed::~CardFeed()
{
    stop();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
}

void CardFeed::work()
{
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] {
                while (assigned_ < parts_.size() && parts_[assigned_]->dropped)
                    ++assigned_;
                return stopped_.load() || assigned_ == parts_.size() || assigned_ < current_ + ahead_;
            });
            if (stopped_.load() || assigned_ == parts_.size())
                return;
            index = assigned_++;
            parts_[index]->started = true;
            ++partsRead_;
        }
        readPart(index);
    }
}

void CardFeed::readPart(std::size_t index)
{
    Part& part = *parts_[index];
    std::exception_ptr thrown;
    std::size_t then = none;
    try {
        Bounds bounds(*this, index);
        Sink sink(*this, part);
        read_(index, bounds, sink, part.stop);
        sink.flush();
        then = bounds.then();
    } catch (...) {
        thrown = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    part.done = true;
    part.then = then;
    part.thrown = thrown;
    changed_.notify_all();
}

void CardFeed::put(Part& part, std::vector<FeedItem>&& items)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return part.dropped || stopped_.load()
               || (part.queued < mostItems && (part.index == current_ || queuedAhead_ < mostItems));
    });
    if (part.dropped || stopped_.load())
        return;
    part.queued += items.size();
    if (part.index != current_)
        queuedAhead_ += items.size();
    part.queue.push_back(std::move(items));
    changed_.notify_all();
}

void CardFeed::drop(std::size_t index)
{
    Part& part = *parts_[index];
    if (part.dropped)
        return;
    part.dropped = true;
    part.stop = true;
    queuedAhead_ -= part.queued;
    part.queue.clear();
    part.queued = 0;
    ++partsDropped_;
    changed_.notify_all();
}

bool CardFeed::next(FeedItem& item)
{
    return next(item, std::chrono::steady_clock::time_point::max()) == Next::item;
}

CardFeed::Next CardFeed::next(FeedItem& item, std::chrono::steady_clock::time_point until)
{
    FeedItem* at = nullptr;
    const Next got = nextInPlace(at, until);
    if (got == Next::item)
        item = std::move(*at);
    return got;
}

CardFeed::Next CardFeed::nextInPlace(FeedItem*& item, std::chrono::steady_clock::time_point until)
{
    while (takenAt_ == taken_.size()) {
        std::unique_lock lock(mutex_);
        Part* part = parts_[current_].get();
        // A part no thread took before the stop never ends.
        const auto there = [&] { return !part->queue.empty() || part->done || (stopped_.load() && !part->started); };
        if (until == std::chrono::steady_clock::time_point::max())
            changed_.wait(lock, there);
        else if (!changed_.wait_until(lock, until, there))
            return Next::later;
        if (!part->queue.empty()) {
            taken_ = std::move(part->queue.front());
            takenAt_ = 0;
            part->queue.pop_front();
            part->queued -= taken_.size();
            changed_.notify_all();
            continue;
        }
        if (!part->done)
            return Next::ended;
        if (part->thrown)
            std::rethrow_exception(std::exchange(part->thrown, nullptr));
        if (stopped_.load())
            return Next::ended;
        if (part->then == none) {
            // The file ended in this part: every later one began inside it.
            for (std::size_t passed = current_ + 1; passed < parts_.size(); ++passed)
                drop(passed);
            return Next::ended;
        }
        // The parts between began inside a card of this one, which read on through them.
        for (std::size_t passed = current_ + 1; passed < part->then; ++passed)
            drop(passed);
        current_ = part->then;
        // What the new part holds was counted as ahead.
        queuedAhead_ -= parts_[current_]->queued;
        changed_.notify_all();
    }
    item = &taken_[takenAt_++];
    return Next::item;
}

void CardFeed::stop()
{
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    for (const std::unique_ptr<Part>& part : parts_)
        part->stop = true;
    changed_.notify_all();
}
