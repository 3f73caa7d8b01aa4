/*
 * Collects what happened to cards and files as items, then writes them out as text grouped by file
 * and line. card returns an item's place, by which numbered and refused complete it later, once
 * the card's fate is known. Such a place holds only until writeOut, which empties items_ but keeps
 * fileRank_, so files keep their order from one call to the next. The functions at the end word
 * the totals.
 */
#include "transfer/report.h"

#include "transfer/import.h"

#include <algorithm>
#include <ostream>

namespace {

std::string counted(long n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void ImportReport::fileNote(const std::string& file, const std::string& text)
{
    Item item;
    item.file = file;
    item.notes.push_back(text);
    items_.push_back(std::move(item));
}

std::size_t ImportReport::card(const std::string& file, long line, const std::string& name,
                               std::vector<std::string> notes)
{
    // A card with nothing to tell gets no item; refused makes one later if it has to.
    if (notes.empty())
        return none;
    Item item;
    item.file = file;
    item.line = line < 1 ? 1 : line;
    item.name = name;
    item.notes = std::move(notes);
    items_.push_back(std::move(item));
    return items_.size() - 1;
}

void ImportReport::numbered(std::size_t place, std::int32_t cardNo)
{
    if (place < items_.size())
        items_[place].cardNo = cardNo;
}

void ImportReport::refused(std::size_t place, const std::string& file, long line, const std::string& name,
                           const std::string& why)
{
    // The card had no notes so far and thus no place: it gets an item now, so that its refusal is
    // told even when why is empty.
    if (place >= items_.size()) {
        Item item;
        item.file = file;
        item.line = line < 1 ? 1 : line;
        item.name = name;
        items_.push_back(std::move(item));
        place = items_.size() - 1;
    }
    items_[place].refused = true;
    if (!why.empty())
        items_[place].notes.push_back(why);
}

void ImportReport::writeOut()
{
    // A card refused as its batch was written is told in its place among the others:
    // by file, in the order the files came, then by line.
    for (const Item& item : items_)
        fileRank_.try_emplace(item.file, fileRank_.size());
    std::vector<const Item*> order;
    order.reserve(items_.size());
    for (const Item& item : items_)
        order.push_back(&item);
    std::stable_sort(order.begin(), order.end(), [&](const Item* a, const Item* b) {
        const std::size_t ra = fileRank_.at(a->file), rb = fileRank_.at(b->file);
        return ra != rb ? ra < rb : a->line < b->line;
    });
    std::string text;
    for (const Item* each : order) {
        const Item& item = *each;
        const std::string where = item.file + ":" + std::to_string(item.line);
        const std::string name = item.name.empty() ? std::string() : " \"" + item.name + "\"";
        if (item.line == 0) {
            for (const std::string& note : item.notes)
                text += (item.file.empty() ? "" : item.file + ": ") + note + "\n";
            continue;
        }
        // Refusal is tested first, so a refused card is not shown under a number even if one was
        // set.
        if (item.refused)
            text += where + name + ", not imported:\n";
        else if (item.cardNo > 0)
            text += "Card " + std::to_string(item.cardNo) + name + " (" + where + "):\n";
        else
            text += where + name + ":\n";
        for (const std::string& note : item.notes)
            text += "  " + note + "\n";
    }
    out_ << text;
    items_.clear();
}

// Parts with a count of zero are left out. For example, 7 cards with 9 entries imported, 2 values
// moved and 3 of 10 cards refused give "Imported 7 cards with 9 telephone entries: 2 values moved
// to Notes, 3 of 10 cards refused." when cardsPath is empty.
std::string importSummaryLine(const ImportSummary& s, bool dryRun, const std::string& cardsPath)
{
    std::string line = (dryRun ? "Would import " : "Imported ") + counted(s.imported, "card", "cards") + " with "
                       + counted(s.entries, "telephone entry", "telephone entries");
    if (!cardsPath.empty())
        line += " into " + cardsPath;
    std::vector<std::string> parts;
    if (s.movedToNotes > 0)
        parts.push_back(counted(s.movedToNotes, "value", "values") + (dryRun ? " would be" : "") + " moved to Notes");
    if (s.linesPassedOver > 0)
        parts.push_back(counted(s.linesPassedOver, "line", "lines") + " passed over");
    if (s.notImported > 0)
        parts.push_back(std::to_string(s.notImported) + " of " + counted(s.cards, "card", "cards")
                        + (dryRun ? " would be" : "") + " refused");
    if (s.unreadableFiles > 0)
        parts.push_back(counted(s.unreadableFiles, "file", "files") + " could not be read");
    // The first part follows a colon and the later ones a comma; with no parts the sentence just
    // ends.
    for (std::size_t i = 0; i < parts.size(); ++i)
        line += (i == 0 ? ": " : ", ") + parts[i];
    return line + ".";
}

// A blank line sets the details apart, and is left out when there are none.
std::string importReportText(const std::string& summaryLine, const std::string& details)
{
    return details.empty() ? summaryLine + "\n" : summaryLine + "\n\n" + details;
}
