#include "store/bulk/rowvalues.h"

#include "store/cards/tablelayout.h"
#include "store/engine/utf8.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace bulkload {

namespace {

// The length in characters of text when it is well-formed UTF-8. Most values are ASCII
// throughout, which eight bytes at a time tell at a fraction of the full check's cost.
bool textLength(const std::string& text, std::size_t& length)
{
    constexpr std::uint64_t highBits = 0x8080808080808080ULL;
    constexpr std::uint64_t lowBits = 0x0101010101010101ULL;
    const char* p = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        // A byte of 0x80 or more, or a NUL byte (with no high bit set, exact).
        if ((word & highBits) != 0 || ((word - lowBits) & ~word & highBits) != 0)
            break;
    }
    while (i < size && p[i] != 0 && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    if (i == size) {
        length = size;
        return true;
    }
    std::size_t rest = 0;
    if (!store_text::utf8Length(std::string_view(text).substr(i), rest))
        return false;
    length = i + rest;
    return true;
}

}  // namespace

Retcode checkTexts(schema::Table table, unsigned firstField, const std::string* const* texts, unsigned count)
{
    const auto& columns = store_detail::layoutOf(table);
    for (unsigned i = 0; i < count; ++i) {
        std::size_t length = 0;
        if (!textLength(*texts[i], length))
            return stInvalidText;
        if (static_cast<long>(length) > columns[firstField - 1 + i].width)
            return stTextTooLong;
    }
    return stOk;
}

std::string rowName(const CardValues& card)
{
    return "card " + std::to_string(card.cardNo);
}

std::string rowName(const TelValues& tel)
{
    return "entry " + std::to_string(tel.entryNo) + " of card " + std::to_string(tel.cardNo);
}

void readCardValues(const StoredRow& row, CardValues& card)
{
    card.cardNo = static_cast<std::int32_t>(row[0].number);
    for (std::size_t i = 0; i < card.texts.size(); ++i)
        card.texts[i] = row[i + 1].bytes;
}

void readTelValues(const StoredRow& row, TelValues& tel)
{
    tel.entryNo = static_cast<std::int16_t>(row[0].number);
    tel.cardNo = static_cast<std::int32_t>(row[1].number);
    tel.number = row[2].bytes;
    tel.kind = row[3].bytes;
    tel.description = row[4].bytes;
    tel.isDefault = row[5].bytes;
}

}  // namespace bulkload
