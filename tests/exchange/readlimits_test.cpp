// Files that would take the readers without end: a line, a card, a record or a header
// row past its bound is refused with a message, and reading goes on where it can.
#include <gtest/gtest.h>

#include <string>

#include "exchange/csvreader.h"
#include "exchange/readlimits.h"
#include "exchange/vcardreader.h"

using namespace exchange;

namespace {

// A small valid card put after each refused one, to show that the reader finds the next BEGIN.
const std::string good = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Good;Card\r\nTEL:1\r\nEND:VCARD\r\n";

std::string card(const std::string& body)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Bad;Card\r\n" + body + "TEL:2\r\nEND:VCARD\r\n";
}

}  // namespace

TEST(ReadLimits, AVCardPastABoundIsAProblemAndTheNextCardIsRead)
{
    const std::string longLine(limits::lineBytes + 10, 'x');
    std::string bigCard;
    // The loop runs while n MiB is not past the bound, so for 64 MiB it makes 65 lines, n = 0 to
    // 64. Each is far below the bound for a line, which leaves the card's size as the one that is
    // passed.
    for (std::size_t n = 0; n * (1u << 20) <= limits::cardBytes; ++n)
        bigCard += "NOTE:" + std::string(1u << 20, 'n') + "\r\n";
    std::string longFolded = "NOTE:a\r\n";
    // No physical line here is much longer than 1 MiB, but unfolding joins 17 of them into one of
    // over 16 MiB. The bound must therefore hold for the joined line as well.
    for (int n = 0; n < 17; ++n)
        longFolded += " " + std::string(1u << 20, 'f') + "\r\n";
    struct Case {
        const char* what;
        std::string body;
        std::string problem;
    };
    const Case cases[] = {
        {"one physical line", "NOTE:" + longLine + "\r\n", "line 4 is longer than 16 MiB"},
        {"folded lines", longFolded, "line 4 is longer than 16 MiB"},
        {"quoted-printable soft breaks", "NOTE;ENCODING=QUOTED-PRINTABLE:" + std::string(9u << 20, 'q') + "=\r\n"
                                             + std::string(9u << 20, 'q') + "\r\n",
         "line 4 is longer than 16 MiB"},
        {"many lines", bigCard, "the card is larger than 64 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = readVCards(card(c.body) + good);
        ASSERT_EQ(r.problems.size(), 1u);
        // The problem itself is placed at the card's BEGIN, while the message names the line
        // within it.
        EXPECT_EQ(r.problems[0].line, 1);
        EXPECT_EQ(r.problems[0].message, c.problem);
        // The refused card gives no contact, not even one with the fields read before the bound.
        ASSERT_EQ(r.contacts.size(), 1u);
        EXPECT_EQ(r.contacts[0].texts[firstName], "Card");
        EXPECT_EQ(r.contacts[0].texts[surname], "Good");
    }
}

TEST(ReadLimits, ACardKeepsItsFirstEntriesUpToTheBound)
{
    std::string body;
    // The numbers count up from 0, so the value of an entry tells its place in the card.
    for (std::size_t n = 0; n < limits::cardEntries + 3; ++n)
        body += "TEL:" + std::to_string(n) + "\r\n";
    const ReadResult r = readVCards(card(body));
    ASSERT_EQ(r.contacts.size(), 1u);
    EXPECT_EQ(r.contacts[0].entries.size(), limits::cardEntries);
    // With a bound of 100000 the last number kept is 99999, which shows that the first ones are
    // kept and later ones dropped.
    EXPECT_EQ(r.contacts[0].entries.back().number, std::to_string(limits::cardEntries - 1));
    ASSERT_EQ(r.contacts[0].warnings.size(), 1u);
    // Three entries past the bound come from the loop and the fourth is the TEL that card() adds.
    // They are counted in one warning, not told one by one.
    EXPECT_EQ(r.contacts[0].warnings[0], "more than 100000 telephone numbers and e-mail addresses: 4 passed over");
}

TEST(ReadLimits, ACsvHeaderOrRecordPastABoundIsRefused)
{
    std::string wideHeader = "First Name";
    // With "First Name" in front, this makes one column more than the bound.
    for (std::size_t n = 0; n < limits::csvFields; ++n)
        wideHeader += ",x";
    // Two columns are few enough, so here it is the length that is past the bound: the second
    // field alone has lineBytes characters.
    const std::string longHeader = "First Name,\"" + std::string(limits::lineBytes, 'h') + "\"";
    for (const std::string& header : {wideHeader, longHeader}) {
        const ReadResult r = readCsv(header + "\r\nAnn\r\n");
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0].message,
                  "the header row has more than 262144 columns or is longer than 16 MiB: the file is not read");
        // Without a header the fields of the rows have no meaning, so reading stops, unlike after
        // a record that is too large.
        EXPECT_TRUE(r.contacts.empty());
    }

    // A record too large is read past, and the one after it is read.
    std::string wideRecord = "Bob";
    // Empty fields count as well: this many commas give one field more than the bound, though the
    // record is short.
    for (std::size_t n = 0; n < limits::csvFields; ++n)
        wideRecord += ",";
    // The second record is quoted and has a doubled quote near its start, so its end has to be
    // found by following the quotes even though its content is given up.
    for (const std::string& record : {wideRecord, "\"Bob\"\"" + std::string(limits::lineBytes, 'b') + "\""}) {
        const ReadResult r = readCsv("First Name,Last Name\r\n" + record + "\r\nAnn,Lee\r\n");
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0].line, 2);
        EXPECT_EQ(r.problems[0].message, "the record has more than 262144 fields or is longer than 16 MiB");
        ASSERT_EQ(r.contacts.size(), 1u);
        EXPECT_EQ(r.contacts[0].texts[surname], "Lee");
        EXPECT_EQ(r.contacts[0].line, 3);
    }
}
