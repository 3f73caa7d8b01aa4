/*
 * Reads the whole cards table through the bulk reader into plain records, then orders them by
 * sorting small keys that point back at the records. Card-number order skips the sort and keeps
 * the reader's sequence. A read that fails leaves the list empty, with the reader's explanation in
 * error.
 */
#include "mainwin/cardlist.h"

#include "store/engine/asciicase.h"
#include "transfer/tablebulk.h"
#include "transfer/tableread.h"

#include <algorithm>
#include <tuple>

namespace {

// CARDS fields 2..12 as the reader hands them.
enum Text : std::size_t { firstName, surname, company, tel, address, city, province, postalCode, country, notes, title };

// Blank address lines are dropped, so a card has from none to four of them.
ListedCard listed(const bulkload::CardValues& values)
{
    ListedCard card;
    card.cardNo = values.cardNo;
    card.firstName = values.texts[firstName];
    card.surname = values.texts[surname];
    card.title = values.texts[title];
    card.company = values.texts[company];
    card.tel = values.texts[tel];
    // The window's block: address, city, province, then "postal code, country".
    const std::string& code = values.texts[postalCode];
    // The comma needs both parts: "1234" and "Norway" give "1234, Norway", while either alone
    // stands without it.
    const std::string last = code + (code.empty() || values.texts[country].empty() ? "" : ", ") + values.texts[country];
    for (const std::string* line : {&values.texts[address], &values.texts[city], &values.texts[province], &last})
        if (!line->empty())
            card.address.push_back(*line);
    return card;
}

}  // namespace

std::string listedName(const ListedCard& card)
{
    std::string name = card.firstName;
    // The space goes in only after a first name, so a surname alone has no leading blank.
    if (!card.surname.empty())
        name += (name.empty() ? "" : " ") + card.surname;
    return name.empty() ? card.company : name;
}

Retcode readCardList(const CardFile& file, CardListOrder order, std::vector<ListedCard>& cards, std::string& error)
{
    cards.clear();
    error.clear();
    // The bulk path of the card file's engine, so that a card file on a server lists too.
    const auto reader = bulkReaderFor(file.cardsPath());
    // Cards read before the failure are dropped too, so a caller never gets part of a list.
    const auto failed = [&](Retcode status) {
        error = readError(*reader, status);
        cards.clear();
        return status;
    };
    if (const Retcode rc = reader->begin(file.cardsPath(), file.telPath()); rc != stOk)
        return failed(rc);
    if (const Retcode rc = reader->readCards([&](const bulkload::CardValues& values) {
            cards.push_back(listed(values));
            return true;
        });
        rc != stOk)
        return failed(rc);
    reader->end();
    if (order == CardListOrder::cardNo)
        return stOk;   // the reader's own order

    // Lower-cased names are made once per card here, not at each comparison; index is the card's
    // place in cards.
    struct Key {
        std::string first, second, third;
        std::int32_t cardNo;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const ListedCard& c = cards[i];
        using store_text::lowerAscii;
        switch (order) {
        case CardListOrder::surname:
            keys.push_back({lowerAscii(c.surname), lowerAscii(c.firstName), lowerAscii(c.company), c.cardNo, i});
            break;
        case CardListOrder::firstName:
            keys.push_back({lowerAscii(c.firstName), lowerAscii(c.surname), lowerAscii(c.company), c.cardNo, i});
            break;
        case CardListOrder::company:
        // Card-number order has returned above, so only company order gets here.
        case CardListOrder::cardNo:
            keys.push_back({lowerAscii(c.company), lowerAscii(c.surname), lowerAscii(c.firstName), c.cardNo, i});
            break;
        }
    }
    // The card number comes last because std::sort does not keep equal elements in order: "Smith"
    // on card 7 and "SMITH" on card 3, otherwise alike, list as 3, 7.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return std::tie(a.first, a.second, a.third, a.cardNo) < std::tie(b.first, b.second, b.third, b.cardNo);
    });
    std::vector<ListedCard> sorted;
    sorted.reserve(cards.size());
    // Each index occurs in one key, so no card is moved from twice.
    for (const Key& k : keys)
        sorted.push_back(std::move(cards[k.index]));
    cards = std::move(sorted);
    return stOk;
}
