/*
 * Checks the texts of a card or entry against the table layout before they are written, names a
 * row for messages, and turns a StoredRow back into card or entry values by field position.
 */
#include "store/bulk/rowvalues.h"

#include "store/cards/tablelayout.h"
#include "store/engine/utf8.h"

#include <array>
#include <string>

namespace bulkload {

Retcode checkTexts(schema::Table table, unsigned firstField, const std::string* const* texts, unsigned count)
{
    const auto& columns = store_detail::layoutOf(table);
    for (unsigned i = 0; i < count; ++i) {
        std::size_t length = 0;
        if (!store_text::utf8Length(*texts[i], length))
            return stInvalidText;
        // The width counts characters, not bytes. Fields count from 1 and columns from 0: with
        // firstField 3, the second text is checked against columns[3], which is field 4.
        if (static_cast<long>(length) > columns[firstField - 1 + i].width)
            return stTextTooLong;
    }
    return stOk;
}

Retcode checkCardTexts(const CardValues& card)
{
    // The texts are in field order from cfFirstName on, which checkTexts relies on to pair each
    // with its width.
    std::array<const std::string*, 11> texts{};
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = &card.texts[i];
    return checkTexts(schema::Table::cards, schema::cfFirstName, texts.data(), 11);
}

Retcode checkTelTexts(const TelValues& tel)
{
    const std::string* texts[] = {&tel.number, &tel.kind, &tel.description, &tel.isDefault};
    return checkTexts(schema::Table::tel, schema::tfNumber, texts, 4);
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
    // A key that is not an integer has number 0 and so reads as card 0.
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
