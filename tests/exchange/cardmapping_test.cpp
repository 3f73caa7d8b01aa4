/*
 * Feeds hand-made contacts to mapContact and compares the card row, its entry rows and the reports
 * with exact expected values. Small builders make the contacts, and one helper squeezes the
 * default marks into a line. Widths count characters, not bytes, so many inputs are just past a
 * limit or hold letters of several bytes. Text that does not fit its field goes to Notes or is
 * cut, and the reports tell which. One test also sends a mapped card through the vCard writer and
 * reader and maps it again, and another runs the bulk loader's own checks over the rows.
 */
#include "exchange/cardmapping.h"
#include "exchange/vcardreader.h"
#include "exchange/vcardwriter.h"
#include "store/bulk/rowvalues.h"

#include <gtest/gtest.h>

namespace {

using exchange::Contact;
using exchange::ContactEntry;
using exchange::mapContact;

// Preference 0 means none was given; among the others the lowest number is the strongest, so 1
// beats 2.
ContactEntry entry(char kind, const std::string& number, int preference = 0, const std::string& description = {})
{
    ContactEntry e;
    e.kind = kind;
    e.number = number;
    e.preference = preference;
    e.description = description;
    // Marks the description as a label somebody wrote, whose shortening has to be reported. The
    // test of type words turns this off.
    e.labelled = true;
    return e;
}

Contact contact(const std::string& first, const std::string& surname, std::vector<ContactEntry> entries = {})
{
    Contact c;
    c.texts[exchange::firstName] = first;
    c.texts[exchange::surname] = surname;
    c.entries = std::move(entries);
    return c;
}

// Gives one item for each entry, its number and then Y or N, with a blank after the last one too:
// two entries with the second as default give "1N 2Y ". The expected strings need that closing
// blank.
std::string defaults(const exchange::MappedCard& m)
{
    std::string s;
    for (const auto& e : m.entries)
        s += std::to_string(e.entryNo) + e.isDefault + " ";
    return s;
}

TEST(CardMapping, TheDefaultIsTheMostPreferredElseTheFirstTelephoneElseTheFirstAddress)
{
    struct Case {
        const char* what;
        std::vector<ContactEntry> entries;
        const char* expected;
    };
    // A fax counts as a telephone, so in the first case entry 2 wins over the voice number after
    // it. With preferences 2, 1, 1 the tie between entries 2 and 3 goes to the earlier. At equal
    // preference a telephone wins even when the address stands first.
    const Case cases[] = {
        {"none preferred: first telephone", {entry('e', "a@x"), entry('f', "1"), entry('v', "2")}, "1N 2Y 3N "},
        {"only addresses", {entry('e', "a@x"), entry('e', "b@x")}, "1Y 2N "},
        {"lowest preference wins", {entry('v', "1", 2), entry('v', "2", 1), entry('v', "3", 1)}, "1N 2Y 3N "},
        {"telephone before address at equal preference", {entry('e', "a@x", 1), entry('v', "1", 1)}, "1N 2Y "},
        {"preferred address over plain telephone", {entry('v', "1"), entry('e', "a@x", 1)}, "1N 2Y "},
    };
    for (const Case& c : cases) {
        const auto m = mapContact(contact("Ann", "Lee", c.entries));
        EXPECT_EQ(defaults(m), c.expected) << c.what;
    }
}

TEST(CardMapping, TelIsTheDefaultNumberAndFirstLettersAreRaised)
{
    Contact c = contact("ann", "lee", {entry('e', "ann@x.org", 1), entry('v', "555")});
    // Only a plain a to z is raised: the é at the start stays small.
    c.texts[exchange::company] = "élan gmbh";
    // The card's own number is taken from the default entry, whatever the contact carries here.
    c.texts[exchange::tel] = "ignored";
    const auto m = mapContact(c);
    EXPECT_EQ(m.card.texts[exchange::firstName], "Ann");
    EXPECT_EQ(m.card.texts[exchange::surname], "Lee");
    EXPECT_EQ(m.card.texts[exchange::company], "élan gmbh");
    // The raised letter belongs to the card's copy of the number alone.
    EXPECT_EQ(m.card.texts[exchange::tel], "Ann@x.org");
    EXPECT_EQ(m.entries[0].number, "ann@x.org");   // the entry keeps the number as written
    EXPECT_EQ(m.entries[0].kind, "e");
}

TEST(CardMapping, AValueTooLongForItsFieldIsKeptWholeInNotes)
{
    // 31 characters in 33 bytes, one past the 30 of a first name. The cut drops the last é whole
    // and keeps the one before it.
    const std::string longFirst = std::string(29, 'a') + "éé";
    // 26 characters, one past the 25 of a number. Unlike a name, a number is not shortened: the
    // entry is left out and the full text goes to Notes.
    const std::string longTel = std::string(24, '1') + "ü2";
    Contact c = contact(longFirst, "Lee",
                        {entry('v', longTel, 0, "Home"), entry('v', "12", 0, "Mobiltelefon Büro"),
                         entry('e', "john.jacob.jingleheimer@example.com", 1)});
    c.extras = {"URL: https://example.org"};
    const auto m = mapContact(c);
    EXPECT_EQ(m.card.texts[exchange::firstName], "A" + std::string(28, 'a') + "é");
    // Two of the three entries are too long, so only "12" becomes a row.
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].number, "12");
    EXPECT_EQ(m.entries[0].description, "Mobiltelefon Bü");
    // The default is chosen among the entries that remain. The e-mail had preference 1 but is no
    // longer a row, so the mark falls to "12".
    EXPECT_EQ(m.entries[0].isDefault, "Y");
    // Notes take the whole name first, then the extras, then the entries' lines in the order of
    // the contact.
    EXPECT_EQ(m.card.texts[exchange::notes], "Name: " + longFirst + " Lee\nURL: https://example.org\nTel (Home): " + longTel
                                                 + "\nLabel of 12: Mobiltelefon Büro\nE-mail: john.jacob.jingleheimer@example.com");
    const std::vector<std::string> reports = {
        "Voice entry \"" + longTel + "\" is longer than 25 characters: it is kept whole in Notes, not as an entry",
        "Voice entry \"12\": description cut to 15 characters; the whole label is kept in Notes",
        "E-Mail entry \"john.jacob.jingleheimer@example.com\" is longer than 25 characters: it is kept whole in Notes,"
        " not as an entry",
        "First Name cut to 30 characters, leaving out \"é\"",
    };
    // The order counts as well: entries are reported before the cut of the name, although the
    // name's line comes first in Notes.
    EXPECT_EQ(m.reports, reports);

    // Lines that do not fit Notes any more are named, each; the ones that fit go in.
    Contact full = contact("Ann", "", {entry('e', "a-very-long-address@example-of-mine.org")});
    full.texts[exchange::notes] = std::string(200, 'n');
    // With 200 characters already there, the URL line would make 245 and is left out, while the
    // shorter nickname line after it makes 214 and goes in. One line that does not fit does not
    // stop the next.
    full.extras = {"URL: https://example.org/a/page/far/too/long", "Nickname: Nan"};
    const auto f = mapContact(full);
    EXPECT_EQ(f.card.texts[exchange::notes], "N" + std::string(199, 'n') + "\nNickname: Nan");
    EXPECT_EQ(f.reports, (std::vector<std::string>{
                             "E-Mail entry \"a-very-long-address@example-of-mine.org\" is longer than 25 characters: it is "
                             "kept whole in Notes, not as an entry",
                             "Notes are full: \"URL: https://example.org/a/page/far/too/long\" is not kept",
                             "Notes are full: \"E-mail: a-very-long-address@example-of-mine.org\" is not kept",
                             "no telephone number or e-mail address: the card is kept without one",
                         }));

    // A card whose only address is too long is still a card, named by it.
    const auto alone = mapContact(contact("", "", {entry('e', "a-very-long-address@example-of-mine.org")}));
    EXPECT_TRUE(alone.usable);
    EXPECT_EQ(alone.card.texts[exchange::notes], "E-mail: a-very-long-address@example-of-mine.org");
}

// A company, title or address line too long for its field goes to Notes whole, the field
// left empty, and comes back from the vCard export as the same property; only when Notes
// cannot take it either is it cut, and reported so.
TEST(CardMapping, AOneLineValueTooLongForItsFieldGoesToNotesWholeAndBack)
{
    const std::string longCompany = "Intergalactic Widget Manufacturing and Distribution Company Limited abc";   // 71
    // 32 characters against a limit of 30. The commas here and in the street also have to survive
    // the vCard's escaping on the way out and back.
    const std::string longTitle = "Senior Vice President, Marketing";
    // 9 characters and 62 more make 71, one past the limit.
    const std::string longStreet = "Flat 12, " + std::string(62, 's');
    Contact c = contact("Ann", "Lee", {entry('v', "555")});
    c.texts[exchange::company] = longCompany;
    c.texts[exchange::title] = longTitle;
    c.texts[exchange::address] = longStreet;
    c.texts[exchange::city] = "Oslo";
    c.texts[exchange::country] = "Norway";
    const auto m = mapContact(c);
    // City and country would have fitted, but an address moves as a whole, so their fields are
    // emptied too.
    for (const auto f : {exchange::company, exchange::title, exchange::address, exchange::city, exchange::country})
        EXPECT_EQ(m.card.texts[f], "") << f;
    // The two empty parts keep their places between the semicolons, so that Norway is still read
    // as the country.
    EXPECT_EQ(m.card.texts[exchange::notes], "Company: " + longCompany + "\nTitle: " + longTitle + "\nAddress: " + longStreet
                                                 + "; Oslo; ; ; Norway");
    // The address counts once, however many of its fields were emptied.
    EXPECT_EQ(m.movedToNotes, 3);
    EXPECT_EQ(m.reports, (std::vector<std::string>{
                             "Company \"" + longCompany + "\" is longer than 70 characters: it is kept whole in Notes",
                             "Title \"" + longTitle + "\" is longer than 30 characters: it is kept whole in Notes",
                             "Address \"" + longStreet + "\" is longer than 70 characters: the whole address is kept in Notes",
                         }));

    // Exported and read again, the card is the same.
    Contact stored;
    // The writer takes a contact, so the rows are turned back into one: the one-letter kind string
    // becomes a character, and the default becomes preference 1, the only way the contact can
    // carry it.
    stored.texts = m.card.texts;
    for (const auto& row : m.entries) {
        ContactEntry e;
        e.kind = row.kind[0];
        e.number = row.number;
        e.description = row.description;
        e.preference = row.isDefault == "Y" ? 1 : 0;
        stored.entries.push_back(e);
    }
    // The lines in Notes must be read back as company, title and address, found too long again and
    // moved again; only then do all texts of the second mapping equal those of the first.
    for (const auto version : {exchange::VCardVersion::v21, exchange::VCardVersion::v30, exchange::VCardVersion::v40}) {
        std::string vcf;
        exchange::appendVCard(vcf, stored, version);
        const auto read = exchange::readVCards(vcf);
        ASSERT_EQ(read.contacts.size(), 1u) << vcf;
        const auto again = mapContact(read.contacts[0]);
        EXPECT_EQ(again.card.texts, m.card.texts) << vcf;
    }

    // A long city alone moves the whole address; Notes that are full keep nothing, and
    // the value is then cut, as reported.
    Contact city = contact("Ann", "", {entry('v', "555")});
    city.texts[exchange::address] = "1 High Street";
    city.texts[exchange::city] = "Llanfairpwllgwyngyll";   // 20: fits
    // One character too many in this part is enough to move the street and the city with it. The
    // empty parts at the end are left off the line.
    city.texts[exchange::province] = "Ynys Mon and Anglesey";   // 21
    EXPECT_EQ(mapContact(city).card.texts[exchange::notes], "Address: 1 High Street; Llanfairpwllgwyngyll; Ynys Mon and Anglesey");
    city.texts[exchange::notes] = std::string(200, 'n');
    city.texts[exchange::company] = longCompany;
    const auto full = mapContact(city);
    EXPECT_EQ(full.card.texts[exchange::notes], "N" + std::string(199, 'n'));
    EXPECT_EQ(full.card.texts[exchange::company], longCompany.substr(0, 70));
    // Once the address cannot move, its parts are treated singly: those that fit stay whole and
    // only the province loses a letter.
    EXPECT_EQ(full.card.texts[exchange::address], "1 High Street");
    EXPECT_EQ(full.card.texts[exchange::province], "Ynys Mon and Anglese");
    EXPECT_EQ(full.movedToNotes, 0);
    // A value cut for want of room in Notes gets only the report of the cut, without a second one
    // that Notes are full.
    EXPECT_EQ(full.reports, (std::vector<std::string>{
                                "Company cut to 70 characters, leaving out \"c\"",
                                "Province cut to 20 characters, leaving out \"y\"",
                            }));
}

TEST(CardMapping, ADescriptionMadeFromTypeWordsIsCutWithoutReport)
{
    ContactEntry e = entry('v', "1");
    e.description = "Home Work Cell Car";
    // The words were put together from the vCard's types, so losing "Car" loses nobody's own
    // label. The cut falls right after "Cell " and its blank stays.
    e.labelled = false;
    const auto m = mapContact(contact("Ann", "", {e}));
    EXPECT_EQ(m.entries[0].description, "Home Work Cell ");
    EXPECT_TRUE(m.reports.empty());
}

TEST(CardMapping, EveryCardGetsAFirstNameOrIsPassedOver)
{
    struct Case {
        Contact in;
        const char* first;
        const char* surname;
        bool usable;
    };
    Contact firm = contact("", "");
    firm.texts[exchange::company] = "acme";
    // In turn: the surname moves up and leaves its field empty, then the company is copied, then
    // the first telephone is taken even behind an address. With none of these the card is not
    // usable.
    Case cases[] = {
        {contact("", "Doe", {entry('v', "1")}), "Doe", "", true},
        {firm, "Acme", "", true},
        {contact("", "", {entry('e', "x@y"), entry('v', "555")}), "555", "", true},
        {contact("", "", {}), "", "", false},
    };
    for (Case& c : cases) {
        const auto m = mapContact(c.in);
        EXPECT_EQ(m.usable, c.usable) << c.first;
        if (!c.usable)
            continue;
        EXPECT_EQ(m.card.texts[exchange::firstName], c.first);
        EXPECT_EQ(m.card.texts[exchange::surname], c.surname);
        // A first name that had to be borrowed is always mentioned in the reports.
        EXPECT_FALSE(m.reports.empty());
    }
    // The company is copied into the name, not moved as the surname is.
    EXPECT_EQ(mapContact(firm).card.texts[exchange::company], "Acme");
}

TEST(CardMapping, OneLineFieldsStayOneLineAndNotesKeepTheirBreaks)
{
    // Duplicates are judged by kind and number together, so the fax with the same digits stays.
    Contact c = contact("Ann", "Lee", {entry('v', "555\r\n1"), entry('v', "555\r\n1"), entry('f', "555\r\n1"), entry('v', "")});
    // A line break of either form becomes one comma and blank, and a tab becomes a blank.
    c.texts[exchange::address] = "Street 4\nBuilding 6\r\nFloor\t8";
    // In Notes each form of line break becomes a single \n, and the control character at the end
    // turns into a blank.
    c.texts[exchange::notes] = "one\r\ntwo\rthree\nfour\x01";
    const auto m = mapContact(c);
    EXPECT_EQ(m.card.texts[exchange::address], "Street 4, Building 6, Floor 8");
    EXPECT_EQ(m.card.texts[exchange::notes], "One\ntwo\nthree\nfour ");
    ASSERT_EQ(m.entries.size(), 2u);   // the duplicate voice number and the empty one are passed over
    EXPECT_EQ(m.entries[0].number, "555, 1");
    EXPECT_EQ(m.entries[1].kind, "f");
    EXPECT_EQ(m.reports.size(), 2u);
}

TEST(CardMapping, ADuplicateHandsOnItsPreference)
{
    // The third entry repeats the first in kind and number, so two rows remain, numbered without a
    // gap.
    const auto m = mapContact(contact("Ann", "", {entry('v', "1"), entry('v', "2"), entry('v', "1", 1)}));
    EXPECT_EQ(defaults(m), "1Y 2N ");
}

TEST(CardMapping, TextThatIsNotUtf8IsReadAsWindows1252)
{
    // The byte 9C is a letter in Windows-1252 but a control code in Latin-1, so it tells the two
    // readings apart.
    const auto m = mapContact(contact("J\xfcrgen", "M\x9c", {entry('v', "1")}));
    EXPECT_EQ(m.card.texts[exchange::firstName], "Jürgen");
    EXPECT_EQ(m.card.texts[exchange::surname], "Mœ");
}

// The import's writer binds the rows of a card marked checked without looking at their
// texts again: whatever a file holds, the mapping must give rows that keep the tables'
// rules, and say so.
TEST(CardMapping, WhateverAFileHoldsTheRowsKeepTheTablesRulesAndAreMarkedSo)
{
    const std::string wide = "\xF0\x9F\x98\x80";   // one character of four bytes
    // 70 characters but 280 bytes, so a width counted in the wrong unit would show.
    std::string many;
    for (int i = 0; i < 70; ++i)
        many += wide;
    // The length is given because a string made from the literal alone would end at the NUL, after
    // "Ann".
    const std::string nul("Ann\0Lee", 7);
    struct Case {
        const char* what;
        std::string value;
    };
    // Among them are a lead byte with nothing after it, an encoded surrogate and an overlong form,
    // all of which a strict UTF-8 check rejects.
    const Case cases[] = {
        {"plain", "Ann"},
        {"not UTF-8", "J\xfcrgen \xC3"},
        {"NUL and controls", nul + "\x01\x7F\r\n"},
        {"four-byte characters past every width", many},
        {"a long ASCII run", std::string(600, 'x')},
        {"a surrogate and an overlong form", "\xED\xA0\x80\xC0\xAF"},
    };
    for (const Case& c : cases) {
        Contact in = contact(c.value, c.value, {entry('v', c.value, 1, c.value), entry('e', c.value + "@x", 0, c.value)});
        // Puts the same value into every other field, Notes included, so that each width meets it.
        for (std::size_t f = 0; f < exchange::fieldCount; ++f)
            if (f != exchange::firstName && f != exchange::surname)
                in.texts[f] = c.value;
        in.wholeName = c.value;
        in.extras.push_back("Nickname: " + c.value);
        const auto m = mapContact(in);
        ASSERT_TRUE(m.usable) << c.what;
        EXPECT_TRUE(m.checked) << c.what;
        // The mark is not taken at its word: the loader's own checks run over the same card and
        // entry rows.
        EXPECT_EQ(bulkload::checkCardTexts(m.card), stOk) << c.what;
        for (const auto& e : m.entries)
            EXPECT_EQ(bulkload::checkTelTexts(e), stOk) << c.what << ": entry " << e.entryNo;
    }
    EXPECT_FALSE(mapContact(Contact{}).checked);   // nothing to write
}

}  // namespace
