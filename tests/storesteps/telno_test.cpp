/*
 * Checks telephone entries in memory and on their way to and from TEL rows. The memory tests cover
 * the marks of a fresh entry, equality, copying and the list line, whose columns are counted in
 * characters. The reading tests let the fixture write rows, then step a cursor, load its record
 * and hand that to readRecord, in this order. The writing test fills one record from several
 * entries and compares the table's text afterwards.
 */
#include "store/engine/brecord.h"
#include "store/cards/telno.h"
#include "tests/storesteps/session.h"
#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TTelNo entry(const std::string& number, char kind, const std::string& description = {}, bool deleted = false)
{
    TTelNo e;
    e.number = number;
    e.kind = kind;
    e.description = description;
    e.isDeleted = deleted ? 1 : 0;
    return e;
}

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. For "ö",
// bytes C3 B6, C3 & C0 is C0 and counts, B6 & C0 is 80 and does not, which makes 1.
std::size_t characters(const std::string& s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

TEST(TelNo, DefaultConstructorMarksANewEntry)
{
    const TTelNo e;
    EXPECT_TRUE(e.number.empty());
    EXPECT_EQ(e.isNew, 1);
    EXPECT_EQ(e.isDeleted, 0);
    EXPECT_EQ(e.isDefault, 0);
    EXPECT_EQ(e.isChanged, 0);
    EXPECT_EQ(e.isA(), 4101);
    EXPECT_STREQ(e.nameOf(), "TTelNo Class");
}

// The comparison is not symmetric: a deleted receiver equals nothing, not even its exact copy,
// while a deleted argument still matches. Number and kind are compared exactly, and the
// description plays no part.
TEST(TelNo, EqualityIsNumberAndKindOfALiveReceiver)
{
    struct Case {
        const char* what;
        TTelNo a, b;
        bool equal;
    } cases[] = {
        {"exact copy", entry("555-0101", 'v'), entry("555-0101", 'v'), true},
        {"deleted receiver, exact copy", entry("555-0101", 'v', "", true), entry("555-0101", 'v'), false},
        {"live receiver, deleted other", entry("555-0101", 'v'), entry("555-0101", 'v', "", true), true},
        {"other kind", entry("555-0101", 'v'), entry("555-0101", 'f'), false},
        {"letter case", entry("anna@example.com", 'e'), entry("Anna@example.com", 'e'), false},
        {"trailing blank", entry("555-0101 ", 'v'), entry("555-0101", 'v'), false},
        {"description only", entry("555-0101", 'v', "Home"), entry("555-0101", 'v', "Office"), true},
        {"multibyte same", entry("Jörg@example", 'e'), entry("Jörg@example", 'e'), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a.isEqual(c.b), c.equal) << c.what;
}

TEST(TelNo, CopyKeepsEveryFieldAndMark)
{
    TTelNo a = entry("555", 'f', "Fax");
    a.entryNo = 4;
    a.cardNo = 9;
    // These three marks are set opposite to those of a fresh entry, so a mark left out of the copy
    // would show.
    a.isNew = 0;
    a.isDefault = 1;
    a.isChanged = 1;
    const TTelNo b = a;
    EXPECT_EQ(b.entryNo, 4);
    EXPECT_EQ(b.cardNo, 9);
    EXPECT_EQ(b.number, "555");
    EXPECT_EQ(b.kind, 'f');
    EXPECT_EQ(b.description, "Fax");
    EXPECT_EQ(b.isNew, 0);
    EXPECT_EQ(b.isDefault, 1);
    EXPECT_EQ(b.isChanged, 1);
    std::ostringstream os;
    // Prints the number alone, without kind or description.
    b.printOn(os);
    EXPECT_EQ(os.str(), "555");
}

// A line is 6 characters of kind word, a tab, 16 of description, a tab and 25 of number: 6 + 1 +
// 16 + 1 + 25 = 49. The description gets at most 15 characters and then a blank, so the over-long
// one loses "-more", and a number of 29 digits is cut to 25.
TEST(TelNo, FormatEntryPlacesColumnsByCharacters)
{
    struct Case {
        const char* what;
        TTelNo e;
        std::string line;
    } cases[] = {
        {"empty entry", entry("", 'v'), "Voice \t" + std::string(16, ' ') + "\t" + std::string(25, ' ')},
        {"fax example", entry("555-0134", 'f', "Office"),
         "Fax   \tOffice" + std::string(10, ' ') + "\t555-0134" + std::string(17, ' ')},
        {"25-character number", entry("1234567890123456789012345", 'e', "Work"),
         "E-Mail\tWork" + std::string(12, ' ') + "\t1234567890123456789012345"},
        {"any other letter", entry("1", 'V', "x"), "Other \tx" + std::string(15, ' ') + "\t1" + std::string(24, ' ')},
        {"multibyte description of full width", entry("+49 89 1234", 'o', "Büro München äö"),
         "Other \tBüro München äö \t+49 89 1234" + std::string(14, ' ')},
        {"over-long values are cut after their width", entry("12345678901234567890123456789", 'v',
                                                               "ÄÖÜäöüßéèêëïîôû-more"),
         "Voice \tÄÖÜäöüßéèêëïîôû \t1234567890123456789012345"},
    };
    for (const auto& c : cases) {
        const std::string line = FormatEntry(c.e);
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_EQ(characters(line), 49u) << c.what;
        // A byte index works here because the kind words in front of the tab are plain ASCII.
        EXPECT_EQ(line[6], '\t') << c.what;
    }
}

// Rows written by another program, read through a TEL cursor.
class TelNoRecord : public ::testing::Test {
protected:
    TableDir dir;
    Session session;

    // Takes the entry by value, so a caller can preset marks and see in the returned copy what
    // reading did to them. A fresh cursor stands before the first row, hence gotoNext ahead of
    // getRecord.
    TTelNo readFirst(TTelNo e = TTelNo())
    {
        BCursor tel(&session.db, dir.telPath.c_str(), 0, 0);
        EXPECT_EQ(tel.status, stOk);
        EXPECT_EQ(tel.gotoNext(), stOk);
        EXPECT_EQ(tel.getRecord(), stOk);
        EXPECT_EQ(e.readRecord(*tel.ownRecord), stOk);
        return e;
    }
};

TEST_F(TelNoRecord, ReadsEveryStoredFieldAndKeepsTheMarks)
{
    dir.addTels({tel(3, 17, "555-0101", "f", "Office", "Y")});
    TTelNo marked;
    // Both marks are the reverse of a fresh entry's 1 and 0, so a read that reset them would be
    // noticed. They have no column in TEL; isDefault does, and is taken from the row's "Y".
    marked.isNew = 0;
    marked.isChanged = 1;
    const TTelNo e = readFirst(marked);
    EXPECT_EQ(e.entryNo, 3);
    EXPECT_EQ(e.cardNo, 17);
    EXPECT_EQ(e.number, "555-0101");
    EXPECT_EQ(e.kind, 'f');
    EXPECT_EQ(e.description, "Office");
    EXPECT_EQ(e.isDefault, 1);
    EXPECT_EQ(e.isNew, 0);
    EXPECT_EQ(e.isChanged, 1);
}

// Only a capital Y makes a default. The kind letter is kept as stored, and kindWord tells 'V' from
// 'v'.
TEST_F(TelNoRecord, LowerCaseYIsNoDefaultAndUpperCaseVListsAsOther)
{
    dir.addTels({tel(1, 1, "555", "V", "", "y")});
    const TTelNo e = readFirst();
    EXPECT_EQ(e.isDefault, 0);
    EXPECT_EQ(e.kind, 'V');
    EXPECT_STREQ(TTelNo::kindWord(e.kind), "Other");
    EXPECT_TRUE(e.description.empty());
}

TEST_F(TelNoRecord, FullWidthMultibyteValuesAreReadWhole)
{
    const std::string number = "jörg.müller@straße.ex";   // 21 characters, more bytes
    // This is 19 bytes long, so a read that stopped after 15 bytes instead of 15 characters would
    // cut it.
    const std::string description = "Büro München äö";   // 15 characters
    dir.addTels({tel(1, 1, number, "e", description, "N")});
    const TTelNo e = readFirst();
    EXPECT_EQ(e.number, number);
    EXPECT_EQ(e.description, description);
}

// A kind is a single char. The two bytes of "ü" do not fit and become '?', while an empty field
// becomes '\0'.
TEST_F(TelNoRecord, AKindOfSeveralBytesOrBlankIsNoKindLetter)
{
    dir.addTels({tel(1, 1, "555", "ü", "", "N"), tel(2, 1, "556", "", "", "")});
    BCursor tel(&session.db, dir.telPath.c_str(), 0, 0);
    TTelNo e;
    ASSERT_EQ(tel.gotoNext(), stOk);
    ASSERT_EQ(tel.getRecord(), stOk);
    EXPECT_EQ(e.readRecord(*tel.ownRecord), stOk);
    EXPECT_EQ(e.kind, '?');
    EXPECT_STREQ(TTelNo::kindWord(e.kind), "Other");
    ASSERT_EQ(tel.gotoNext(), stOk);
    ASSERT_EQ(tel.getRecord(), stOk);
    // Reads into the same entry again, so the '\0' below also shows that an empty kind replaces
    // the '?' of the row before.
    EXPECT_EQ(e.readRecord(*tel.ownRecord), stOk);
    EXPECT_EQ(e.kind, '\0');
    EXPECT_EQ(e.isDefault, 0);
}

// A fresh cursor's first page carries the keys alone; the other fields are fetched on
// first read, and another user may have deleted the row by then.
TEST_F(TelNoRecord, AFieldOfARowGoneBeforeItIsFetchedIsReported)
{
    dir.addTels({tel(3, 17, "555-0101", "f", "Office", "Y")});
    BCursor tel(&session.db, dir.telPath.c_str(), 0, 0);
    ASSERT_EQ(tel.gotoNext(), stOk);
    ASSERT_EQ(tel.getRecord(), stOk);
    // Has to come after getRecord: the record then holds the keys, but not yet the fields that
    // readRecord asks for.
    execSql(dir.telPath, "DELETE FROM TEL");
    TTelNo e;
    EXPECT_EQ(e.readRecord(*tel.ownRecord), stRecordDeleted);
    EXPECT_EQ(tel.ownRecord->status, stRecordDeleted);
    // A failed read leaves the entry partly filled: the card number came with the keys, the number
    // never arrived. Callers have to go by the status.
    EXPECT_EQ(e.cardNo, 17);
    EXPECT_TRUE(e.number.empty());
}

TEST_F(TelNoRecord, WriteRecordStoresSixFieldsAndTellsARefusedOne)
{
    {
        // The inner block ends the cursor and its record before the table is read back as text.
        BCursor tel(&session.db, dir.telPath.c_str(), 0, 0);
        BRecord rec(&tel);
        TTelNo e = entry("anna@example.com", 'e', "Privat");
        e.entryNo = 2;
        // Above 32767, so a card number squeezed through 16 signed bits on the way would come out
        // wrong.
        e.cardNo = 40000;
        e.isDefault = 1;
        e.writeRecord(rec);
        EXPECT_EQ(rec.status, stOk);
        EXPECT_EQ(tel.appendRec(&rec), stOk);

        // The record is used again, so the empty kind and description must overwrite the "e" and
        // "Privat" of the entry before. The three blanks between 556 and N in the final text show
        // both as empty.
        TTelNo blankKind = entry("556", '\0');
        blankKind.entryNo = 3;
        blankKind.cardNo = 40000;
        blankKind.writeRecord(rec);
        EXPECT_EQ(tel.appendRec(&rec), stOk);

        // One character more than the 25 a number may have. The refusal is read from the record's
        // status, and since this record is not appended, the table keeps two rows.
        TTelNo tooLong = entry(std::string(26, '1'), 'v');
        tooLong.writeRecord(rec);
        EXPECT_EQ(rec.status, stTextTooLong);
    }
    EXPECT_EQ(dir.telsText(), "2/40000 anna@example.com e Privat Y | 3/40000 556   N");
}

}  // namespace
