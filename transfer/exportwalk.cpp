#include "transfer/exportwalk.h"

#include "exchange/csvwriter.h"
#include "store/cards/schema.h"
#include "store/cards/tablelayout.h"
#include "store/engine/utf8.h"
#include "transfer/rowrules.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace {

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
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    for (std::size_t i = 0; i < text.size();) {
        // Eight printable ASCII bytes at a time, between the characters that need more.
        if (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            const std::uint64_t deletes = word ^ (ones * 0x7F);
            const std::uint64_t marks = (word | ((word - ones * 0x20) & ~word) | ((deletes - ones) & ~deletes)) & highs;
            if (marks == 0) {
                i += 8;
                chars += 8;
                continue;
            }
            // The lowest mark is a true one: the bytes below it are printable.
            if constexpr (std::endian::native == std::endian::little) {
                const auto printable = static_cast<std::size_t>(std::countr_zero(marks) >> 3);
                i += printable;
                chars += printable;
            }
        }
        ++chars;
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
    EntriesByCard(bulkload::RowSource& rows, WalkResult& result, const std::string& telPath)
        : rows_(rows), summary_(result), telPath_(telPath), notes_(result.telNotes)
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
    WalkResult& summary_;
    const std::string& telPath_;
    std::vector<std::string>& notes_;
    std::string texts_[4];
    exchange::ContactEntry ahead_;
    std::vector<exchange::ContactEntry> spare_;   // strings of entries of earlier cards
    std::int64_t aheadCardNo_ = 0;
    bool haveAhead_ = false;
    bool atEnd_ = false;
};

exchange::VCardVersion versionOf(ExportFormat format)
{
    switch (format) {
    case ExportFormat::vcard3: return exchange::VCardVersion::v30;
    case ExportFormat::vcard21: return exchange::VCardVersion::v21;
    default: return exchange::VCardVersion::v40;
    }
}

}  // namespace

void WalkResult::clear()
{
    cards = entries = mended = leftOut = 0;
    cardNotes.clear();
    telNotes.clear();
}

CardWalk::CardWalk(ExportFormat format, std::size_t entryColumns, const std::string& cardsPath,
                   const std::string& telPath)
    : format_(format), entryColumns_(entryColumns), cardsPath_(cardsPath), telPath_(telPath),
      vcards_(versionOf(format))
{
}

Retcode CardWalk::walk(const ReadCards& readCards, bulkload::RowSource& telRows, WalkResult& result, std::string& out,
                       const std::function<bool()>& beforeCard, bool& stopped)
{
    stopped = false;
    EntriesByCard entries(telRows, result, telPath_);
    Retcode entriesFailed = stOk;
    Retcode rc = readCards([&](const bulkload::StoredRow& row) {
        if (beforeCard && !beforeCard()) {
            stopped = true;
            return false;
        }
        std::int64_t cardNo = 0;
        note_.clear();
        const auto name = [&] { return cardsPath_ + ": " + rowrules::cardName(row[0]) + ": "; };
        if (!keysOf(schema::Table::cards, row, &cardNo, note_)) {
            ++result.leftOut;
            result.cardNotes.push_back(name() + "left out: " + note_);
            return true;
        }
        mendTexts(schema::Table::cards, row, schema::cfFirstName, contact_.texts.data(), note_);
        if (!note_.empty()) {
            ++result.mended;
            result.cardNotes.push_back(name() + "mended: " + note_);
        }
        if (entriesFailed = entries.take(cardNo, contact_.entries); entriesFailed != stOk)
            return false;
        if (format_ == ExportFormat::csv)
            exchange::appendCsvRow(out, contact_, entryColumns_);
        else
            vcards_.append(out, contact_);
        ++result.cards;
        result.entries += static_cast<long>(contact_.entries.size());
        return true;
    });
    if (rc == stOk)
        rc = entriesFailed;
    if (rc == stOk && !stopped)
        rc = entries.drain();
    return rc;
}
