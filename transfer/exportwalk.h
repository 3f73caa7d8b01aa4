// One walk over cards in card-number order, each card's entries beside it: the rows
// mended to the tables' rules (what was mended or left out noted), each card written as
// its format has it. A whole export is one walk, or one walk for each range of cards.
#pragma once

#include "exchange/contact.h"
#include "exchange/vcardwriter.h"
#include "store/bulk/bulkpath.h"
#include "transfer/export.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// What a walk found besides the cards it wrote.
struct WalkResult {
    long cards = 0;
    long entries = 0;
    long mended = 0;
    long leftOut = 0;
    std::vector<std::string> cardNotes, telNotes;   // each in the order of its table's rows

    void clear();
};

class CardWalk {
public:
    using Visit = std::function<bool(const bulkload::StoredRow&)>;
    // Hands each CARDS row to visit, in card-number order, until it answers false.
    using ReadCards = std::function<Retcode(const Visit& visit)>;

    // CSV rows have entryColumns entries; paths name the rows in notes.
    CardWalk(ExportFormat format, std::size_t entryColumns, const std::string& cardsPath, const std::string& telPath);

    // Appends to out each card readCards gives, with its entries from telRows (in
    // card-number order too), and notes in result what it mended or left out. Before
    // each card, beforeCard (when given) may answer false to stop: stopped is then set,
    // and the TEL rows left are not read. Otherwise a status other than stOk is the
    // reading's failure.
    [[nodiscard]] Retcode walk(const ReadCards& readCards, bulkload::RowSource& telRows, WalkResult& result,
                               std::string& out, const std::function<bool()>& beforeCard, bool& stopped);

private:
    ExportFormat format_;
    std::size_t entryColumns_;
    const std::string& cardsPath_;
    const std::string& telPath_;
    exchange::VCardWriter vcards_;
    exchange::Contact contact_;
    std::string note_;
};
