/*
 * Tries the bulk loader on real SQLite table files. A case begins a loader on a pair of paths,
 * adds rows and checks the status of each call, and where the stored result matters reads the
 * files back through the fixture's separate connections. Rows become visible there only after
 * commit(), so the loader's view inside its transaction and the view of others can both be tested.
 * Where a call is refused, the path the loader blames often tells which of the two tables was at
 * fault.
 */
#include "store/bulk/bulkload.h"
#include "store/cards/tablelayout.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using bulkload::BulkLoader;
using bulkload::CardValues;
using bulkload::TelValues;

// The texts follow the table's columns after the card number, so texts[0] is the first name and
// texts[9] the notes.
CardValues cardWith(std::int32_t cardNo, const std::string& firstName)
{
    CardValues c;
    c.cardNo = cardNo;
    c.texts[0] = firstName;
    return c;
}

// Here n counts repeats, not bytes: 30 times "ü" is 30 characters in 60 bytes.
std::string times(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The loader checks the tables' width rules itself: in characters, UTF-8 only.
TEST(BulkLoader, KeepsTheTablesRulesAndCommitsAllOrNothing)
{
    TableDir dir;
    {
        BulkLoader loader;
        ASSERT_EQ(loader.begin(dir.cardsPath, dir.telPath), stOk) << loader.detail();
        // First Name holds 30 characters, so this just fits although it takes 60 bytes; a check
        // that counted bytes would refuse it.
        EXPECT_EQ(loader.addCard(cardWith(1, times("ü", 30))), stOk);
        EXPECT_EQ(loader.addCard(cardWith(2, times("ü", 31))), stTextTooLong);
        EXPECT_EQ(loader.failedPath(), dir.cardsPath);
        // The byte C3 opens a two-byte sequence whose second byte is lacking. In the next card C0
        // AF spells a slash in two bytes where UTF-8 allows only one.
        EXPECT_EQ(loader.addCard(cardWith(3, "Bad \xC3")), stInvalidText);
        EXPECT_EQ(loader.addCard(cardWith(4, "Over\xC0\xAFlong")), stInvalidText);
        // Card 1 is not committed yet, but the loader's own transaction already holds its key. The
        // refusals in between have not ended that transaction.
        EXPECT_EQ(loader.addCard(cardWith(1, "Again")), stKeyViolation);
        TelValues t;
        t.entryNo = 1;
        t.cardNo = 1;
        // The number is at its full width, so the two-character kind is the only fault; the same
        // entry goes in once the kind is one character.
        t.number = times("5", 25);
        t.kind = "ve";
        EXPECT_EQ(loader.addTel(t), stTextTooLong);
        EXPECT_EQ(loader.failedPath(), dir.telPath);
        t.kind = "v";
        EXPECT_EQ(loader.addTel(t), stOk);
        // Not committed: gone with the loader.
    }
    // The loader's scope has ended without a commit, so even the rows it accepted must be missing.
    EXPECT_EQ(dir.cardsText(), "");
    EXPECT_EQ(dir.telsText(), "");

    BulkLoader loader;
    ASSERT_EQ(loader.begin(dir.cardsPath, dir.telPath), stOk);
    EXPECT_EQ(loader.addCard(cardWith(5, "Anna")), stOk);
    std::int32_t highest = 0;
    // Asked before the commit, so the answer has to count the loader's own pending card.
    EXPECT_EQ(loader.highestCardNo(highest), stOk);
    EXPECT_EQ(highest, 5);
    EXPECT_EQ(loader.commit(), stOk);
    EXPECT_EQ(dir.cardsText(), "5 Anna ");
}

// Most texts are ASCII and are looked at many bytes at a time: a fault or a wide
// character is found wherever it stands, within the first bytes or after a long run.
TEST(BulkLoader, FindsABadOrWideCharacterWhereverItStands)
{
    struct Case {
        const char* name;
        std::string firstName;   // First Name holds 30 characters
        Retcode expected;
    };
    // One character short of the limit, so that what a case appends decides whether the name fits.
    const std::string ascii(29, 'a');
    // Names with a NUL give their length, as the string would otherwise end there: "Nine char" and
    // its NUL make 10. "Göteborg " is 9 characters, so 20 more make 29 and fit, while 22 more make
    // 31 and do not.
    const Case cases[] = {
        {"30 ASCII", ascii + "b", stOk},
        {"31 ASCII", ascii + "bc", stTextTooLong},
        {"29 ASCII and a wide character", ascii + "\xC3\xBC", stOk},
        {"30 ASCII and a wide character", ascii + "b\xC3\xBC", stTextTooLong},
        {"a cut sequence after a long run", "Lengthy ASCII name\xC3", stInvalidText},
        {"NUL within the first bytes", std::string("Abc\0efg", 7), stInvalidText},
        {"NUL after a long run", std::string("Twelve chars\0x", 14), stInvalidText},
        {"NUL last", std::string("Nine char\0", 10), stInvalidText},
        {"a long run after a wide character", "G\xC3\xB6teborg " + ascii.substr(0, 20), stOk},
        {"NUL in a long run after a wide character", std::string("G\xC3\xB6teborg and beyond\0", 21), stInvalidText},
        {"too long after a wide character", "G\xC3\xB6teborg " + ascii.substr(0, 22), stTextTooLong},
    };
    TableDir dir;
    BulkLoader loader;
    ASSERT_EQ(loader.begin(dir.cardsPath, dir.telPath), stOk) << loader.detail();
    std::int32_t cardNo = 0;
    // Each case has a card number of its own, so a taken key cannot hide the result of the text
    // check.
    for (const Case& c : cases)
        EXPECT_EQ(loader.addCard(cardWith(++cardNo, c.firstName)), c.expected) << c.name;
}

// The loader checks the widths in place of the engine (bench/bulk_load.cpp shows why):
// for every text field of both tables it refuses just what the file's own rules refuse.
TEST(BulkLoader, RefusesJustWhatTheFilesOwnRulesRefuse)
{
    TableDir dir;
    const auto& cards = store_detail::layoutOf(schema::Table::cards);
    const auto& tel = store_detail::layoutOf(schema::Table::tel);
    // The statement runs in the sqlite3 tool, outside the loader, so an exit status of 0 means
    // that the file's own constraints took the row.
    const auto fileTakes = [](const std::string& path, const std::string& sql) {
        return sqlite3Tool(path, sql) == 0;
    };
    // Column 0 is the card number; the text columns start at 1.
    for (std::size_t i = 1; i < cards.size(); ++i) {
        // The statement is left open after the number. For column 1 the fitting row gets card 102,
        // and the digit put behind it makes the wide row card 1021, so the refusal cannot come
        // from a key already used.
        const std::string insert = "INSERT INTO CARDS (CardNo, " + std::string(cards[i].name) + ") VALUES (" +
                                   std::to_string(100 + 2 * i);
        EXPECT_TRUE(fileTakes(dir.cardsPath, insert + ", '" + times("é", cards[i].width) + "');")) << cards[i].name;
        EXPECT_FALSE(fileTakes(dir.cardsPath, insert + "1, '" + times("é", cards[i].width + 1) + "');"))
            << cards[i].name;
    }
    // The first two columns are the key. Here the added digit lands on the card number: for column
    // 2 the rows are entry 104 of card 1 and entry 104 of card 11.
    for (std::size_t i = 2; i < tel.size(); ++i) {
        const std::string insert = "INSERT INTO TEL (EntryNo, CardNo, " + std::string(tel[i].name) + ") VALUES (" +
                                   std::to_string(100 + 2 * i) + ", 1";
        EXPECT_TRUE(fileTakes(dir.telPath, insert + ", '" + times("é", tel[i].width) + "');")) << tel[i].name;
        EXPECT_FALSE(fileTakes(dir.telPath, insert + "1, '" + times("é", tel[i].width + 1) + "');")) << tel[i].name;
    }

    BulkLoader loader;
    ASSERT_EQ(loader.begin(dir.cardsPath, dir.telPath), stOk) << loader.detail();
    for (std::size_t i = 1; i < cards.size(); ++i) {
        CardValues c;
        // These numbers start at 1 and stay clear of the rows put in by the tool, which start at
        // 102.
        c.cardNo = static_cast<std::int32_t>(i);
        c.texts[i - 1] = times("é", cards[i].width + 1);
        EXPECT_EQ(loader.addCard(c), stTextTooLong) << cards[i].name;
        // The same card is tried again under the same number, which shows that a refused card does
        // not use up its key.
        c.texts[i - 1] = times("é", cards[i].width);
        EXPECT_EQ(loader.addCard(c), stOk) << cards[i].name;
    }
    // Slot k belongs to layout column k + 2, so the order must be that of the table's columns.
    std::string* telTexts[4];
    TelValues t;
    t.cardNo = 1;
    telTexts[0] = &t.number;
    telTexts[1] = &t.kind;
    telTexts[2] = &t.description;
    telTexts[3] = &t.isDefault;
    for (std::size_t i = 2; i < tel.size(); ++i) {
        t.entryNo = static_cast<std::int16_t>(i);
        *telTexts[i - 2] = times("é", tel[i].width + 1);
        EXPECT_EQ(loader.addTel(t), stTextTooLong) << tel[i].name;
        *telTexts[i - 2] = times("é", tel[i].width);
        EXPECT_EQ(loader.addTel(t), stOk) << tel[i].name;
        // The entry is used again for the next column, so the field is emptied to keep each row to
        // one long text.
        telTexts[i - 2]->clear();
    }
    EXPECT_EQ(loader.commit(), stOk);
}

// The import hands over cards whose texts it has checked, each with its entries; they
// go in as the same rows through addCards and addTels would, in statements of many rows
// and the rest one by one, and a taken key is still refused.
TEST(BulkLoader, CheckedCardsGoInAsTheSameRowsThroughAddCardsAndAddTels)
{
    std::vector<CardValues> cards;
    std::vector<std::vector<TelValues>> entries;
    // Entries per card run through 1, 2, 3, 0, which gives 72 over the 47 cards, with none for
    // card 4 and every fourth after it. Each fifth card has notes with a line break.
    for (std::int32_t no = 1; no <= 47; ++no) {
        cards.push_back(cardWith(no, "Card " + std::to_string(no)));
        cards.back().texts[9] = no % 5 == 0 ? "Notes of\ncard " + std::to_string(no) : "";
        entries.emplace_back();
        for (int e = 1; e <= no % 4; ++e) {
            TelValues t;
            t.entryNo = static_cast<std::int16_t>(e);
            t.cardNo = no;
            // Numbers differ across all entries: entry 3 of card 7 gets 703.
            t.number = std::to_string(no * 100 + e);
            t.kind = "v";
            t.isDefault = e == 1 ? "Y" : "N";
            entries.back().push_back(t);
        }
    }
    TableDir plain, checked;
    {
        BulkLoader loader;
        ASSERT_EQ(loader.begin(plain.cardsPath, plain.telPath), stOk) << loader.detail();
        std::vector<TelValues> tels;
        // addTels takes one flat list, so the entries of all cards are strung together in card
        // order.
        for (const auto& e : entries)
            tels.insert(tels.end(), e.begin(), e.end());
        ASSERT_EQ(loader.addCards(cards), stOk) << loader.detail();
        ASSERT_EQ(loader.addTels(tels), stOk) << loader.detail();
        ASSERT_EQ(loader.commit(), stOk);
    }
    BulkLoader loader;
    ASSERT_EQ(loader.begin(checked.cardsPath, checked.telPath), stOk) << loader.detail();
    // These hold pointers into cards and entries, so neither vector may grow or change until the
    // rows are loaded.
    std::vector<bulkload::CheckedCard> first, second;
    // Cards 1 to 23 go in the first call and 24 to 47 in the second, both within one transaction.
    for (std::size_t i = 0; i < cards.size(); ++i)
        (i < 23 ? first : second).push_back({&cards[i], entries[i].data(), entries[i].size()});
    ASSERT_EQ(loader.addCheckedCards(first), stOk) << loader.detail();
    ASSERT_EQ(loader.addCheckedCards(second), stOk) << loader.detail();
    // An empty list is accepted and adds nothing, as the comparison with the plain tables
    // confirms.
    ASSERT_EQ(loader.addCheckedCards({}), stOk);
    ASSERT_EQ(loader.commit(), stOk);
    EXPECT_EQ(checked.cardsText(), plain.cardsText());
    EXPECT_EQ(checked.telsText(), plain.telsText());

    // The same loader can begin again after its commit, now on files that already hold all 47
    // cards.
    ASSERT_EQ(loader.begin(checked.cardsPath, checked.telPath), stOk) << loader.detail();
    // This is card 4, which has no entries, so only the card's own key can clash and the cards
    // file must be blamed.
    EXPECT_EQ(loader.addCheckedCards({first[3]}), stKeyViolation);
    EXPECT_EQ(loader.failedPath(), checked.cardsPath);
    const CardValues fresh = cardWith(99, "Fresh");
    // Card 99 is new, but the entries are those of card 3, whose keys are taken; the blame moves
    // to the telephone file.
    EXPECT_EQ(loader.addCheckedCards({{&fresh, entries[2].data(), entries[2].size()}}), stKeyViolation);
    EXPECT_EQ(loader.failedPath(), checked.telPath);
}

// Each pair of paths must be refused by begin() itself, with the path at fault named and no file
// created or changed.
TEST(BulkLoader, RefusesFilesThatAreNoPairOfOurTables)
{
    TableDir dir;
    const std::string garbage = dir.dir + "/GARBAGE.DB";
    { std::ofstream(garbage) << std::string(4096, 'x'); }
    // The last field is the path to be blamed. With the two tables swapped both paths are wrong,
    // and the one given for the cards is named.
    struct Case {
        const char* what;
        std::string cards, tel;
        Retcode status;
        std::string failed;
    } cases[] = {
        {"missing cards table", dir.dir + "/NONE.DB", dir.telPath, stFileNotFound, dir.dir + "/NONE.DB"},
        {"missing telephone table", dir.cardsPath, dir.dir + "/NONE.DB", stFileNotFound, dir.dir + "/NONE.DB"},
        {"not a database", garbage, dir.telPath, stNotOurTable, garbage},
        {"cards table in the telephone table's place", dir.cardsPath, dir.cardsPath, stBadPath, dir.cardsPath},
        {"telephone table in the cards table's place", dir.telPath, dir.cardsPath, stWrongStructure, dir.telPath},
        {"a directory", dir.dir, dir.telPath, stBadPath, dir.dir},
    };
    for (const auto& c : cases) {
        // A new loader for each case, so that no path or open file is left from the one before.
        BulkLoader loader;
        EXPECT_EQ(loader.begin(c.cards, c.tel), c.status) << c.what;
        EXPECT_EQ(loader.failedPath(), c.failed) << c.what;
    }
    // The refused file still has its 4096 bytes as written: begin() did not turn it into a
    // database.
    EXPECT_EQ(fileBytes(garbage), std::string(4096, 'x'));
    std::ifstream none(dir.dir + "/NONE.DB");
    EXPECT_FALSE(none.good());   // nothing was created
}

}  // namespace
