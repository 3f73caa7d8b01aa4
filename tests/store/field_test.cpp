// Record buffers: conversions, range and width refusals, UTF-8, blank fields.
#include "tests/store/storetest.h"

#include <gtest/gtest.h>

namespace {

// Members are built in the order written and destroyed in reverse: the session must exist before
// the cursors take its address, and it outlives them. t belongs to the base class and is there
// before both.
class Fields : public EngineTest {
protected:
    StoreSession s;
    BCursor cards{&s.db, t.cardsPath.c_str(), 0, 0};
    BCursor tel{&s.db, t.telPath.c_str(), 0, 0};
};
INSTANTIATE_ON_ENGINES(Fields);

TEST_P(Fields, NumbersOutOfRangeAreRefusedNotWrapped)
{
    BRecord rec(&tel);
    ASSERT_EQ(rec.fieldCount(), 6u);
    // An INT16 ends at 32767; wrapped, 40000 would have been stored as -25536.
    EXPECT_EQ(rec.putField(1, std::int32_t{40000}), stValueOutOfRange);   // INT16 field
    EXPECT_EQ(rec.putField(1, "32768"), stValueOutOfRange);
    EXPECT_EQ(rec.putField(1, "12x"), stValueOutOfRange);
    EXPECT_EQ(rec.putField(2, "2147483648"), stValueOutOfRange);
    EXPECT_EQ(rec.putField(1, "-32768"), stOk);
    EXPECT_EQ(rec.putField(2, std::int32_t{70000}), stOk);
    // 5 is a marker. Field 2 holds 70000, which would come out as 4464 if it were cut to 16 bits.
    std::int16_t small = 5;
    int blank = 0;
    EXPECT_EQ(rec.getField(2, small, blank), stValueOutOfRange);
    EXPECT_EQ(small, 5) << "a value that does not fit leaves the output alone";
    std::int32_t big = 0;
    EXPECT_EQ(rec.getField(1, big, blank), stOk);
    EXPECT_EQ(big, -32768);
    char buf[16];
    EXPECT_EQ(rec.getField(2, buf, sizeof buf, blank), stOk);
    EXPECT_STREQ(buf, "70000");
    // With six fields counted from 1, 7 and 0 are the nearest numbers outside on either side.
    EXPECT_EQ(rec.putField(7, "x"), stNoSuchField);
    EXPECT_EQ(rec.putField(0, "x"), stNoSuchField);
    // Numbers into a text field become decimal text, within its width.
    EXPECT_EQ(rec.putField(4, std::int32_t{7}), stOk);
    // 7 fitted and the two digits of 17 do not, so the field is one character wide.
    EXPECT_EQ(rec.putField(4, std::int32_t{17}), stTextTooLong);
}

TEST_P(Fields, WidthCountsCharactersAndUtf8IsChecked)
{
    BRecord rec(&cards);
    const std::string thirty(30, 'a');
    std::string umlauts;
    for (int i = 0; i < 30; ++i)
        umlauts += "\xC3\xBC";   // ü, two bytes each
    EXPECT_EQ(rec.putField(2, thirty), stOk);
    EXPECT_EQ(rec.putField(2, thirty + "a"), stTextTooLong);
    // 60 bytes but 30 characters, so this must pass just as the 30 plain letters did.
    EXPECT_EQ(rec.putField(2, umlauts), stOk);
    EXPECT_EQ(rec.putField(2, umlauts + "\xC3\xBC"), stTextTooLong);
    std::string value;
    int blank = 0;
    EXPECT_EQ(rec.getField(2, value, blank), stOk);
    EXPECT_EQ(value, umlauts) << "a refused put leaves the field as it was";
    // Different breaches of UTF-8: a lead byte without its continuation, an overlong form, a
    // surrogate, a value above U+10FFFF, and a character cut off at the end.
    for (const char* bad : {"\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "abc\xE2\x82"}) {
        EXPECT_EQ(rec.putField(3, bad), stInvalidText) << bad;
    }
    // The length is given because a plain C string would end at the zero byte and pass as "a".
    EXPECT_EQ(rec.putField(3, std::string_view("a\0b", 3)), stInvalidText);
    EXPECT_EQ(rec.putField(3, "\xF0\x9F\x98\x80 ok"), stOk);

    // Reading into a short buffer never splits a character.
    char buf[6];
    // Six bytes leave five beside the closing zero. Two umlauts take four, and a third would need
    // six, so one byte stays unused.
    EXPECT_EQ(rec.getField(2, buf, sizeof buf, blank), stOk);
    EXPECT_STREQ(buf, "\xC3\xBC\xC3\xBC");

    // Whole values go through the table and back unchanged.
    EXPECT_EQ(rec.putField(1, 1), stOk);
    ASSERT_EQ(cards.insertRec(&rec), stOk);
    EXPECT_EQ(t.cards()[0].firstName, umlauts);
    BRecord back(&cards);
    EXPECT_EQ(cards.gotoBegin(), stOk);
    EXPECT_EQ(cards.gotoNext(), stOk);
    EXPECT_EQ(cards.getRecord(&back), stOk);
    char wide[schema::textBufferSize];
    EXPECT_EQ(back.getField(2, wide, sizeof wide, blank), stOk);
    EXPECT_EQ(std::string(wide), umlauts);
}

TEST_P(Fields, BlankFieldsReadEmptyAndEmptyTextStoresBlank)
{
    t.addCards(cardsNumbered({1}));
    t.exec("UPDATE CARDS SET Company = '' WHERE CardNo = 1");
    EXPECT_EQ(cards.gotoNext(), stOk);
    BRecord rec(&cards);
    ASSERT_EQ(cards.getRecord(&rec), stOk);
    // The old content shows whether a blank field really empties the buffer or leaves it
    // untouched.
    char buf[32] = "junk";
    int blank = 0;
    for (unsigned f : {4u, 5u, 11u}) {   // '' and NULL both read blank
        EXPECT_EQ(rec.getField(f, buf, sizeof buf, blank), stOk);
        EXPECT_EQ(blank, 1) << f;
        EXPECT_STREQ(buf, "");
    }
    EXPECT_EQ(rec.getField(2, buf, sizeof buf, blank), stOk);
    EXPECT_EQ(blank, 0);
    EXPECT_STREQ(buf, "F1");
    EXPECT_EQ(rec.putField(3, ""), stOk);
    ASSERT_EQ(cards.updateRec(&rec), stOk);
    EXPECT_EQ(t.query("SELECT Surname FROM CARDS"), "NULL\n");
    // The 9 must be replaced: a blank field read as a number gives 0, and only the blank flag
    // tells it from a stored 0.
    std::int32_t n = 9;
    EXPECT_EQ(rec.getField(3, n, blank), stOk);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(blank, 1);
}

TEST_P(Fields, FieldsAskedLateAreFetchedFromTheRow)
{
    std::vector<CardRow> rows = cardsNumbered({1, 2, 3});
    rows[1].notes = "line one\nline two";
    t.addCards(rows);
    // A first walk reads only the key; a field asked for later still comes right.
    while (cards.gotoNext() == stOk)
        EXPECT_EQ(cards.getRecord(), stOk);
    EXPECT_EQ(cards.gotoBegin(), stOk);
    std::string all;
    while (cards.gotoNext() == stOk) {
        EXPECT_EQ(cards.getRecord(), stOk);
        // Copied before fields 11 and 12 are asked for, so the copy has to come by them without
        // help from the cursor's own record.
        BRecord copy = *cards.ownRecord;
        std::string v;
        int blank = 0;
        EXPECT_EQ(copy.getField(11, v, blank), stOk);
        all += v + "|";
        EXPECT_EQ(copy.getField(12, v, blank), stOk);
    }
    // Cards 1 and 3 have no notes and add just the bar. Field 12 is read after v was appended, so
    // only its status counts.
    EXPECT_EQ(all, "|line one\nline two||");
}

}  // namespace
