#include "transfer/export.h"

#include "exchange/contact.h"
#include "exchange/csvwriter.h"
#include "exchange/vcardwriter.h"
#include "store/bulk/bulkread.h"
#include "store/cards/schema.h"
#include "store/cards/tablelayout.h"
#include "transfer/outputfile.h"
#include "transfer/rowrules.h"
#include "transfer/tablebulk.h"
#include "transfer/tableread.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t flushSize = 1 << 20;

char storedKind(const std::string& kind)
{
    const char k = kind.empty() ? 'o' : kind[0];
    return k == 'v' || k == 'f' || k == 'e' ? k : 'o';
}

// Mends the text fields from.. of row into texts (one per field) so that they keep the
// tables' rules; notes what was mended in note ("Surname: ...: cut to 25 characters").
void mendTexts(schema::Table table, const bulkload::StoredRow& row, unsigned from, std::string* texts, std::string& note)
{
    rowrules::forEachTextFault(table, row, from, texts, [&](const std::string& label, const rowrules::Fault& fault) {
        note += (note.empty() ? "" : "; ") + label + ": " + fault.what + ": " + fault.mend;
    });
}

// The key fields of row as numbers; false with a note when one breaks the rules.
bool keysOf(schema::Table table, const bulkload::StoredRow& row, std::int64_t* keys, std::string& note)
{
    const auto& columns = store_detail::layoutOf(table);
    bool ok = true;
    for (unsigned f = 1; f <= columns.size() && columns[f - 1].keyPos > 0; ++f) {
        std::string fault;
        if (!rowrules::keyValue(row[f - 1], columns[f - 1].bits, keys[f - 1], fault)) {
            note += (note.empty() ? "" : "; ") + rowrules::fieldLabel(table, f) + ": " + fault;
            ok = false;
        }
    }
    return ok;
}

// The TEL rows in card-number order, taken card by card beside the cards: only one
// card's entries are held at a time. Rows that break the rules are noted as they pass.
class EntriesByCard {
public:
    EntriesByCard(bulkload::RowSource& rows, ExportSummary& summary, const std::string& telPath,
                  std::vector<std::string>& notes)
        : rows_(rows), summary_(summary), telPath_(telPath), notes_(notes)
    {
    }

    // The entries of card cardNo into entries, those of lower numbers (of no card of the
    // table) passed over; cards must come in ascending order.
    Retcode take(std::int64_t cardNo, std::vector<exchange::ContactEntry>& entries)
    {
        entries.clear();
        for (;;) {
            if (!haveAhead_)
                if (const Retcode rc = advance(); rc != stOk)
                    return rc;
            if (atEnd_ || aheadCardNo_ > cardNo)
                return stOk;
            if (aheadCardNo_ == cardNo)
                entries.push_back(std::move(ahead_));
            haveAhead_ = false;
        }
    }
    // Every row left, so that each row that breaks the rules is noted.
    Retcode drain()
    {
        std::vector<exchange::ContactEntry> none;
        return take(std::numeric_limits<std::int64_t>::max(), none);
    }

private:
    // The next row with good keys into ahead_.
    Retcode advance()
    {
        for (;;) {
            bool more = false;
            if (const Retcode rc = rows_.next(more); rc != stOk)
                return rc;
            if (!more) {
                atEnd_ = true;
                haveAhead_ = true;
                return stOk;
            }
            const bulkload::StoredRow& row = rows_.row();
            std::int64_t keys[2] = {};
            std::string note;
            const auto name = [&] { return telPath_ + ": " + rowrules::entryName(row[0], row[1]) + ": "; };
            if (!keysOf(schema::Table::tel, row, keys, note)) {
                ++summary_.leftOut;
                notes_.push_back(name() + "left out: " + note);
                continue;
            }
            mendTexts(schema::Table::tel, row, schema::tfNumber, texts_, note);
            if (!note.empty()) {
                ++summary_.mended;
                notes_.push_back(name() + "mended: " + note);
            }
            aheadCardNo_ = keys[1];
            ahead_ = exchange::ContactEntry{};
            ahead_.number = std::move(texts_[0]);
            ahead_.description = std::move(texts_[2]);
            ahead_.kind = storedKind(texts_[1]);
            ahead_.labelled = true;
            ahead_.preference = texts_[3] == "Y" ? 1 : 0;
            haveAhead_ = true;
            return stOk;
        }
    }

    bulkload::RowSource& rows_;
    ExportSummary& summary_;
    const std::string& telPath_;
    std::vector<std::string>& notes_;
    std::string texts_[4];
    exchange::ContactEntry ahead_;
    std::int64_t aheadCardNo_ = 0;
    bool haveAhead_ = false;
    bool atEnd_ = false;
};

// Everything after the tables are open: the output written, rows noted in summary (the
// TEL rows' notes in telNotes).
Retcode writeCards(bulkload::TableReader& reader, const std::string& cardsPath, const std::string& telPath,
                   ExportFormat format, const std::string& outputPath, ExportSummary& summary,
                   std::vector<std::string>& telNotes, std::string& error, const TransferProgress& progress,
                   bool& readFailed)
{
    const auto failed = [&](Retcode status) {
        readFailed = true;
        return status;
    };
    std::int64_t entryColumns = 0;
    if (format == ExportFormat::csv)
        if (const Retcode rc = reader.mostTelRowsOfACard(entryColumns); rc != stOk)
            return failed(rc);
    std::unique_ptr<bulkload::RowSource> telRows;
    if (const Retcode rc = reader.telRowsByCard(telRows); rc != stOk)
        return failed(rc);
    EntriesByCard entries(*telRows, summary, telPath, telNotes);

    OutputFile output;
    if (!output.open(outputPath, error))
        return stIoError;
    std::string out;
    out.reserve(flushSize + 4096);
    if (format == ExportFormat::csv)
        out += exchange::csvHeader(static_cast<std::size_t>(entryColumns));

    bool writeFailed = false;
    Retcode entriesFailed = stOk;
    exchange::Contact contact;
    Retcode rc = reader.readCardRows([&](const bulkload::StoredRow& row) {
        if (progress && !progress(summary.cards, 0)) {
            summary.cancelled = true;
            return false;
        }
        std::int64_t cardNo = 0;
        std::string note;
        const std::string name = cardsPath + ": " + rowrules::cardName(row[0]) + ": ";
        if (!keysOf(schema::Table::cards, row, &cardNo, note)) {
            ++summary.leftOut;
            summary.notes.push_back(name + "left out: " + note);
            return true;
        }
        mendTexts(schema::Table::cards, row, schema::cfFirstName, contact.texts.data(), note);
        if (!note.empty()) {
            ++summary.mended;
            summary.notes.push_back(name + "mended: " + note);
        }
        if (entriesFailed = entries.take(cardNo, contact.entries); entriesFailed != stOk)
            return false;

        switch (format) {
        case ExportFormat::vcard4: exchange::appendVCard(out, contact, exchange::VCardVersion::v40); break;
        case ExportFormat::vcard3: exchange::appendVCard(out, contact, exchange::VCardVersion::v30); break;
        case ExportFormat::vcard21: exchange::appendVCard(out, contact, exchange::VCardVersion::v21); break;
        case ExportFormat::csv:
            exchange::appendCsvRow(out, contact, static_cast<std::size_t>(entryColumns));
            break;
        }
        ++summary.cards;
        summary.entries += static_cast<long>(contact.entries.size());
        if (out.size() >= flushSize && !output.write(out, error)) {
            writeFailed = true;
            return false;
        }
        return true;
    });
    if (writeFailed)
        return stIoError;
    if (rc == stOk)
        rc = entriesFailed;
    if (rc == stOk && !summary.cancelled)
        rc = entries.drain();
    if (rc != stOk)
        return failed(rc);
    if (summary.cancelled)
        return stOk;   // the unfinished temporary file goes with output
    if (!output.write(out, error) || !output.finish(error))
        return stIoError;
    return stOk;
}

}  // namespace

Retcode exportTables(const std::string& cardsPath, ExportFormat format, const std::string& outputPath,
                     ExportSummary& summary, std::string& error, const TransferProgress& progress)
{
    summary = ExportSummary{};
    error.clear();
    const auto bulkReader = bulkReaderFor(cardsPath);
    bulkload::TableReader& reader = *bulkReader;
    std::string telPath;
    if (const Retcode rc = beginReading(reader, cardsPath, telPath, error); rc != stOk)
        return rc;
    // The TEL rows' notes come first, as a reading of TEL before CARDS gives them.
    std::vector<std::string> telNotes;
    bool readFailed = false;
    const Retcode rc =
        writeCards(reader, cardsPath, telPath, format, outputPath, summary, telNotes, error, progress, readFailed);
    summary.notes.insert(summary.notes.begin(), std::make_move_iterator(telNotes.begin()),
                         std::make_move_iterator(telNotes.end()));
    if (readFailed)
        error = readError(reader, rc);
    reader.end();
    return rc;
}
