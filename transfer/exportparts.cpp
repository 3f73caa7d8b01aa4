#include "transfer/exportparts.h"

#include "exchange/csvwriter.h"
#include "store/bulk/bulkread.h"
#include "store/bulk/telkeyruns.h"
#include "transfer/fileerror.h"
#include "transfer/tablebulk.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Enough cards that a part's reading and writing outweigh handing it over, few enough
// that the parts in hand stay a few megabytes.
constexpr std::int64_t cardsPerPart = 2048;
// Each walker holds about 3 MiB (its page caches and parts); the writing thread keeps
// up with six.
constexpr unsigned mostWalkers = 6;
constexpr std::size_t partsPerWalker = 2;   // in hand at once: one walked, one waiting

using Readers = std::vector<std::unique_ptr<bulkload::BulkReader>>;

class StreamRows final : public bulkload::RowSource {
public:
    Retcode next(bool& more) override { return stream.next(more); }
    const bulkload::StoredRow& row() const override { return stream.row(); }

    bulkload::RowStream stream;
};

// A reading that failed: its status, the file and the engine's words.
struct Failure {
    Retcode status = stOk;
    std::string path, detail;

    void take(Retcode rc, const bulkload::BulkReader& reader)
    {
        status = rc;
        path = reader.failedPath();
        detail = reader.detail();
    }
};

struct Part {
    std::size_t number = 0;
    bool done = false;
    WalkResult result;
    std::string out;
    Failure failure;
};

void takeResult(WalkResult& into, WalkResult& part)
{
    into.cards += part.cards;
    into.entries += part.entries;
    into.mended += part.mended;
    into.leftOut += part.leftOut;
    into.cardNotes.insert(into.cardNotes.end(), std::make_move_iterator(part.cardNotes.begin()),
                          std::make_move_iterator(part.cardNotes.end()));
    into.telNotes.insert(into.telNotes.end(), std::make_move_iterator(part.telNotes.begin()),
                         std::make_move_iterator(part.telNotes.end()));
}

// Ends a reader when it goes out of scope; its failure's words stay for the report.
struct ReaderEnd {
    bulkload::BulkReader& reader;
    ~ReaderEnd() { reader.end(); }
};

// Readers of the same state of both files as the read already begun, one to find the
// parts' bounds and one for each walker: none when another reader could see a later
// state, or fewer than two walkers' can be had.
Readers walkersReaders(const std::string& cardsPath, const std::string& telPath)
{
    Readers readers;
    const unsigned wanted = 1 + std::min(mostWalkers, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < wanted; ++i) {
        auto walker = std::make_unique<bulkload::BulkReader>();
        // A writer waiting to commit keeps new readers out: the walkers begun will do.
        if (walker->begin(cardsPath, telPath) != stOk)
            break;
        bool same = false;
        if (walker->othersSeeThisState(same) != stOk || !same)
            return {};
        walker->useSmallCache();
        readers.push_back(std::move(walker));
    }
    if (readers.size() < 3)
        readers.clear();
    return readers;
}

// Card-number ranges for counting the entries of CSV rows: any parting of the card
// numbers gives the same most, so equal stretches of the span TEL's rows cover, known at
// once, where the parts' bounds are known only as the cards are read.
std::vector<bulkload::CardRange> countRanges(bulkload::BulkReader& reader, std::size_t walkers, Failure& failure)
{
    std::int64_t lowest = 0, highest = 0;
    bool any = false;
    if (const Retcode rc = reader.telCardNoSpan(lowest, highest, any); rc != stOk) {
        failure.take(rc, reader);
        return {};
    }
    std::vector<bulkload::CardRange> ranges;
    if (!any)
        return ranges;
    const std::int64_t pieces = static_cast<std::int64_t>(walkers) * 8;
    const std::int64_t step = (highest - lowest) / pieces + 1;
    for (std::int64_t from = lowest; from <= highest; from += step)
        ranges.push_back({from, from + step});
    return ranges;
}

// The walkers and the parts they share. The first reader finds the parts' bounds while
// the others count the entries of CSV rows; once every count is in, the walkers walk
// parts in turn as their bounds are known. The parts come back to the writing thread in
// order, and are walked no further ahead than the parts in hand.
class Walkers {
public:
    // counts are the ranges left to count, most the entries of a CSV row so far.
    Walkers(const Readers& readers, std::vector<bulkload::CardRange> counts, std::size_t most, ExportFormat format,
            const std::string& cardsPath, const std::string& telPath)
        : readers_(readers), counts_(std::move(counts)), format_(format), cardsPath_(cardsPath), telPath_(telPath),
          most_(most), ring_((readers.size() - 1) * partsPerWalker)
    {
        // Only CSV rows need the count.
        if (format != ExportFormat::csv)
            counting_ = counted_ = counts_.size();
    }
    ~Walkers() { stop(); }

    void start()
    {
        threads_.emplace_back([this] { findBounds(*readers_.front()); });
        for (std::size_t i = 1; i < readers_.size(); ++i)
            threads_.emplace_back([this, i] { walk(*readers_[i]); });
    }
    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

    // The most entries of a card, once every range is counted; false when a count failed.
    bool entryColumns(std::size_t& most, Failure& failure)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return counted_ == counts_.size() || countFailure_.status != stOk; });
        most = most_;
        failure = countFailure_;
        return failure.status == stOk;
    }
    // Part number, once walked, to be given back with done; nothing when the cards ended
    // before it, or when finding the bounds failed (failure then says how).
    Part* part(std::size_t number, Failure& failure)
    {
        Part& part = ring_[number % ring_.size()];
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return boundsFailure_.status != stOk || (part.done && part.number == number)
                   || (boundsFound_ && number > bounds_.size());
        });
        failure = boundsFailure_;
        return failure.status == stOk && part.done && part.number == number ? &part : nullptr;
    }
    void done(std::size_t number)
    {
        {
            const std::lock_guard lock(mutex_);
            ring_[number % ring_.size()].done = false;
            written_ = number + 1;
        }
        changed_.notify_all();
    }

private:
    // With the lock held: whether there is a part number and its range is known, and the
    // range.
    bool rangeOf(std::size_t number, bulkload::CardRange& range) const
    {
        if (number > bounds_.size() || (number == bounds_.size() && !boundsFound_))
            return false;
        range = {};
        if (number > 0)
            range.from = bounds_[number - 1];
        if (number < bounds_.size())
            range.to = bounds_[number];
        return true;
    }

    void findBounds(bulkload::BulkReader& reader)
    {
        const ReaderEnd end{reader};
        const Retcode rc = reader.cardNoBounds(cardsPerPart, [&](std::int64_t bound) {
            {
                const std::lock_guard lock(mutex_);
                if (stopped_)
                    return false;
                bounds_.push_back(bound);
            }
            changed_.notify_all();
            return true;
        });
        {
            const std::lock_guard lock(mutex_);
            if (rc != stOk)
                boundsFailure_.take(rc, reader);
            boundsFound_ = true;
        }
        changed_.notify_all();
    }

    void walk(bulkload::BulkReader& reader)
    {
        // Each reader ends as soon as its walker has done, on its own thread.
        const ReaderEnd end{reader};
        if (!count(reader))
            return;
        CardWalk walk(format_, most_, cardsPath_, telPath_);
        bulkload::TelKeyRuns keyRuns;   // ends before its reader
        bool inKeyRuns = false;
        const Retcode begun = keyRuns.begin(reader, inKeyRuns);
        for (;;) {
            std::size_t number = 0;
            bulkload::CardRange range;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return stopped_ || boundsFailure_.status != stOk || (boundsFound_ && handedOut_ > bounds_.size())
                           || (handedOut_ < written_ + ring_.size() && rangeOf(handedOut_, range));
                });
                if (stopped_ || boundsFailure_.status != stOk || !rangeOf(handedOut_, range))
                    return;
                number = handedOut_++;
            }
            Part& part = ring_[number % ring_.size()];
            part.result.clear();
            part.out.clear();
            part.failure = {};
            StreamRows byIndex;
            Retcode rc = begun;
            if (rc == stOk)
                rc = inKeyRuns ? keyRuns.startRange(range) : reader.telRowsByCardIn(range, byIndex.stream);
            bulkload::RowSource& tel = inKeyRuns ? static_cast<bulkload::RowSource&>(keyRuns) : byIndex;
            bool stopped = false;
            if (rc == stOk)
                rc = walk.walk([&](const CardWalk::Visit& visit) { return reader.readCardRowsIn(range, visit); }, tel,
                               part.result, part.out, {}, stopped);
            if (rc != stOk)
                part.failure.take(rc, reader);
            {
                const std::lock_guard lock(mutex_);
                part.number = number;
                part.done = true;
            }
            changed_.notify_all();
        }
    }

    // Counts ranges until all are; false when walking is not to follow.
    bool count(bulkload::BulkReader& reader)
    {
        std::unique_lock lock(mutex_);
        while (counting_ < counts_.size() && !stopped_ && countFailure_.status == stOk) {
            const bulkload::CardRange range = counts_[counting_++];
            lock.unlock();
            std::int64_t most = 0;
            const Retcode rc = reader.mostTelRowsOfACardIn(range, most);
            lock.lock();
            if (rc != stOk) {
                countFailure_.take(rc, reader);
                break;
            }
            most_ = std::max(most_, static_cast<std::size_t>(most));
            ++counted_;
        }
        changed_.notify_all();
        changed_.wait(lock, [&] { return stopped_ || counted_ == counts_.size() || countFailure_.status != stOk; });
        return !stopped_ && countFailure_.status == stOk;
    }

    const Readers& readers_;   // the first finds the bounds, the others walk
    const std::vector<bulkload::CardRange> counts_;
    const ExportFormat format_;
    const std::string& cardsPath_;
    const std::string& telPath_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t counting_ = 0, counted_ = 0, most_ = 0;
    Failure countFailure_;
    std::vector<std::int64_t> bounds_;   // part n runs from bound n - 1 to before bound n
    bool boundsFound_ = false;
    Failure boundsFailure_;
    std::vector<Part> ring_;
    std::size_t handedOut_ = 0, written_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

bool exportInParts(bulkload::TableReader& reader, const std::string& cardsPath, const std::string& telPath,
                   ExportFormat format, OutputFile& output, WalkResult& result, bool& cancelled, std::string& error,
                   const TransferProgress& progress, Retcode& rc)
{
    if (isServerCardFile(cardsPath))
        return false;
    // Without the index each part's entries would be sorted from the whole table.
    bool indexed = false;
    if (reader.hasTelCardIndex(indexed) != stOk || !indexed)
        return false;
    // Begun while reader's read holds the files, so that in rollback mode no writer can
    // have committed in between.
    const Readers readers = walkersReaders(cardsPath, telPath);
    if (readers.empty())
        return false;
    bool severalParts = false;
    if (readers.front()->moreCardsThan(cardsPerPart, severalParts) != stOk || !severalParts)
        return false;

    rc = stOk;
    if (progress && !progress(0, 0)) {
        cancelled = true;
        return true;
    }
    Failure failure;
    std::vector<bulkload::CardRange> counts;
    std::int64_t most = 0;
    if (format == ExportFormat::csv) {
        bool known = false;
        if (const Retcode counted = readers.back()->mostTelRowsOfACardAtOnce(most, known); counted != stOk)
            failure.take(counted, *readers.back());
        else if (!known)
            counts = countRanges(*readers.back(), readers.size() - 1, failure);
        if (failure.status != stOk) {
            rc = failure.status;
            error = fileError(failure.path, rc, failure.detail);
            return true;
        }
    }
    Walkers walkers(readers, std::move(counts), static_cast<std::size_t>(most), format, cardsPath, telPath);
    walkers.start();
    std::size_t entryColumns = 0;
    if (!walkers.entryColumns(entryColumns, failure)) {
        rc = failure.status;
        error = fileError(failure.path, rc, failure.detail);
        return true;
    }
    std::string header;
    if (format == ExportFormat::csv)
        header = exchange::csvHeader(entryColumns);
    if (!output.write(header, error)) {
        rc = stIoError;
        return true;
    }
    for (std::size_t number = 0;; ++number) {
        Part* const part = walkers.part(number, failure);
        if (failure.status != stOk) {
            rc = failure.status;
            error = fileError(failure.path, rc, failure.detail);
            return true;
        }
        if (!part)
            return true;
        if (part->failure.status != stOk) {
            rc = part->failure.status;
            error = fileError(part->failure.path, rc, part->failure.detail);
            return true;
        }
        takeResult(result, part->result);
        if (!output.write(part->out, error)) {
            rc = stIoError;
            return true;
        }
        walkers.done(number);
        if (progress && !progress(result.cards, 0)) {
            cancelled = true;
            return true;
        }
    }
}
