#include "transfer/export.h"

#include "exchange/contact.h"
#include "exchange/csvwriter.h"
#include "exchange/vcardwriter.h"
#include "store/bulk/bulkread.h"
#include "store/cards/schema.h"
#include "store/cards/tablelayout.h"
#include "store/engine/utf8.h"
#include "transfer/outputfile.h"
#include "transfer/rowrules.h"
#include "transfer/tablebulk.h"
#include "transfer/tableread.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t flushSize = 1 << 20;

char storedKind(const std::string& kind)
{
    const char k = kind.empty() ? 'o' : kind[0];
    return k == 'v' || k == 'f' || k == 'e' ? k : 'o';
}

// Text that keeps its field's rules as it stands (valid UTF-8, no NUL or control
// characters but Notes' line breaks and tabs, at most width characters): nearly all of
// it, told in one pass without building a mended copy.
bool keepsRules(std::string_view text, std::size_t width, bool multiLine)
{
    if (text.size() > 4 * width)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++chars) {
        const unsigned c = bytes[i];
        if (c >= 0x20 && c < 0x7F) {
            ++i;
            continue;
        }
        if (c < 0x80) {
            if (!multiLine || (c != '\n' && c != '\r' && c != '\t'))
                return false;
            ++i;
            continue;
        }
        unsigned cp = 0;
        const std::size_t length = store_text::sequenceAt(text, i, cp);
        if (length == 0 || cp <= 0x9F)
            return false;
        i += length;
    }
    return chars <= width;
}

// Mends the text fields from.. of row into texts (one per field) so that they keep the
// tables' rules; notes what was mended in note ("Surname: ...: cut to 25 characters").
void mendTexts(schema::Table table, const bulkload::StoredRow& row, unsigned from, std::string* texts, std::string& note)
{
    const auto& columns = store_detail::layoutOf(table);
    for (unsigned f = from; f <= columns.size(); ++f) {
        const bulkload::StoredValue& value = row[f - 1];
        std::string& text = texts[f - from];
        const bool multiLine = table == schema::Table::cards && f == schema::cfNotes;
        const auto width = static_cast<std::size_t>(columns[f - 1].width);
        if (value.type == bulkload::StoredValue::Type::text && keepsRules(value.bytes, width, multiLine)) {
            text.assign(value.bytes);
            continue;
        }
        const std::vector<rowrules::Fault> faults = rowrules::textFaults(value, columns[f - 1].width, multiLine, &text);
        for (const rowrules::Fault& fault : faults)
            note += (note.empty() ? "" : "; ") + rowrules::fieldLabel(table, f) + ": " + fault.what + ": " + fault.mend;
    }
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
    // table) passed over; cards must come in ascending order. The entries' strings are
    // kept from card to card, so that a card's entries cost no allocation.
    Retcode take(std::int64_t cardNo, std::vector<exchange::ContactEntry>& entries)
    {
        std::size_t used = 0;
        Retcode rc = stOk;
        for (;;) {
            if (!haveAhead_)
                if (rc = advance(); rc != stOk)
                    break;
            if (atEnd_ || aheadCardNo_ > cardNo)
                break;
            if (aheadCardNo_ == cardNo) {
                if (used == entries.size()) {
                    entries.emplace_back();
                    if (!spare_.empty()) {
                        entries.back() = std::move(spare_.back());
                        spare_.pop_back();
                    }
                }
                std::swap(entries[used++], ahead_);
            }
            haveAhead_ = false;
        }
        while (entries.size() > used) {
            spare_.push_back(std::move(entries.back()));
            entries.pop_back();
        }
        return rc;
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
            ahead_.number.swap(texts_[0]);
            ahead_.description.swap(texts_[2]);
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
    std::vector<exchange::ContactEntry> spare_;   // strings of entries of earlier cards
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
    std::string note;
    exchange::VCardWriter vcards(format == ExportFormat::vcard3    ? exchange::VCardVersion::v30
                                 : format == ExportFormat::vcard21 ? exchange::VCardVersion::v21
                                                                   : exchange::VCardVersion::v40);
    Retcode rc = reader.readCardRows([&](const bulkload::StoredRow& row) {
        if (progress && !progress(summary.cards, 0)) {
            summary.cancelled = true;
            return false;
        }
        std::int64_t cardNo = 0;
        note.clear();
        const auto name = [&] { return cardsPath + ": " + rowrules::cardName(row[0]) + ": "; };
        if (!keysOf(schema::Table::cards, row, &cardNo, note)) {
            ++summary.leftOut;
            summary.notes.push_back(name() + "left out: " + note);
            return true;
        }
        mendTexts(schema::Table::cards, row, schema::cfFirstName, contact.texts.data(), note);
        if (!note.empty()) {
            ++summary.mended;
            summary.notes.push_back(name() + "mended: " + note);
        }
        if (entriesFailed = entries.take(cardNo, contact.entries); entriesFailed != stOk)
            return false;

        if (format == ExportFormat::csv)
            exchange::appendCsvRow(out, contact, static_cast<std::size_t>(entryColumns));
        else
            vcards.append(out, contact);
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
