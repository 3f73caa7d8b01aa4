#include "transfer/export.h"

#include "exchange/contact.h"
#include "exchange/csvwriter.h"
#include "exchange/vcardwriter.h"
#include "store/bulk/bulkread.h"
#include "store/cards/schema.h"
#include "store/cards/tablelayout.h"
#include "store/cards/tablepath.h"
#include "transfer/fileerror.h"
#include "transfer/outputfile.h"
#include "transfer/rowrules.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct TelLine {
    std::int32_t cardNo = 0;
    std::int16_t entryNo = 0;
    exchange::ContactEntry entry;
};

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
    const auto& columns = store_detail::layoutOf(table);
    for (unsigned f = from; f <= columns.size(); ++f) {
        const bool multiLine = table == schema::Table::cards && f == schema::cfNotes;
        std::string& text = texts[f - from];
        for (const rowrules::Fault& fault : rowrules::textFaults(row[f - 1], columns[f - 1].width, multiLine, &text))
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

Retcode readTel(bulkload::BulkReader& reader, std::vector<TelLine>& lines, ExportSummary& summary,
                const std::string& telPath)
{
    std::string texts[4];
    const Retcode rc = reader.readTelRows([&](const bulkload::StoredRow& row) {
        std::int64_t keys[2] = {};
        std::string note;
        const std::string name = telPath + ": " + rowrules::entryName(row[0], row[1]) + ": ";
        if (!keysOf(schema::Table::tel, row, keys, note)) {
            ++summary.leftOut;
            summary.notes.push_back(name + "left out: " + note);
            return true;
        }
        mendTexts(schema::Table::tel, row, schema::tfNumber, texts, note);
        if (!note.empty()) {
            ++summary.mended;
            summary.notes.push_back(name + "mended: " + note);
        }
        TelLine line;
        line.entryNo = static_cast<std::int16_t>(keys[0]);
        line.cardNo = static_cast<std::int32_t>(keys[1]);
        line.entry.number = std::move(texts[0]);
        line.entry.description = std::move(texts[2]);
        line.entry.kind = storedKind(texts[1]);
        line.entry.labelled = true;
        line.entry.preference = texts[3] == "Y" ? 1 : 0;
        lines.push_back(std::move(line));
        return true;
    });
    // Rows come in entry-number order; a card's entries are wanted together. Sorting small
    // keys and moving each row once is cheaper than sorting the rows themselves.
    struct Key {
        std::int64_t order;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        keys.push_back({(std::int64_t{lines[i].cardNo} << 16) | static_cast<std::uint16_t>(lines[i].entryNo), i});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.order < b.order; });
    std::vector<TelLine> sorted;
    sorted.reserve(lines.size());
    for (const Key& k : keys)
        sorted.push_back(std::move(lines[k.index]));
    lines = std::move(sorted);
    return rc;
}

std::size_t mostEntriesOfACard(const std::vector<TelLine>& lines)
{
    std::size_t most = 0;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i;
        while (j < lines.size() && lines[j].cardNo == lines[i].cardNo)
            ++j;
        most = std::max(most, j - i);
        i = j;
    }
    return most;
}

}  // namespace

Retcode exportTables(const std::string& cardsPath, ExportFormat format, const std::string& outputPath,
                     ExportSummary& summary, std::string& error, const TransferProgress& progress)
{
    summary = ExportSummary{};
    error.clear();
    const std::string telPath = telTablePath(cardsPath);
    if (telPath == cardsPath) {
        error = fileError(cardsPath, stBadPath, "that is the name of the telephone table");
        return stBadPath;
    }
    bulkload::BulkReader reader;
    const auto failed = [&](Retcode status) {
        error = fileError(reader.failedPath(), status, reader.detail());
        return status;
    };
    if (const Retcode rc = reader.begin(cardsPath, telPath); rc != stOk)
        return failed(rc);
    std::vector<TelLine> lines;
    if (const Retcode rc = readTel(reader, lines, summary, telPath); rc != stOk)
        return failed(rc);

    OutputFile output;
    if (!output.open(outputPath, error))
        return stIoError;
    std::string out;
    out.reserve(flushSize + 4096);
    const std::size_t entryColumns = format == ExportFormat::csv ? mostEntriesOfACard(lines) : 0;
    if (format == ExportFormat::csv)
        out += exchange::csvHeader(entryColumns);

    bool writeFailed = false;
    std::size_t nextLine = 0;
    exchange::Contact contact;
    const Retcode rc = reader.readCardRows([&](const bulkload::StoredRow& row) {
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
        contact.entries.clear();
        while (nextLine < lines.size() && lines[nextLine].cardNo < cardNo)
            ++nextLine;   // entries of no card of this table
        for (; nextLine < lines.size() && lines[nextLine].cardNo == cardNo; ++nextLine)
            contact.entries.push_back(std::move(lines[nextLine].entry));   // each row serves one card

        switch (format) {
        case ExportFormat::vcard4: exchange::appendVCard(out, contact, exchange::VCardVersion::v40); break;
        case ExportFormat::vcard3: exchange::appendVCard(out, contact, exchange::VCardVersion::v30); break;
        case ExportFormat::vcard21: exchange::appendVCard(out, contact, exchange::VCardVersion::v21); break;
        case ExportFormat::csv: exchange::appendCsvRow(out, contact, entryColumns); break;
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
    if (rc != stOk)
        return failed(rc);
    reader.end();
    if (summary.cancelled)
        return stOk;   // the unfinished temporary file goes with output
    if (!output.write(out, error) || !output.finish(error))
        return stIoError;
    return stOk;
}
