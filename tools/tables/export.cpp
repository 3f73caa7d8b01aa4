/*
 * Writes the cards of a table, each joined with its telephone entries, as vCard or CSV text. The
 * telephone rows are read into memory first and sorted by card and entry number; then the cards
 * are walked once while one index moves forward through the sorted lines. This merge relies on the
 * cards cursor giving ascending card numbers. Text gathers in a buffer that goes to the output
 * file in large pieces. The output is opened only after both tables opened and the telephone rows
 * were read, so a failure there does not touch it.
 */
#include "tools/tables/export.h"

#include "exchange/contact.h"
#include "exchange/csvwriter.h"
#include "exchange/vcardwriter.h"
#include "store/bcursor.h"
#include "store/bdatabase.h"
#include "store/bengine.h"
#include "store/brecord.h"
#include "store/schema.h"
#include "store/tablepath.h"
#include "tools/tables/fileerror.h"
#include "tools/tables/outputfile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// One telephone row taken out of its record. cardNo decides which card gets the entry, entryNo its
// place among that card's entries.
struct TelLine {
    std::int32_t cardNo = 0;
    std::int16_t entryNo = 0;
    exchange::ContactEntry entry;
};

// 1048576 bytes. It is tested after a card was appended, so the buffer can pass it by one card's
// text; the 4096 bytes reserved on top are room for that.
constexpr std::size_t flushSize = 1 << 20;

// Steps the cursor over every row and hands each to visit; stOk at the end of the table.
template <typename Visit>
Retcode walk(BCursor& cursor, Visit visit)
{
    for (;;) {
        const Retcode step = cursor.gotoNext();
        if (step == stEndOfTable || step == stTableEmpty)
            return stOk;
        if (step != stOk)
            return step;
        const Retcode got = cursor.getRecord();
        if (got == stRecordDeleted)
            continue;   // another user took it away meanwhile
        if (got != stOk)
            return got;
        // The visitor's code is returned unchanged, so a caller cannot tell from it whether the
        // table or the visitor failed. exportTables keeps writeFailed for that reason.
        if (const Retcode rc = visit(*cursor.ownRecord); rc != stOk)
            return rc;
    }
}

// Looks at the first character only, and case matters: "fx" gives 'f', while "F", "x" and an empty
// text give 'o'.
char storedKind(const std::string& kind)
{
    const char k = kind.empty() ? 'o' : kind[0];
    return k == 'v' || k == 'f' || k == 'e' ? k : 'o';
}

// Fills lines and puts them in the order the merge needs. The sort also runs after a failed walk;
// the walk's status is returned at the end and the caller then gives up.
Retcode readTel(BCursor& tels, std::vector<TelLine>& lines)
{
    // The count only sizes the reservation. If it fails or is zero the vector just grows as rows
    // come in.
    if (const std::int32_t count = tels.getRecCount(); tels.status == stOk && count > 0)
        lines.reserve(static_cast<std::size_t>(count));
    const Retcode rc = walk(tels, [&](BRecord& rec) -> Retcode {
        int blank = 0;
        TelLine line;
        std::string kind, isDefault;
        if (rec.getField(schema::tfEntryNo, line.entryNo, blank) != stOk ||
            rec.getField(schema::tfCardNo, line.cardNo, blank) != stOk ||
            rec.getField(schema::tfNumber, line.entry.number, blank) != stOk ||
            rec.getField(schema::tfKind, kind, blank) != stOk ||
            rec.getField(schema::tfDescription, line.entry.description, blank) != stOk ||
            rec.getField(schema::tfIsDefault, isDefault, blank) != stOk)
            return rec.status;
        line.entry.kind = storedKind(kind);
        line.entry.labelled = true;
        line.entry.preference = isDefault == "Y" ? 1 : 0;
        lines.push_back(std::move(line));
        return stOk;
    });
    // Rows come in entry-number order; a card's entries are wanted together. Sorting small
    // keys and moving each row once is cheaper than sorting the rows themselves.
    struct Key {
        std::int64_t order;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(lines.size());
    // The card number goes above the low 16 bits, the entry number into them: card 3, entry 2
    // gives 3 * 65536 + 2 = 196610. The cast keeps a negative entry number from spreading its sign
    // over the card bits; -1 becomes 65535 and sorts last within its card.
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

// Length of the longest run of equal card numbers, which is a card's entry count only because the
// lines are sorted. Runs of 1, 3 and 2 lines give 3, no lines give 0. Entries whose card is not in
// the cards table count too.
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
                     ExportSummary& summary, std::string& error)
{
    summary = ExportSummary{};
    error.clear();
    const std::string telPath = telTablePath(cardsPath);
    if (telPath == cardsPath) {
        error = fileError(cardsPath, stBadPath, "that is the name of the telephone table");
        return stBadPath;
    }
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
    BCursor cards(&db, cardsPath.c_str(), 0, 0);
    if (!cards.isOpen) {
        error = fileError(cardsPath, cards.status);
        return cards.status;
    }
    std::vector<TelLine> lines;
    {
        // The inner block ends this cursor's life before any output is made; only lines outlives
        // it.
        BCursor tels(&db, telPath.c_str(), 0, 0);
        if (!tels.isOpen) {
            error = fileError(telPath, tels.status);
            return tels.status;
        }
        if (const Retcode rc = readTel(tels, lines); rc != stOk) {
            error = fileError(telPath, rc);
            return rc;
        }
    }

    OutputFile output;
    if (!output.open(outputPath, error))
        return stIoError;
    std::string out;
    out.reserve(flushSize + 4096);
    // The CSV header comes before the first row, so the widest card must be known by now. The
    // vCard formats have no use for it.
    const std::size_t entryColumns = format == ExportFormat::csv ? mostEntriesOfACard(lines) : 0;
    if (format == ExportFormat::csv)
        out += exchange::csvHeader(entryColumns);

    bool writeFailed = false;
    // Kept outside the visitor because it carries the merge position from one card to the next.
    std::size_t nextLine = 0;
    exchange::Contact contact;
    const Retcode rc = walk(cards, [&](BRecord& rec) -> Retcode {
        int blank = 0;
        std::int32_t cardNo = 0;
        if (rec.getField(schema::cfCardNo, cardNo, blank) != stOk)
            return rec.status;
        // The subtraction puts cfFirstName into texts[0], so the order of texts has to follow the
        // schema's field numbers up to cfTitle.
        for (unsigned field = schema::cfFirstName; field <= schema::cfTitle; ++field)
            if (rec.getField(field, contact.texts[field - schema::cfFirstName], blank) != stOk)
                return rec.status;
        contact.entries.clear();
        // For card 7 with nextLine on a line of card 4, the lines below 7 are skipped, those of 7
        // are moved out, and nextLine rests on the first line above 7. It never goes back.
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
        // Nothing here empties out, so the next round relies on write having done so.
        if (out.size() >= flushSize && !output.write(out, error)) {
            writeFailed = true;
            return stIoError;
        }
        return stOk;
    });
    // Tested before rc, since the write has already set error and the message below would blame
    // the cards table.
    if (writeFailed)
        return stIoError;
    if (rc != stOk) {
        error = fileError(cardsPath, rc);
        return rc;
    }
    // Sends what is left, which is the whole export when it stayed below flushSize. finish is
    // reached only if this write succeeded.
    if (!output.write(out, error) || !output.finish(error))
        return stIoError;
    return stOk;
}
