#include "transfer/cardfeed.h"

#include <utility>

namespace {

// Items handed over at a time, and held at most: enough that the reading runs on while a
// batch is written, and little memory beside a batch.
constexpr std::size_t blockItems = 64;
constexpr std::size_t mostItems = 8192;

}  // namespace

// Maps each card as the reader finds it, and hands items over a block at a time.
class CardFeed::Sink : public exchange::ReadSink {
public:
    explicit Sink(CardFeed& feed) : feed_(feed) { block_.reserve(blockItems); }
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
        if (feed_.stopped_.load(std::memory_order_relaxed))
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
            feed_.put(std::move(block_));
        block_.clear();
        block_.reserve(blockItems);
    }

private:
    void add(FeedItem item)
    {
        if (feed_.stopped_.load(std::memory_order_relaxed))
            return;
        block_.push_back(std::move(item));
        if (block_.size() == blockItems)
            flush();
    }

    CardFeed& feed_;
    std::vector<FeedItem> block_;
};

CardFeed::CardFeed(Read read)
    : thread_([this, read = std::move(read)] { run(read); })
{
}

CardFeed::~CardFeed()
{
    stop();
    if (thread_.joinable())
        thread_.join();
}

void CardFeed::run(const Read& read)
{
    try {
        Sink sink(*this);
        read(sink, stopped_);
        sink.flush();
    } catch (...) {
        const std::lock_guard lock(mutex_);
        thrown_ = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

void CardFeed::put(std::vector<FeedItem>&& items)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queued_ < mostItems || stopped_.load(); });
    if (stopped_.load())
        return;
    queued_ += items.size();
    queue_.push_back(std::move(items));
    changed_.notify_all();
}

bool CardFeed::next(FeedItem& item)
{
    return next(item, std::chrono::steady_clock::time_point::max()) == Next::item;
}

CardFeed::Next CardFeed::next(FeedItem& item, std::chrono::steady_clock::time_point until)
{
    if (takenAt_ == taken_.size()) {
        std::unique_lock lock(mutex_);
        const auto there = [&] { return !queue_.empty() || ended_; };
        if (until == std::chrono::steady_clock::time_point::max())
            changed_.wait(lock, there);
        else if (!changed_.wait_until(lock, until, there))
            return Next::later;
        if (queue_.empty()) {
            if (thrown_)
                std::rethrow_exception(std::exchange(thrown_, nullptr));
            return Next::ended;
        }
        taken_ = std::move(queue_.front());
        takenAt_ = 0;
        queue_.pop_front();
        queued_ -= taken_.size();
        changed_.notify_all();
    }
    item = std::move(taken_[takenAt_++]);
    return Next::item;
}

void CardFeed::stop()
{
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}
