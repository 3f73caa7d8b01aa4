#include "transfer/import.h"

#include "exchange/cardmapping.h"
#include "exchange/csvreader.h"
#include "exchange/vcardreader.h"
#include "store/engine/bcursor.h"
#include "store/engine/recordlocks.h"
#include "store/bulk/bulkload.h"
#include "store/bulk/bulkread.h"
#include "store/cards/cardsteps.h"
#include "store/cards/tablepath.h"
#include "exchange/encodingchoice.h"
#include "transfer/cardfeed.h"
#include "transfer/disposal.h"
#include "transfer/fileerror.h"
#include "transfer/filescan.h"
#include "transfer/inputfile.h"
#include "transfer/partreading.h"
#include "transfer/report.h"
#include "transfer/session.h"
#include "transfer/tablebulk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

namespace {

// Cards go in in batches, each one transaction of its own, so that the write lock is free
// between them and another user's write, waiting in the engine's busy wait, gets in.
// Each card is written as it comes from the reading. A batch is committed once it has
// held the lock for batchLongest, at once when another user says it waits (see
// waitingByte), and sooner when the reading keeps it waiting. A commit costs several
// syncs of each file: batches are as long as other users allow.
constexpr std::chrono::milliseconds batchLongest{1000};
// On a server, whose waiting users cannot be seen, every batch is short.
constexpr std::chrono::milliseconds serverBatch{250};
// How often an open batch looks for a waiting user.
constexpr std::chrono::milliseconds waitingCheck{20};
// The first batch is short, so that the first cards are in, and a table that cannot take
// them found out, at once.
constexpr std::size_t firstBatchRows = 2000;
// Rows of either table that go to the loader at a time: its statements take many rows
// each, and a chunk's TEL rows go in at a few places in the middle of TEL's key order
// (one for each entry number), where a few more at a time cost less each.
constexpr std::size_t chunkRows = 1000;
// A writer waiting for the lock tries again at least every 100 ms (SQLite's busy wait),
// so a gap longer than that lets it in for sure.
constexpr std::chrono::milliseconds gapBetweenBatches{120};
// How often a waiting user is looked for in a gap while one is there, and how often a
// full gap is left for those that do not say they wait (the sqlite3 tool with a busy
// timeout).
constexpr std::chrono::milliseconds waitingPoll{1};
constexpr std::chrono::seconds fullGapEvery{2};
// A dry run, which has no batches, tells its cards as often.
constexpr std::size_t reportChunk = 256;

void addCardNo(std::vector<std::pair<std::int32_t, std::int32_t>>& ranges, std::int32_t cardNo)
{
    if (!ranges.empty() && ranges.back().second + 1 == cardNo)
        ranges.back().second = cardNo;
    else
        ranges.emplace_back(cardNo, cardNo);
}

class CardWriter {
public:
    using Clock = std::chrono::steady_clock;

    // whole: every card in one transaction, committed by finish (see importFilesWhole).
    CardWriter(const std::string& cardsPath, bool dryRun, bool whole, ImportReport& report, ImportSummary& summary)
        : cardsPath_(cardsPath), dryRun_(dryRun), whole_(whole), report_(report), summary_(summary),
          telPath_(telPathFor(cardsPath)), loader_(bulkLoaderFor(cardsPath)), onServer_(isServerCardFile(cardsPath))
    {
        chunk_.reserve(chunkRows);
    }
    // Gone part way (an exception): the loader takes back what was not committed.
    ~CardWriter() = default;
    CardWriter(const CardWriter&) = delete;
    CardWriter& operator=(const CardWriter&) = delete;

    Retcode begin(std::string& error)
    {
        if (const Retcode rc = checkCardFilePath(cardsPath_, error); rc != stOk)
            return rc;
        if (dryRun_)
            return lookOnly(error);
        if (const Retcode rc = session_.check(cardsPath_, error); rc != stOk)
            return rc;
        cursor_ = std::make_unique<BCursor>(&session_.db, cardsPath_.c_str(), 0, 0);
        if (!cursor_->isOpen) {
            error = fileError(cardsPath_, cursor_->status);
            return cursor_->status;
        }
        return stOk;
    }

    // Writes the card in the open batch (beginning one when none is), and commits the
    // batch once it has held the write lock for its time; false when the import cannot
    // go on (failure() and error() say why).
    // place: where the report speaks of the card, if it does.
    bool add(exchange::MappedCard&& card, std::size_t file, long line, std::size_t place)
    {
        if (dryRun_) {
            wouldWrite({std::move(card), file, line, place});
            return true;
        }
        if (!batchOpen_ && !openBatch()) {
            ++summary_.notImported;   // the card at hand, which no batch holds
            return false;
        }
        if (!write(card, file, line, place))
            return false;
        if (whole_)
            return true;
        if (written_ == 0 && batchRows_ >= firstBatchRows)
            return commit();
        return !batchDue() || commit();
    }

    // When the open batch looks again whether it is due, if the next card is not there
    // by then; Clock::time_point::max() when no batch is open.
    Clock::time_point nextLook() const
    {
        return batchOpen_ && !whole_ ? std::min(batchEnd_, nextWaitingCheck_) : Clock::time_point::max();
    }
    // Commits the open batch if it is due; false as for add.
    bool look() { return !batchOpen_ || whole_ || !batchDue() || commit(); }

    // Writes what is left; false as for add.
    bool finish()
    {
        if (!dryRun_)
            return !batchOpen_ || commit();
        // Told last, so that the report says all the rest too.
        if (lastCardHeld_)
            return fail(stRecordLocked, fileError(cardsPath_, stRecordLocked, "another user holds the last card"));
        return true;
    }

    // A cancel: the cards not yet committed are dropped.
    void abandon()
    {
        loader_->rollback();
        loaderOpen_ = false;
        dropBatch();
    }

    bool failed() const { return failure_ != stOk; }
    Retcode failure() const { return failure_; }
    const std::string& error() const { return error_; }

private:
    struct Pending {
        exchange::MappedCard card;
        std::size_t file;
        long line;
        std::size_t place;
    };
    // A card written in the open batch, as the report and the summary will tell it.
    struct Written {
        std::size_t file;
        std::size_t place;
        std::int32_t cardNo;
        int entries;
        int movedToNotes;
    };

    // A dry run reads, in one short read transaction that writes nothing and makes no
    // lock file, what the writing would meet: the card numbers taken, TEL rows left
    // behind by cards deleted without their entries, another user's lock on the last card.
    Retcode lookOnly(std::string& error)
    {
        const auto leftBehind = [&](std::int32_t cardNo, std::int64_t entryNo) {
            leftBehind_.insert(telKey(cardNo, entryNo));
        };
        Retcode rc = stOk;
        std::string failedPath, detail;
        if (isServerCardFile(cardsPath_)) {
            // The server's reader has no such questions; its rows are walked instead.
            const auto reader = bulkReaderFor(cardsPath_);
            rc = reader->begin(cardsPath_, telPathFor(cardsPath_));
            if (rc == stOk)
                rc = reader->readCards([&](const bulkload::CardValues& c) {
                    highestCard_ = std::max(highestCard_, c.cardNo);
                    return true;
                });
            if (rc == stOk)
                rc = reader->readTels([&](const bulkload::TelValues& t) {
                    if (t.cardNo > highestCard_)
                        leftBehind(t.cardNo, t.entryNo);
                    return true;
                });
            failedPath = reader->failedPath();
            detail = reader->detail();
            reader->end();
        } else {
            bulkload::BulkReader reader;
            std::int32_t highestTel = 0;
            rc = reader.begin(cardsPath_, telPathFor(cardsPath_));
            if (rc == stOk)
                rc = reader.highestCardNos(highestCard_, highestTel);
            if (rc == stOk && highestTel > highestCard_)
                rc = reader.readTelKeysAbove(highestCard_, leftBehind);
            failedPath = reader.failedPath();
            detail = reader.detail();
            reader.end();
            // The record locks of a server's tables are its own; only a file's are seen.
            if (rc == stOk && highestCard_ > 0) {
                rc = store_detail::lockIsHeld(cardsPath_, static_cast<std::uint32_t>(highestCard_), lastCardHeld_);
                failedPath = cardsPath_;
                detail.clear();
            }
        }
        if (rc != stOk) {
            error = fileError(failedPath, rc, detail);
            return rc;
        }
        next_ = std::int64_t{highestCard_} + 1;
        return stOk;
    }

    static std::uint64_t telKey(std::int32_t cardNo, std::int64_t entryNo)
    {
        return (std::uint64_t{static_cast<std::uint32_t>(cardNo)} << 16) | static_cast<std::uint16_t>(entryNo);
    }

    // What the writing would do with the card: number it, or refuse it as the writing does
    // (a number whose TEL rows are left behind is not tried again).
    void wouldWrite(const Pending& p)
    {
        if (next_ > std::numeric_limits<std::int32_t>::max()) {
            refuse(p.file, p.line, p.card.name, p.place, fileError(cardsPath_, stValueOutOfRange, "no card number is left"));
        } else {
            const auto cardNo = static_cast<std::int32_t>(next_++);
            const auto taken = std::find_if(p.card.entries.begin(), p.card.entries.end(), [&](const auto& entry) {
                return leftBehind_.count(telKey(cardNo, entry.entryNo)) != 0;
            });
            if (taken != p.card.entries.end()) {
                refuse(p.file, p.line, p.card.name, p.place,
                       fileError(telPathFor(cardsPath_), stKeyViolation,
                                 "entry " + std::to_string(taken->entryNo) + " of card number " + std::to_string(cardNo)
                                     + " is there already, left behind by a card deleted without its entries"));
            } else {
                report_.numbered(p.place, cardNo);
                ++summary_.imported;
                summary_.entries += static_cast<long>(p.card.entries.size());
                summary_.movedToNotes += p.card.movedToNotes;
            }
        }
        settleRefused();
        if (report_.pending() >= reportChunk)
            report_.writeOut();
    }

    // Whether another user says it waits for either table file.
    bool someoneWaits() const
    {
        bool held = false;
        for (const std::string* path : {&cardsPath_, &telPath_})
            if (store_detail::lockIsHeld(*path, store_detail::waitingByte, held) == stOk && held)
                return true;
        return false;
    }

    // The open batch has held the lock long enough, or someone waits for it.
    bool batchDue()
    {
        const auto now = Clock::now();
        if (now >= batchEnd_)
            return true;
        if (onServer_ || now < nextWaitingCheck_)
            return false;
        nextWaitingCheck_ = now + waitingCheck;
        return someoneWaits();
    }

    // Leaves other users' writes a way in before the next batch: a gap while any of them
    // says it waits and until it is through, else a full gap now and then for programs
    // that do not say so (the sqlite3 tool). On a server a full gap every time.
    void leaveGap()
    {
        const auto until = lastCommit_ + gapBetweenBatches;
        if (onServer_ || lastCommit_ - lastFullGap_ >= fullGapEvery) {
            std::this_thread::sleep_until(until);
            lastFullGap_ = Clock::now();
            return;
        }
        while (Clock::now() < until && someoneWaits())
            std::this_thread::sleep_for(waitingPoll);
    }

    // Draws the batch's first card number the way every user does, under the lock on the
    // last card, and begins the batch's transaction.
    bool openBatch()
    {
        if (written_ > 0 && !whole_)
            leaveGap();
        std::int32_t drawn = 0;
        Retcode failed = stOk;
        const StatusCheck check = [&](int code) {
            if (code != stOk && failed == stOk)
                failed = static_cast<Retcode>(code);
            return code == stOk;
        };
        if (!cardsteps::allocateCardNo(*cursor_, check, drawn))
            return fail(failed,
                        fileError(cardsPath_, failed, failed == stRecordLocked ? "another user holds the last card" : ""));

        const auto started = Clock::now();
        if (written_ == 0)
            lastFullGap_ = started;
        const Retcode begun = loaderOpen_ ? loader_->beginBatch() : loader_->begin(cardsPath_, telPathFor(cardsPath_));
        if (begun != stOk)
            return failLoader(begun);
        loaderOpen_ = true;
        // A program that takes no record locks may have added cards since.
        std::int32_t highest = 0;
        if (const Retcode rc = loader_->highestCardNo(highest); rc != stOk)
            return failLoader(rc);
        if (const Retcode rc = loader_->highestTelCardNo(highestTel_); rc != stOk)
            return failLoader(rc);
        next_ = std::max<std::int64_t>(drawn, std::int64_t{highest} + 1);
        batchOpen_ = true;
        batchEnd_ = started + (onServer_ ? serverBatch : batchLongest);
        nextWaitingCheck_ = started + waitingCheck;
        return true;
    }

    bool write(exchange::MappedCard& card, std::size_t file, long line, std::size_t place)
    {
        if (next_ > std::numeric_limits<std::int32_t>::max()) {
            refuse(file, line, card.name, place, fileError(cardsPath_, stValueOutOfRange, "no card number is left"));
            return true;
        }
        const auto cardNo = static_cast<std::int32_t>(next_++);
        card.card.cardNo = cardNo;
        for (auto& entry : card.entries)
            entry.cardNo = cardNo;
        const Written written{file, place, cardNo, static_cast<int>(card.entries.size()), card.movedToNotes};
        batchRows_ += 1 + card.entries.size();
        // Only a number that TEL rows already name (left behind by a card deleted
        // without its entries) can make a card fail halfway; such a card is written at
        // once in a group of its own that can be taken back, and its number is not tried
        // again. The others go in many at a time, and a failure then is one of the
        // files: the whole batch is taken back.
        if (cardNo > highestTel_) {
            batch_.push_back(written);
            chunkEntries_ += card.entries.size();
            chunkChecked_ = chunkChecked_ && card.checked;
            chunk_.push_back(std::move(card));
            return chunk_.size() < chunkRows && chunkEntries_ < chunkRows ? true : writeChunk();
        }
        // In the batch from here on: a failure that takes the batch back counts it too.
        batch_.push_back(written);
        if (const Retcode rc = loader_->beginGroup(); rc != stOk)
            return failLoader(rc);
        Retcode rc = loader_->addCard(card.card);
        for (auto entry = card.entries.begin(); rc == stOk && entry != card.entries.end(); ++entry)
            rc = loader_->addTel(*entry);
        if (rc == stOk)
            rc = loader_->keepGroup();
        if (rc == stOk)
            return true;
        if (rc != stKeyViolation)
            return failLoader(rc);
        batch_.pop_back();
        const std::string why = fileError(loader_->failedPath(), rc, loader_->detail());
        loader_->dropGroup();
        refuse(file, line, card.name, place, why);
        return true;
    }

    bool writeChunk()
    {
        if (chunk_.empty())
            return true;
        Retcode rc = stOk;
        if (chunkChecked_) {
            // The rows are bound where they stand, and freed off this thread.
            checkedView_.clear();
            for (const exchange::MappedCard& c : chunk_)
                checkedView_.push_back({&c.card, c.entries.data(), c.entries.size()});
            rc = loader_->addCheckedCards(checkedView_);
        } else {
            // A row the mapping did not find to keep the rules is refused as the loader
            // refuses any row.
            std::vector<bulkload::CardValues> cards;
            std::vector<bulkload::TelValues> tels;
            for (const exchange::MappedCard& c : chunk_) {
                cards.push_back(c.card);
                tels.insert(tels.end(), c.entries.begin(), c.entries.end());
            }
            rc = loader_->addCards(cards);
            if (rc == stOk)
                rc = loader_->addTels(tels);
        }
        dropChunk();
        return rc == stOk || failLoader(rc);
    }

    void dropChunk()
    {
        disposal_.drop(std::move(chunk_));
        chunk_ = std::vector<exchange::MappedCard>();
        chunk_.reserve(chunkRows);
        chunkEntries_ = 0;
        chunkChecked_ = true;
    }

    // Commits the open batch and tells what became of its cards.
    bool commit()
    {
        if (!writeChunk())
            return false;
        if (const Retcode rc = loader_->commitBatch(); rc != stOk)
            return failLoader(rc);
        lastCommit_ = Clock::now();
        batchOpen_ = false;
        batchRows_ = 0;
        for (const Written& w : batch_) {
            addCardNo(summary_.perFile[w.file].cardNos, w.cardNo);
            report_.numbered(w.place, w.cardNo);
            ++written_;
            ++summary_.imported;
            summary_.entries += w.entries;
            summary_.movedToNotes += w.movedToNotes;
        }
        settleRefused();
        // Every card read so far is now decided: written, or reported as not imported.
        for (ImportedFile& file : summary_.perFile) {
            file.through = file.cards;
            file.reportedThrough = file.notImported;
        }
        summary_.written = written_;
        batch_.clear();
        if (!whole_)
            report_.writeOut();
        return true;
    }

    void refuse(std::size_t file, long line, const std::string& name, std::size_t place, const std::string& why)
    {
        report_.refused(place, summary_.perFile[file].name, line, name, why);
        ++summary_.notImported;
        refusedInBatch_.resize(summary_.perFile.size(), 0);
        ++refusedInBatch_[file];
    }

    // The cards refused in the open batch count as not imported in their files.
    void settleRefused()
    {
        for (std::size_t f = 0; f < refusedInBatch_.size(); ++f)
            summary_.perFile[f].notImported += refusedInBatch_[f];
        refusedInBatch_.clear();
    }

    void dropBatch()
    {
        batchOpen_ = false;
        batchRows_ = 0;
        batch_.clear();
        dropChunk();
        refusedInBatch_.clear();
    }

    bool failLoader(Retcode status) { return fail(status, fileError(loader_->failedPath(), status, loader_->detail())); }

    // The batch is taken back (or was never begun); its cards are not imported.
    bool fail(Retcode status, std::string why)
    {
        loader_->rollback();
        loaderOpen_ = false;
        failure_ = status;
        error_ = std::move(why);
        summary_.notImported += static_cast<long>(batch_.size());
        dropBatch();
        return false;
    }

    std::string cardsPath_;
    bool dryRun_;
    bool whole_;
    ImportReport& report_;
    ImportSummary& summary_;
    const std::string telPath_;
    StoreSession session_;
    std::unique_ptr<BCursor> cursor_;
    std::unique_ptr<bulkload::TableLoader> loader_;
    bool onServer_;
    bool loaderOpen_ = false;
    // The open batch: its transaction, the cards written in it, the rows still to go in.
    bool batchOpen_ = false;
    Clock::time_point batchEnd_;
    Clock::time_point nextWaitingCheck_;
    std::size_t batchRows_ = 0;
    std::int32_t highestTel_ = 0;
    std::vector<Written> batch_;
    // The cards still to go in, as they came from the reading.
    std::vector<exchange::MappedCard> chunk_;
    std::size_t chunkEntries_ = 0;
    bool chunkChecked_ = true;   // every card of it checked as it was mapped
    std::vector<bulkload::CheckedCard> checkedView_;
    Disposal<std::vector<exchange::MappedCard>> disposal_;
    std::vector<long> refusedInBatch_;   // by file
    long written_ = 0;                   // cards committed
    Clock::time_point lastCommit_;
    Clock::time_point lastFullGap_;
    Retcode failure_ = stOk;
    std::string error_;
    // The next card number to give; a dry run's view of the tables.
    std::int64_t next_ = 1;
    std::int32_t highestCard_ = 0;
    std::unordered_set<std::uint64_t> leftBehind_;
    bool lastCardHeld_ = false;
};

// Where the import stands, in lines: those of the files already read, and of the one
// being read up to the card at hand.
class ImportProgress {
public:
    ImportProgress(const TransferProgress& progress, std::size_t files) : progress_(progress), files_(files) {}

    void startFile(std::size_t index, std::int64_t lines)
    {
        index_ = index;
        lines_ = std::max<std::int64_t>(1, lines);
    }
    // false once the user has asked to stop; asked no more after that.
    bool at(long line)
    {
        if (stopped_ || !progress_)
            return !stopped_;
        const std::int64_t done = static_cast<std::int64_t>(index_) * perFile
                                  + std::min<std::int64_t>(line, lines_) * perFile / lines_;
        stopped_ = !progress_(done, static_cast<std::int64_t>(files_) * perFile);
        return !stopped_;
    }
    bool stopped() const { return stopped_; }

private:
    // Each file counts the same, whatever its length: a share of the bar per file.
    static constexpr std::int64_t perFile = 1 << 20;
    const TransferProgress& progress_;
    std::size_t files_;
    std::size_t index_ = 0;
    std::int64_t lines_ = 1;
    bool stopped_ = false;
};

// Takes each card of the reading, in file order, to the writer, and tells the user what
// became of it. After a failure of the files it takes nothing more.
class ImportSink {
public:
    ImportSink(CardWriter& writer, std::size_t file, ImportReport& report, ImportSummary& summary,
               ImportProgress& progress)
        : writer_(writer), file_(file), name_(summary.perFile[file].name), report_(report), summary_(summary),
          progress_(progress)
    {
    }

    bool failed() const { return writer_.failed(); }

    void take(FeedItem& item)
    {
        switch (item.kind) {
        case FeedItem::Kind::warning: report_.fileNote(name_, item.text); break;
        case FeedItem::Kind::problem: problem(item.line, item.text); break;
        case FeedItem::Kind::card: card(item); break;
        }
    }

private:
    void problem(long line, const std::string& message)
    {
        if (!progress_.at(line))
            return;
        found();
        notImported();
        report_.refused(ImportReport::none, name_, line, "", message);
    }

    void card(FeedItem& item)
    {
        if (!progress_.at(item.line))
            return;
        found();
        if (writer_.failed()) {
            ++summary_.notImported;
            return;
        }
        const long line = item.line;
        summary_.linesPassedOver += item.linesPassedOver;
        exchange::MappedCard& card = item.card;
        std::vector<std::string> notes = std::move(item.warnings);
        notes.insert(notes.end(), std::make_move_iterator(card.reports.begin()),
                     std::make_move_iterator(card.reports.end()));
        card.reports.clear();
        const std::size_t place = report_.card(name_, line, card.name, std::move(notes));
        if (!card.usable) {
            report_.refused(place, name_, line, card.name, "");
            notImported();
            return;
        }
        (void)writer_.add(std::move(card), file_, line, place);   // a failure: the writer says so
    }

    void found()
    {
        ++summary_.cards;
        ++summary_.perFile[file_].cards;
    }
    void notImported()
    {
        ++summary_.notImported;
        ++summary_.perFile[file_].notImported;
    }

    CardWriter& writer_;
    std::size_t file_;
    const std::string name_;
    ImportReport& report_;
    ImportSummary& summary_;
    ImportProgress& progress_;
};

// How a run reads and writes: the options of every file, or of each file, and whether
// every card goes in in one transaction.
struct RunOptions {
    const exchange::ReadOptions* all = nullptr;
    const std::vector<exchange::ReadOptions>* perFile = nullptr;   // a file past its end: none
    bool whole = false;

    const exchange::ReadOptions& forFile(std::size_t index) const
    {
        static const exchange::ReadOptions none;
        return all ? *all : index < perFile->size() ? (*perFile)[index] : none;
    }
};

Retcode importAll(const std::string& cardsPath, const std::vector<std::string>& files, bool dryRun,
                  ImportReport& report, ImportSummary& summary, std::string& error, std::string& reading,
                  const TransferProgress& progress, const RunOptions& run)
{
    CardWriter writer(cardsPath, dryRun, run.whole, report, summary);
    if (const Retcode rc = writer.begin(error); rc != stOk)
        return rc;
    const auto failed = [&] {
        error = writer.error();
        return writer.failure();
    };

    ImportProgress position(progress, files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        const std::string& file = files[index];
        const exchange::ReadOptions& options = run.forFile(index);
        reading = file;
        InputFile input;
        std::string readError;
        // The file is read through once before any of its cards is written: what kind of
        // file it is, and what the readers must know of it as a whole. A file another
        // program is half way through writing (cut short, the rest yet to come) has the
        // time of that reading to show it; a change by then stops the import with
        // nothing of the file written. A change found later, while the cards are read,
        // stops it as any failure does: the batches written stay.
        InputFile::Outcome outcome = input.start(file, readError);
        FileScan scan;
        if (outcome == InputFile::Outcome::read) {
            if (input.whole())
                scanBytes(input.bytes(), scan);
            else
                outcome = scanFile(input, scan, readError);
        }
        if (outcome == InputFile::Outcome::read && !input.whole() && !streams(scan, options))
            outcome = input.readWhole(readError);
        switch (outcome) {
        case InputFile::Outcome::read:
            break;
        case InputFile::Outcome::unreadable:
            report.note(readError);
            ++summary.unreadableFiles;
            continue;
        case InputFile::Outcome::changed:
            // What was read may mix the old file with the new: none of it is taken.
            error = readError;
            return stIoError;
        }
        if (!input.stillAsRead(error))
            return stIoError;
        ++summary.files;
        ImportedFile read;
        read.name = file;
        summary.perFile.push_back(std::move(read));
        position.startFile(index, scan.lines);
        ImportSink sink(writer, summary.perFile.size() - 1, report, summary, position);
        {
            // The cards are read while the ones before are written.
            const std::unique_ptr<CardFeed> feed = feedCards(input, scan, options);
            for (FeedItem* item = nullptr;;) {
                const CardFeed::Next got = feed->nextInPlace(item, writer.nextLook());
                if (got == CardFeed::Next::ended)
                    break;
                // A slow reading does not keep the batch, and the write lock, from others.
                if (got == CardFeed::Next::later) {
                    (void)writer.look();   // a failure: the sink takes no more cards
                    continue;
                }
                sink.take(*item);
                if (position.stopped())
                    feed->stop();
            }
        }
        summary.perFile.back().readToEnd = !position.stopped();
        if (position.stopped()) {
            // The cards of the open batch are dropped; the batches committed stay (in one
            // transaction: there are none), and summary.written and perFile say which
            // cards they hold.
            summary.cancelled = true;
            writer.abandon();
            return stOk;
        }
        if (input.failure(error) != InputFile::Outcome::read || !input.stillAsRead(error))
            return stIoError;
        if (sink.failed())
            return failed();
    }
    reading.clear();
    if (!writer.finish())
        return failed();
    return stOk;
}

Retcode importRun(const std::string& cardsPath, const std::vector<std::string>& files, bool dryRun,
                  std::ostream& report, ImportSummary& summary, std::string& error,
                  const TransferProgress& progress, const RunOptions& run)
{
    summary = ImportSummary{};
    error.clear();
    std::string reading;
    ImportReport details(report);
    Retcode rc = stOk;
    // The writer is gone, and its transaction taken back, before either handler runs.
    try {
        rc = importAll(cardsPath, files, dryRun, details, summary, error, reading, progress, run);
    } catch (const std::bad_alloc&) {
        error = (reading.empty() ? std::string() : reading + ": ") + "not enough memory to import the cards";
        rc = stOutOfMemory;
    } catch (const std::exception& e) {
        error = (reading.empty() ? std::string() : reading + ": ") + "the import failed: " + e.what();
        rc = stIoError;
    }
    details.writeOut();
    return rc;
}

}  // namespace

Retcode importFiles(const std::string& cardsPath, const std::vector<std::string>& files, bool dryRun,
                    std::ostream& report, ImportSummary& summary, std::string& error,
                    const TransferProgress& progress, const exchange::ReadOptions& options)
{
    return importRun(cardsPath, files, dryRun, report, summary, error, progress, RunOptions{&options, nullptr, false});
}

Retcode importFilesWhole(const std::string& cardsPath, const std::vector<std::string>& files,
                         const std::vector<exchange::ReadOptions>& options, std::ostream& report,
                         ImportSummary& summary, std::string& error, const TransferProgress& progress)
{
    return importRun(cardsPath, files, false, report, summary, error, progress, RunOptions{nullptr, &options, true});
}

namespace {

std::string cardNoRanges(const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges)
{
    std::string text;
    for (const auto& [first, last] : ranges) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(first);
        if (last != first)
            text += "-" + std::to_string(last);
    }
    return text;
}

std::string cardSpan(long first, long last)
{
    return first == last ? "card " + std::to_string(first)
                         : "cards " + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

void reportWhatWentIn(const std::vector<std::string>& files, const ImportSummary& summary, std::ostream& out)
{
    std::size_t read = 0;
    for (const std::string& file : files) {
        if (read == summary.perFile.size() || summary.perFile[read].name != file) {
            out << file << ": none of its cards went in\n";
            continue;
        }
        const ImportedFile& f = summary.perFile[read++];
        if (f.through == 0 || f.cardNos.empty()) {
            out << file << ": none of its cards went in\n";
            continue;
        }
        out << file << ": " << (f.readToEnd && f.through == f.cards ? "all " : "") << cardSpan(1, f.through);
        if (f.readToEnd)
            out << " of " << f.cards;
        out << " went in (card numbers " << cardNoRanges(f.cardNos) << ")";
        if (f.reportedThrough > 0)
            out << ", less the " << f.reportedThrough << " reported as not imported";
        if (!f.readToEnd)
            out << "; the rest did not";
        else if (f.through < f.cards)
            out << "; " << cardSpan(f.through + 1, f.cards) << " did not";
        out << "\n";
    }
}
