/*
 * Compares a card table with its table of telephone entries and gathers what is wrong as lines of
 * text, without changing either. The cards are read first, which yields their numbers in order;
 * each entry is then matched to its card by binary search, and entries and defaults are counted
 * per card. Only after the last entry are the counts complete, so the lines about cards are added
 * at the end, after those about entries. Problems in the data go into the report and the result is
 * still stOk; another status means the reading itself failed.
 */
#include "tools/tables/check.h"

#include "store/bulk/bulkpath.h"
#include "store/cards/cardsteps.h"
#include "store/cards/schema.h"
#include "transfer/rowrules.h"
#include "transfer/tablebulk.h"
#include "transfer/tableread.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>

namespace {

using bulkload::StoredRow;
using bulkload::StoredValue;

// What is remembered of the cards while the entries are read. numbers, tel, entries and defaults
// run in parallel, one slot for each card with a usable number. cards has one element for every
// row read, so its positions can differ from theirs, and Lines::index links the two.
struct CardFacts {
    std::vector<std::int64_t> numbers;   // the whole-number keys, ascending as read
    std::vector<std::string> tel;        // field 5 of each
    std::vector<std::uint16_t> entries;
    std::vector<std::uint16_t> defaults;
    // Keyed by the same index as numbers, with at most one text per card.
    std::map<std::size_t, std::string> mismatches;
    // The report's lines about each card in the order read, with the index of its
    // number when it has a usable one.
    struct Lines {
        // Stays -1 for a card whose number cannot be used; such a card has no slot in the parallel
        // vectors.
        std::ptrdiff_t index = -1;
        std::vector<std::string> lines;
    };
    std::vector<Lines> cards;
};

// Stops at 65535 instead of wrapping to 0, which would make a card with very many entries look
// like one with none.
void saturatedIncrement(std::uint16_t& n)
{
    if (n < UINT16_MAX)
        ++n;
}

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// What the text fields from.. of row break, one line each under prefix.
void textProblems(schema::Table table, const StoredRow& row, unsigned from, const std::string& prefix,
                  std::vector<std::string>& lines)
{
    rowrules::forEachTextFault(table, row, from, nullptr, [&](const std::string& label, const rowrules::Fault& fault) {
        lines.push_back(prefix + label + ": " + fault.what);
    });
}

// Fills facts from the card rows. A faulty row is noted in its card's lines and the callback still
// returns true, so one bad card does not hide the faults of those after it.
Retcode readCards(bulkload::TableReader& reader, CardFacts& facts, const std::string& cardsPath)
{
    return reader.readCardRows([&](const StoredRow& row) {
        CardFacts::Lines card;
        const std::string prefix = cardsPath + ": " + rowrules::cardName(row[0]) + ": ";
        std::int64_t cardNo = 0;
        std::string fault;
        if (rowrules::keyValue(row[0], 32, cardNo, fault)) {
            // Taken before the number is added, so it is the position the number is about to get.
            card.index = static_cast<std::ptrdiff_t>(facts.numbers.size());
            facts.numbers.push_back(cardNo);
            // Field numbers count from 1 and the row's elements from 0, hence the subtraction.
            facts.tel.push_back(row[schema::cfTel - 1].bytes);
        } else {
            card.lines.push_back(prefix + rowrules::fieldLabel(schema::Table::cards, schema::cfCardNo) + ": " + fault);
        }
        // Starts after the card number, which has been checked above.
        textProblems(schema::Table::cards, row, schema::cfFirstName, prefix, card.lines);
        facts.cards.push_back(std::move(card));
        return true;
    });
}

// Reports faults in the entry rows and counts entries and defaults per card. It needs the numbers
// from readCards, and entries and defaults already set to their size.
Retcode readEntries(bulkload::TableReader& reader, CardFacts& facts, CheckReport& report, const std::string& cardsPath,
                    const std::string& telPath)
{
    return reader.readTelRows([&](const StoredRow& row) {
        // Counted before any check, so the total includes faulty entries and those without a card.
        ++report.entries;
        const std::string prefix = telPath + ": " + rowrules::entryName(row[0], row[1]) + ": ";
        std::int64_t entryNo = 0, cardNo = 0;
        std::string fault;
        bool keyed = true;
        // Both keys are tried before the row is given up, so an entry with two bad keys gets a
        // line for each.
        for (auto [field, bits, out] : {std::tuple{schema::tfEntryNo, 16, &entryNo}, std::tuple{schema::tfCardNo, 32, &cardNo}})
            if (!rowrules::keyValue(row[field - 1], bits, *out, fault)) {
                report.problems.push_back(prefix + rowrules::fieldLabel(schema::Table::tel, field) + ": " + fault);
                keyed = false;
            }
        textProblems(schema::Table::tel, row, schema::tfNumber, prefix, report.problems);
        if (!keyed)
            return true;   // belongs to no card that can be told

        // The search relies on the numbers being in ascending order. With 3, 7 and 9, looking for
        // 7 gives index 1; looking for 8 stops at 9, which is not equal, so there is no such card.
        const auto at = std::lower_bound(facts.numbers.begin(), facts.numbers.end(), cardNo);
        // The test for the end comes first, because the end iterator must not be dereferenced.
        if (at == facts.numbers.end() || *at != cardNo) {
            report.problems.push_back(telPath + ": entry " + std::to_string(entryNo) + " of card " +
                                      std::to_string(cardNo) + ": no such card in " + cardsPath);
            return true;
        }
        const auto i = static_cast<std::size_t>(at - facts.numbers.begin());
        saturatedIncrement(facts.entries[i]);
        // Only exactly "Y" makes an entry a default.
        if (row[schema::tfIsDefault - 1].bytes != "Y")
            return true;
        saturatedIncrement(facts.defaults[i]);
        // The card dialog stores the first default entry's number, first letter raised.
        const std::string& number = row[schema::tfNumber - 1].bytes;
        // The count has just been raised, so 1 means this is the card's first default in reading
        // order; later ones are not compared. Tel may equal the number as it stands or with its
        // first letter raised.
        if (facts.defaults[i] == 1 && facts.tel[i] != number && facts.tel[i] != cardsteps::raiseFirstLetter(number))
            facts.mismatches[i] = "Tel " + quoted(facts.tel[i]) + " differs from " + quoted(number) +
                                  ", the number of its default entry " + std::to_string(entryNo);
        return true;
    });
}

}  // namespace

// Fills report with counts, problems and advice. If reading fails, error gets the message and the
// report may hold only part of the findings, so it is complete only when the result is stOk.
Retcode checkTables(const std::string& cardsPath, CheckReport& report, std::string& error)
{
    // Starts afresh, so nothing from an earlier check stays in a report that is used again.
    report = CheckReport{};
    error.clear();
    // One read of both files at one moment, changing nothing: a table that may only be
    // read is checked all the same, and no card is seen without entries written with it.
    const auto bulkReader = bulkReaderFor(cardsPath);
    bulkload::TableReader& reader = *bulkReader;
    std::string telPath;
    // This step is handed error to fill itself; the later failures get their message from the
    // reader through failed.
    if (const Retcode rc = beginReading(reader, cardsPath, telPath, error); rc != stOk)
        return rc;
    const auto failed = [&](Retcode status) {
        error = readError(reader, status);
        return status;
    };

    CardFacts facts;
    if (const Retcode rc = readCards(reader, facts, cardsPath); rc != stOk)
        return failed(rc);
    // Counts the rows read, including cards whose number cannot be used.
    report.cards = static_cast<long>(facts.cards.size());
    // Must stand between the two reads: the number of usable cards is known only now, and
    // readEntries indexes into both vectors.
    facts.entries.assign(facts.numbers.size(), 0);
    facts.defaults.assign(facts.numbers.size(), 0);
    if (const Retcode rc = readEntries(reader, facts, report, cardsPath, telPath); rc != stOk)
        return failed(rc);
    bool indexed = false;
    if (const Retcode rc = reader.hasTelCardIndex(indexed); rc != stOk)
        return failed(rc);
    // A missing index makes reading slower but nothing wrong, so it goes into the advice and not
    // the problems.
    if (!indexed)
        report.advice.push_back(telPath + ": has no index by card, so Ringlore reads all of it for one card's "
                                          "entries; add it with: ringlore-tables index " + cardsPath);
    // Everything needed below is in memory, so the read ends before the report is put together.
    reader.end();

    for (const CardFacts::Lines& card : facts.cards) {
        report.problems.insert(report.problems.end(), card.lines.begin(), card.lines.end());
        // Without a usable number no entry can be matched to the card, so only the lines from its
        // own row are reported.
        if (card.index < 0)
            continue;
        const auto i = static_cast<std::size_t>(card.index);
        const std::string prefix = cardsPath + ": card " + std::to_string(facts.numbers[i]) + ": ";
        // A card without entries is a contact kept without a number (imported so, or
        // its entries deleted); only a Tel that names an entry it does not have is wrong.
        if (facts.entries[i] == 0) {
            if (!facts.tel[i].empty())
                report.problems.push_back(prefix + "Tel " + quoted(facts.tel[i]) + " but no telephone entries");
        } else if (facts.defaults[i] == 0)
            report.problems.push_back(prefix + "no default entry among its " + std::to_string(facts.entries[i]) +
                                      (facts.entries[i] == 1 ? " entry" : " entries"));
        else if (facts.defaults[i] > 1)
            report.problems.push_back(prefix + std::to_string(facts.defaults[i]) + " default entries");
        // Stands outside the chain above, because a card with two defaults can also have a Tel
        // that differs from the first of them, and then gets both lines.
        if (const auto m = facts.mismatches.find(i); m != facts.mismatches.end())
            report.problems.push_back(prefix + m->second);
    }
    return stOk;
}
