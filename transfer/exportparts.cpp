#include "transfer/exportparts.h"

#include "exchange/csvwriter.h"
#include "store/bulk/bulkread.h"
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
constexpr unsigned mostWalkers = 4;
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

// Readers of the same state of both files as the read already begun, one for each
// walker: none when another reader could see a later state, or fewer than two can be had.
Readers walkersReaders(const std::string& cardsPath, const std::string& telPath)
{
    Readers readers;
    const unsigned wanted = std::min(mostWalkers, std::thread::hardware_concurrency());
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
    if (readers.size() < 2)
        readers.clear();
    return readers;
}

// The walkers and the parts they share. Each walker first counts the entries of parts
// (for CSV), then, once every part is counted, walks parts in turn; the parts come back
// to the writing thread in order, and are walked no further ahead than the parts in hand.
class Walkers {
public:
    Walkers(const Readers& readers, std::vector<std::int64_t> bounds, ExportFormat format,
            const std::string& cardsPath, const std::string& telPath)
        : readers_(readers), bounds_(std::move(bounds)), parts_(bounds_.size() + 1), format_(format),
          cardsPath_(cardsPath), telPath_(telPath), ring_(readers.size() * partsPerWalker)
    {
        // Only CSV rows need the count.
        counting_ = counted_ = format == ExportFormat::csv ? 0 : parts_;
    }
    ~Walkers() { stop(); }

    void start()
    {
        for (const auto& reader : readers_)
            threads_.emplace_back([this, &reader] { walk(*reader); });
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

    std::size_t parts() const { return parts_; }
    // The most entries of a card, once every part is counted; false when a count failed.
    bool entryColumns(std::size_t& most, Failure& failure)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return counted_ == parts_ || countFailure_.status != stOk; });
        most = most_;
        failure = countFailure_;
        return failure.status == stOk;
    }
    // Part number, once walked; given back with done.
    Part& part(std::size_t number)
    {
        Part& part = ring_[number % ring_.size()];
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return part.done && part.number == number; });
        return part;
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
    bulkload::CardRange rangeOf(std::size_t number) const
    {
        bulkload::CardRange range;
        if (number > 0)
            range.from = bounds_[number - 1];
        if (number < bounds_.size())
            range.to = bounds_[number];
        return range;
    }

    void walk(bulkload::BulkReader& reader)
    {
        if (!count(reader))
            return;
        CardWalk walk(format_, most_, cardsPath_, telPath_);
        for (;;) {
            std::size_t number = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return stopped_ || handedOut_ == parts_ || handedOut_ < written_ + ring_.size();
                });
                if (stopped_ || handedOut_ == parts_)
                    return;
                number = handedOut_++;
            }
            Part& part = ring_[number % ring_.size()];
            const bulkload::CardRange range = rangeOf(number);
            part.result.clear();
            part.out.clear();
            part.failure = {};
            StreamRows tel;
            Retcode rc = reader.telRowsByCardIn(range, tel.stream);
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

    // Counts parts until all are; false when walking is not to follow.
    bool count(bulkload::BulkReader& reader)
    {
        std::unique_lock lock(mutex_);
        while (counting_ < parts_ && !stopped_ && countFailure_.status == stOk) {
            const std::size_t number = counting_++;
            lock.unlock();
            std::int64_t most = 0;
            const Retcode rc = reader.mostTelRowsOfACardIn(rangeOf(number), most);
            lock.lock();
            if (rc != stOk) {
                countFailure_.take(rc, reader);
                break;
            }
            most_ = std::max(most_, static_cast<std::size_t>(most));
            ++counted_;
        }
        changed_.notify_all();
        changed_.wait(lock, [&] { return stopped_ || counted_ == parts_ || countFailure_.status != stOk; });
        return !stopped_ && countFailure_.status == stOk;
    }

    const Readers& readers_;
    const std::vector<std::int64_t> bounds_;   // part n runs from bound n - 1 to before bound n
    const std::size_t parts_;
    const ExportFormat format_;
    const std::string& cardsPath_;
    const std::string& telPath_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t counting_ = 0, counted_ = 0, most_ = 0;
    Failure countFailure_;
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
    std::vector<std::int64_t> bounds;
    if (readers.front()->cardNoBounds(cardsPerPart, bounds) != stOk || bounds.empty())
        return false;

    rc = stOk;
    if (progress && !progress(0, 0)) {
        cancelled = true;
        return true;
    }
    Walkers walkers(readers, std::move(bounds), format, cardsPath, telPath);
    walkers.start();
    std::size_t entryColumns = 0;
    Failure failure;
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
    for (std::size_t number = 0; number < walkers.parts(); ++number) {
        Part& part = walkers.part(number);
        if (part.failure.status != stOk) {
            rc = part.failure.status;
            error = fileError(part.failure.path, rc, part.failure.detail);
            return true;
        }
        takeResult(result, part.result);
        if (!output.write(part.out, error)) {
            rc = stIoError;
            return true;
        }
        walkers.done(number);
        if (progress && !progress(result.cards, 0)) {
            cancelled = true;
            return true;
        }
    }
    return true;
}
