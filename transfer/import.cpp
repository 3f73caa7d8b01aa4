#include "transfer/import.h"

#include "exchange/cardmapping.h"
#include "exchange/csvreader.h"
#include "exchange/textcodec.h"
#include "exchange/vcardreader.h"
#include "store/engine/bcursor.h"
#include "store/bulk/bulkload.h"
#include "store/cards/cardsteps.h"
#include "store/cards/tablepath.h"
#include "transfer/fileerror.h"
#include "transfer/inputfile.h"
#include "transfer/session.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// A vCard file begins (after a byte-order mark and blank lines) with BEGIN:VCARD; a
// UTF-16 one shows it as every other byte. Anything else is read as CSV.
bool isVCard(std::string_view bytes)
{
    if (exchange::hasUnicodeMark(bytes)) {
        std::string narrow;
        for (const char c : bytes.substr(2, 64))
            if (c != '\0')
                narrow += c;
        return isVCard(narrow);
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && startsWithNoCase(bytes.substr(start), "BEGIN:VCARD");
}

// The engine's own way to the next card number: one more than the last card, drawn
// under the lock on the last card that every user drawing a number takes.
Retcode drawCardNo(const std::string& cardsPath, std::int32_t& cardNo, std::string& error)
{
    StoreSession session;
    if (const Retcode rc = session.check(cardsPath, error); rc != stOk)
        return rc;
    BCursor cursor(&session.db, cardsPath.c_str(), 0, 0);
    if (!cursor.isOpen) {
        error = fileError(cardsPath, cursor.status);
        return cursor.status;
    }
    Retcode failed = stOk;
    const StatusCheck check = [&](int code) {
        if (code != stOk && failed == stOk)
            failed = static_cast<Retcode>(code);
        return code == stOk;
    };
    if (!cardsteps::allocateCardNo(cursor, check, cardNo)) {
        error = fileError(cardsPath, failed, failed == stRecordLocked ? "another user holds the last card" : "");
        return failed;
    }
    return stOk;
}

class CardWriter {
public:
    CardWriter(const std::string& cardsPath, bool dryRun) : cardsPath_(cardsPath), dryRun_(dryRun) {}

    Retcode begin(std::string& error)
    {
        if (dryRun_)
            return stOk;
        std::int32_t drawn = 0;
        if (const Retcode rc = drawCardNo(cardsPath_, drawn, error); rc != stOk)
            return rc;
        const auto failed = [&](Retcode status) {
            error = fileError(loader_.failedPath(), status, loader_.detail());
            return status;
        };
        if (const Retcode rc = loader_.begin(cardsPath_, telTablePath(cardsPath_)); rc != stOk)
            return failed(rc);
        // A program that takes no record locks may have added cards since.
        std::int32_t highest = 0;
        if (const Retcode rc = loader_.highestCardNo(highest); rc != stOk)
            return failed(rc);
        next_ = std::max<std::int64_t>(drawn, std::int64_t{highest} + 1);
        if (const Retcode rc = loader_.highestTelCardNo(highestTel_); rc != stOk)
            return failed(rc);
        return stOk;
    }

    enum class Outcome { written, refused, failed };
    // What made the import fail, after a write answered failed.
    Retcode failure() const { return failure_; }

    // Writes the card with its entries. refused: this card is not in the tables and the
    // import goes on; failed: the import cannot go on. why says which file and why.
    Outcome write(exchange::MappedCard& card, std::string& why)
    {
        if (next_ > std::numeric_limits<std::int32_t>::max()) {
            why = fileError(cardsPath_, stValueOutOfRange, "no card number is left");
            return Outcome::refused;
        }
        if (dryRun_)
            return Outcome::written;
        card.card.cardNo = static_cast<std::int32_t>(next_++);
        // Only a number that TEL rows already name (left behind by a card deleted without
        // its entries) can make a card fail halfway; such a card is written at once in a
        // group of its own that can be taken back, and its number is not tried again. The
        // others go in many at a time, and a failure then is one of the files: the whole
        // import is taken back.
        const bool mayMeetOldRows = card.card.cardNo <= highestTel_;
        if (!mayMeetOldRows) {
            for (auto& entry : card.entries) {
                entry.cardNo = card.card.cardNo;
                pendingTels_.push_back(std::move(entry));
            }
            pendingCards_.push_back(std::move(card.card));
            if (pendingCards_.size() >= pendingLimit)
                if (const Retcode rc = flush(); rc != stOk)
                    return fail(rc, why);
            return Outcome::written;
        }
        if (const Retcode rc = loader_.beginGroup(); rc != stOk)
            return fail(rc, why);
        Retcode rc = loader_.addCard(card.card);
        for (auto entry = card.entries.begin(); rc == stOk && entry != card.entries.end(); ++entry) {
            entry->cardNo = card.card.cardNo;
            rc = loader_.addTel(*entry);
        }
        if (rc == stOk)
            rc = loader_.keepGroup();
        if (rc == stOk)
            return Outcome::written;
        if (rc != stKeyViolation)
            return fail(rc, why);
        why = fileError(loader_.failedPath(), rc, loader_.detail());
        loader_.dropGroup();
        return Outcome::refused;
    }

    Retcode commit(std::string& error)
    {
        if (dryRun_)
            return stOk;
        if (const Retcode rc = flush(); rc != stOk) {
            error = fileError(loader_.failedPath(), rc, loader_.detail());
            loader_.rollback();
            return rc;
        }
        if (const Retcode rc = loader_.commit(); rc != stOk) {
            error = fileError(loader_.failedPath(), rc, loader_.detail());
            return rc;
        }
        return stOk;
    }

private:
    // Cards held back to go in many at a time.
    static constexpr std::size_t pendingLimit = 10000;

    Retcode flush()
    {
        Retcode rc = loader_.addCards(pendingCards_);
        if (rc == stOk)
            rc = loader_.addTels(pendingTels_);
        pendingCards_.clear();
        pendingTels_.clear();
        return rc;
    }

    Outcome fail(Retcode status, std::string& why)
    {
        failure_ = status;
        why = fileError(loader_.failedPath(), status, loader_.detail());
        loader_.rollback();
        return Outcome::failed;
    }

    std::string cardsPath_;
    bool dryRun_;
    bulkload::BulkLoader loader_;
    std::int64_t next_ = 1;
    std::int32_t highestTel_ = 0;
    Retcode failure_ = stOk;
    std::vector<bulkload::CardValues> pendingCards_;
    std::vector<bulkload::TelValues> pendingTels_;
};

std::string where(const std::string& file, long line)
{
    return file + ":" + std::to_string(line) + ": ";
}

// Takes each card as the reader finds it to the tables, and tells the user what became
// of it. After a failure of the files it takes nothing more.
// Where the import stands, in lines: those of the files already read, and of the one
// being read up to the card at hand.
class ImportProgress {
public:
    ImportProgress(const TransferProgress& progress, std::size_t files) : progress_(progress), files_(files) {}

    void startFile(std::size_t index, std::string_view bytes)
    {
        index_ = index;
        lines_ = progress_ ? std::max<std::int64_t>(1, std::count(bytes.begin(), bytes.end(), '\n')) : 1;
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

class ImportSink : public exchange::ReadSink {
public:
    ImportSink(CardWriter& writer, const std::string& file, std::ostream& report, ImportSummary& summary,
               ImportProgress& progress)
        : writer_(writer), file_(file), report_(report), summary_(summary), progress_(progress)
    {
    }

    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

    void warning(std::string text) override { report_ << file_ << ": " << text << "\n"; }

    void problem(exchange::ReadProblem problem) override
    {
        if (!progress_.at(problem.line))
            return;
        ++summary_.cards;
        ++summary_.notImported;
        report_ << where(file_, problem.line) << "card not imported: " << problem.message << "\n";
    }

    void contact(exchange::Contact contact) override
    {
        if (!progress_.at(contact.line))
            return;
        ++summary_.cards;
        if (failed()) {
            ++summary_.notImported;
            return;
        }
        const long line = contact.line;
        const std::vector<std::string> warnings = std::move(contact.warnings);
        exchange::MappedCard card = exchange::mapContact(std::move(contact));
        const auto at = [&] { return where(file_, line) + (card.name.empty() ? "" : card.name + ": "); };
        for (const std::string& text : warnings)
            report_ << at() << text << "\n";
        for (const std::string& text : card.reports)
            report_ << at() << text << "\n";
        if (!card.usable) {
            ++summary_.notImported;
            return;
        }
        std::string why;
        switch (writer_.write(card, why)) {
        case CardWriter::Outcome::written:
            ++summary_.imported;
            summary_.entries += static_cast<long>(card.entries.size());
            break;
        case CardWriter::Outcome::refused:
            report_ << at() << "card not imported: " << why << "\n";
            ++summary_.notImported;
            break;
        case CardWriter::Outcome::failed:
            failure_ = at() + why;
            ++summary_.notImported;
            break;
        }
    }

private:
    CardWriter& writer_;
    const std::string& file_;
    std::ostream& report_;
    ImportSummary& summary_;
    ImportProgress& progress_;
    std::string failure_;
};

}  // namespace

namespace {

Retcode importAll(const std::string& cardsPath, const std::vector<std::string>& files, bool dryRun,
                  std::ostream& report, ImportSummary& summary, std::string& error, std::string& reading,
                  const TransferProgress& progress)
{
    CardWriter writer(cardsPath, dryRun);
    if (const Retcode rc = writer.begin(error); rc != stOk)
        return rc;

    ImportProgress position(progress, files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        const std::string& file = files[index];
        reading = file;
        InputFile input;
        std::string readError;
        switch (input.open(file, readError)) {
        case InputFile::Outcome::read:
            break;
        case InputFile::Outcome::unreadable:
            report << readError << "\n";
            ++summary.unreadableFiles;
            continue;
        case InputFile::Outcome::changed:
            // What was read may mix the old file with the new: none of it is taken.
            error = readError;
            return stIoError;
        }
        ++summary.files;
        position.startFile(index, input.bytes());
        ImportSink sink(writer, file, report, summary, position);
        if (isVCard(input.bytes()))
            exchange::readVCards(input.bytes(), sink);
        else
            exchange::readCsv(input.bytes(), sink);
        if (position.stopped()) {
            // The writer takes back what it has written as it goes.
            summary.cancelled = true;
            return stOk;
        }
        if (sink.failed()) {
            error = sink.failure();
            return writer.failure();
        }
        if (!input.stillAsRead(error))
            return stIoError;
    }
    reading.clear();
    return writer.commit(error);
}

}  // namespace

Retcode importFiles(const std::string& cardsPath, const std::vector<std::string>& files, bool dryRun,
                    std::ostream& report, ImportSummary& summary, std::string& error,
                    const TransferProgress& progress)
{
    summary = ImportSummary{};
    error.clear();
    std::string reading;
    // The writer is gone, and its transaction taken back, before either handler runs.
    try {
        return importAll(cardsPath, files, dryRun, report, summary, error, reading, progress);
    } catch (const std::bad_alloc&) {
        error = (reading.empty() ? std::string() : reading + ": ") + "not enough memory to import the cards";
        return stOutOfMemory;
    } catch (const std::exception& e) {
        error = (reading.empty() ? std::string() : reading + ": ") + "the import failed: " + e.what();
        return stIoError;
    }
}
