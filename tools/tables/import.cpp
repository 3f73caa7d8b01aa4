/*
 * Reads vCard and CSV files, maps each contact to a card and writes it, or in a dry run only
 * reports. Each file is read whole, its format told from its first bytes, and then parsed, mapped
 * and written card by card. One CardWriter serves all files and carries the next card number
 * along; it needs begin before the first write and commit after the last. An unreadable file or a
 * refused card is reported and counted and the run goes on, while a failed begin or commit is
 * returned as an error.
 */
#include "tools/tables/import.h"

#include "exchange/cardmapping.h"
#include "exchange/csvreader.h"
#include "exchange/vcardreader.h"
#include "store/bcursor.h"
#include "store/bdatabase.h"
#include "store/bengine.h"
#include "store/bulkload.h"
#include "store/cardsteps.h"
#include "store/tablepath.h"
#include "tools/tables/fileerror.h"
#include "tools/tables/inputfile.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <ostream>
#include <string_view>

namespace {

// Only text is folded to upper case, so prefix must be given in upper case: "begin:vcard" matches
// "BEGIN:VCARD", but no text would match a lower-case prefix.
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
    if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        std::string narrow;
        // Without its zero bytes ASCII text reads the same in both byte orders: B\0E\0 and \0B\0E
        // both become BE. The 64 bytes hold 32 UTF-16 units, enough for the 11 characters sought
        // and some blank space before them.
        for (const char c : bytes.substr(2, 64))
            if (c != '\0')
                narrow += c;
        return isVCard(narrow);
    }
    // On a view shorter than three bytes substr gives what there is, so the comparison fails
    // without a length test.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && startsWithNoCase(bytes.substr(start), "BEGIN:VCARD");
}

// The engine's own way to the next card number: one more than the last card, drawn
// under the lock on the last card that every user drawing a number takes.
Retcode drawCardNo(const std::string& cardsPath, std::int32_t& cardNo, std::string& error)
{
    // Engine, database and cursor live only for this call, so they are gone before the loader
    // begins. The number drawn is therefore a proposal, which CardWriter::begin checks again.
    BEngine engine(bEngineShared);
    if (!engine.isOpen) {
        error = fileError(cardsPath, engine.status);
        return engine.status;
    }
    BDatabase db(&engine);
    if (!db.isOpen()) {
        error = fileError(cardsPath, db.status);
        return db.status;
    }
    BCursor cursor(&db, cardsPath.c_str(), 0, 0);
    if (!cursor.isOpen) {
        error = fileError(cardsPath, cursor.status);
        return cursor.status;
    }
    Retcode failed = stOk;
    // Keeps the first failure, so that a later one does not hide the cause.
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

// Writes cards one group at a time within the loader's begin and commit, so a card that fails can
// be dropped with its entries while the earlier ones stay. In a dry run the loader is never
// called.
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
        // A drawn number of 12 with a highest card of 14 gives 15. The sum is made in 64 bits, so
        // a highest card of 2147483647 gives 2147483648, which write refuses, instead of
        // overflowing.
        next_ = std::max<std::int64_t>(drawn, std::int64_t{highest} + 1);
        return stOk;
    }

    // Empty when the card went in; else why not.
    std::string write(exchange::MappedCard& card)
    {
        if (next_ > std::numeric_limits<std::int32_t>::max())
            return statusText(stValueOutOfRange) + std::string(" (no card number is left)");
        if (dryRun_)
            return {};
        card.card.cardNo = static_cast<std::int32_t>(next_);
        // A number that failed (say, TEL rows a deleted card left behind under it) is not
        // tried again for the next card.
        const auto failed = [&](Retcode status) {
            loader_.dropGroup();
            ++next_;
            return fileError(loader_.failedPath(), status, loader_.detail());
        };
        // When no group could be begun there is none to drop, so this returns without failed and
        // the number stays for the next card.
        if (const Retcode rc = loader_.beginGroup(); rc != stOk)
            return fileError(loader_.failedPath(), rc, loader_.detail());
        if (const Retcode rc = loader_.addCard(card.card); rc != stOk)
            return failed(rc);
        for (auto& entry : card.entries) {
            // The entries can be tied to their card only here, where its number is known.
            entry.cardNo = card.card.cardNo;
            if (const Retcode rc = loader_.addTel(entry); rc != stOk)
                return failed(rc);
        }
        if (const Retcode rc = loader_.keepGroup(); rc != stOk)
            return failed(rc);
        ++next_;
        return {};
    }

    Retcode commit(std::string& error)
    {
        if (dryRun_)
            return stOk;
        if (const Retcode rc = loader_.commit(); rc != stOk) {
            error = fileError(loader_.failedPath(), rc, loader_.detail());
            return rc;
        }
        return stOk;
    }

private:
    std::string cardsPath_;
    bool dryRun_;
    bulkload::BulkLoader loader_;
    // The number for the next card, wide enough to stand one past the largest that fits. A dry run
    // leaves it at 1.
    std::int64_t next_ = 1;
};

std::string where(const std::string& file, long line)
{
    return file + ":" + std::to_string(line) + ": ";
}

}  // namespace

Retcode importFiles(const std::string& cardsPath, const std::vector<std::string>& files, bool dryRun,
                    std::ostream& report, ImportSummary& summary, std::string& error)
{
    summary = ImportSummary{};
    error.clear();
    CardWriter writer(cardsPath, dryRun);
    if (const Retcode rc = writer.begin(error); rc != stOk)
        return rc;

    for (const std::string& file : files) {
        std::string bytes, readError;
        if (!readInputFile(file, bytes, readError)) {
            report << readError << "\n";
            ++summary.unreadableFiles;
            continue;
        }
        ++summary.files;
        exchange::ReadResult read = isVCard(bytes) ? exchange::readVCards(bytes) : exchange::readCsv(bytes);
        // The raw bytes are not used after parsing. clear alone would keep the memory while the
        // cards are mapped and written.
        bytes.clear();
        bytes.shrink_to_fit();

        for (const std::string& warning : read.warnings)
            report << file << ": " << warning << "\n";
        for (const exchange::ReadProblem& problem : read.problems)
            report << where(file, problem.line) << "card not imported: " << problem.message << "\n";
        // A contact that could not be parsed still counts as a card: 3 contacts and 2 problems add
        // 5 to cards and 2 to notImported.
        summary.cards += static_cast<long>(read.contacts.size() + read.problems.size());
        summary.notImported += static_cast<long>(read.problems.size());

        for (const exchange::Contact& contact : read.contacts) {
            exchange::MappedCard card = exchange::mapContact(contact);
            const std::string at = where(file, contact.line) + (card.name.empty() ? "" : card.name + ": ");
            for (const std::string& warning : contact.warnings)
                report << at << warning << "\n";
            for (const std::string& line : card.reports)
                report << at << line << "\n";
            // Tested after the warnings and reports were written, so they appear for a card that
            // is passed over too.
            if (!card.usable) {
                ++summary.notImported;
                continue;
            }
            if (const std::string failed = writer.write(card); !failed.empty()) {
                report << at << "card not imported: " << failed << "\n";
                ++summary.notImported;
                continue;
            }
            ++summary.imported;
            summary.entries += static_cast<long>(card.entries.size());
        }
    }
    // The summary was counted before this commit, so the caller has to look at the returned status
    // before trusting its numbers.
    return writer.commit(error);
}
