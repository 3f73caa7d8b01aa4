// The server's bulk loader and reader: the calls and statuses of the files' ones.
#include "tests/pg/pgtest.h"

#include "store/engine/pg/pgbulkload.h"
#include "store/engine/pg/pgbulkpath.h"
#include "store/engine/pg/pgbulkread.h"
#include "store/engine/pg/pgbulktables.h"
#include "store/engine/pg/pgschema.h"

#include <cstdlib>
#include <vector>

using bulkload::CardValues;
using bulkload::PgBulkLoader;
using bulkload::PgBulkReader;
using bulkload::StoredRow;
using bulkload::TelValues;
using store_detail::PgConnection;

namespace {

// Runs the bulk loader, the bulk reader and the index maker against a real PostgreSQL database in
// which SetUp has made the two tables. A loader goes from begin through adds to a commit, and
// until then its rows are invisible to other connections, which count() checks from a connection
// of its own. A reader goes from begin through its walks to end and keeps to one moment of the
// data. Paths tie the two together: the telephone path is derived from the card path. The last
// test checks path parsing alone and uses no connection.
CardValues card(std::int32_t no, const std::string& first = "Ann")
{
    CardValues c;
    c.cardNo = no;
    c.texts[0] = first;
    c.texts[1] = "Smith " + std::to_string(no);
    return c;
}

// The number ends in the card number, so rows of different cards differ. An empty isDefault stands
// for an entry that is not the default.
TelValues tel(std::int16_t entryNo, std::int32_t cardNo, const std::string& isDefault = "Y")
{
    return TelValues{entryNo, cardNo, "+49 30 " + std::to_string(cardNo), "v", "Office", isDefault};
}

// "card first surname" per card, in the order read.
std::string cardsOf(PgBulkReader& reader)
{
    // The separator goes in front of a card once something has been written, so none trails. A
    // blank surname still leaves the space before it: "1 Late ".
    std::string out;
    EXPECT_EQ(reader.readCards([&](const CardValues& c) {
        out += (out.empty() ? "" : " | ") + std::to_string(c.cardNo) + " " + c.texts[0] + " " + c.texts[1];
        return true;
    }), stOk) << reader.detail();
    return out;
}

}  // namespace

// Gives a test an empty pair of tables named cards and tel, and their paths for the loader and
// reader.
class PgBulkTest : public PgTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base's SetUp returns from that function alone, so it has to be
        // asked about here before the database is used.
        PgTest::SetUp();
        if (HasFatalFailure())
            return;
        cards_ = server().uri(db_);
        tel_ = store_detail::pgTelPath(cards_);
        PgConnection conn;
        connect(conn);
        ASSERT_EQ(store_detail::pgCreateTables(conn, "cards", "tel"), stOk) << conn.lastMessage();
    }

    // Counts as another user would see it, over a new connection, so rows of a transaction still
    // open elsewhere are left out. The name goes into the statement unquoted, where PostgreSQL
    // folds it to lower case.
    long count(const char* table)
    {
        PgConnection conn;
        connect(conn);
        store_detail::PgStatement st(std::string("SELECT count(*) FROM ") + table);
        store_detail::PgResult r;
        EXPECT_EQ(st.run(conn, {}, r), stOk) << conn.lastMessage();
        return static_cast<long>(r.intAt(0, 0));
    }

    // Paths of the card and telephone tables, set in SetUp.
    std::string cards_, tel_;
};

// Follows a large load all the way round: rows go in by descending card number and must come back
// ascending, with awkward texts unchanged.
TEST_F(PgBulkTest, ManyRowsGoInAtOnceAndComeBackInKeyOrder)
{
    PgBulkLoader loader;
    ASSERT_EQ(loader.begin(cards_, tel_), stOk) << loader.failedPath() << ": " << loader.detail();
    // Starting at -1 shows that the 0 for an empty table was written by the call.
    std::int32_t highest = -1, highestTel = -1;
    ASSERT_EQ(loader.highestCardNo(highest), stOk);
    ASSERT_EQ(loader.highestTelCardNo(highestTel), stOk);
    EXPECT_EQ(highest, 0);
    EXPECT_EQ(highestTel, 0);
    // Past a page of the reader and a statement of the loader, given out of key order.
    std::vector<CardValues> cards;
    std::vector<TelValues> tels;
    // Gives 4250 cards and 5666 telephone entries: one for each card and a second for the 1416
    // whose number divides by 3.
    for (std::int32_t no = 4250; no >= 1; --no) {
        cards.push_back(card(no));
        tels.push_back(tel(1, no));
        if (no % 3 == 0)
            tels.push_back(tel(2, no, ""));
    }
    cards.front().texts[10] = "";   // a blank field is NULL and reads back blank
    // Filling began at 4250, so index 1 is card 4249. The same holds for tels[1], because 4250
    // does not divide by 3 and has one entry. The checks below look for 4249.
    cards[1].texts[9] = "tab\there\\N back\\slash\r\nnext line";   // Notes: kept byte for byte
    // A backslash and an N, which COPY's text format uses for NULL. Sent unescaped, it would be
    // stored as no number at all.
    tels[1].number = "\\N";
    ASSERT_EQ(loader.addCards(cards), stOk) << loader.detail();
    ASSERT_EQ(loader.addTels(tels), stOk) << loader.detail();
    // Asked within the loader's own transaction, so it sees the uncommitted 4250 while the count
    // from outside is still 0.
    ASSERT_EQ(loader.highestCardNo(highest), stOk);
    EXPECT_EQ(highest, 4250);
    EXPECT_EQ(count("cards"), 0) << "seen by others before the commit";
    ASSERT_EQ(loader.commit(), stOk) << loader.detail();

    PgBulkReader reader;
    ASSERT_EQ(reader.begin(cards_, tel_), stOk) << reader.detail();
    // Card numbers must rise strictly from here, which rules out duplicates as well as a wrong
    // order.
    std::int64_t last = 0;
    long read = 0;
    ASSERT_EQ(reader.readCardRows([&](const StoredRow& row) {
        // The card number comes first, so texts[i] is column i + 1: "Ann" from texts[0] is row[1],
        // and the blank texts[10] is row[11], read here as NULL.
        EXPECT_EQ(row.size(), 12u);
        EXPECT_EQ(row[0].type, bulkload::StoredValue::Type::integer);
        EXPECT_GT(row[0].number, last);
        EXPECT_EQ(row[1].bytes, "Ann");
        EXPECT_EQ(row[11].type, bulkload::StoredValue::Type::null);
        last = row[0].number;
        ++read;
        return true;
    }), stOk) << reader.detail();
    EXPECT_EQ(read, 4250);
    ASSERT_EQ(reader.readCards([&](const CardValues& c) {
        if (c.cardNo == 4249) {
            EXPECT_EQ(c.texts[9], "tab\there\\N back\\slash\r\nnext line");
        }
        // False at 4249 ends the walk before 4250, and a walk stopped by its visitor still returns
        // stOk.
        return c.cardNo < 4249;
    }), stOk);
    // The key is entry number first, then card number, so the first entries of all cards come
    // before the second ones: (1, 4250) is followed by (2, 3).
    std::pair<std::int64_t, std::int64_t> lastKey{0, 0};
    long entries = 0;
    ASSERT_EQ(reader.readTels([&](const TelValues& t) {
        const std::pair<std::int64_t, std::int64_t> key{t.entryNo, t.cardNo};
        EXPECT_LT(lastKey, key);
        lastKey = key;
        ++entries;
        EXPECT_EQ(t.isDefault, t.entryNo == 1 ? "Y" : "");
        if (t.entryNo == 1 && t.cardNo == 4249) {
            EXPECT_EQ(t.number, "\\N") << "a text that reads like COPY's NULL is a text";
        }
        return true;
    }), stOk) << reader.detail();
    EXPECT_EQ(entries, static_cast<long>(tels.size()));
    long seen = 0;
    // Answers true for the first two cards and false at the third, so three are visited.
    ASSERT_EQ(reader.readCards([&](const CardValues&) { return ++seen < 3; }), stOk);
    EXPECT_EQ(seen, 3) << "a visit answering false stops the walk";
    bool indexed = false;
    ASSERT_EQ(reader.hasTelCardIndex(indexed), stOk);
    EXPECT_TRUE(indexed);
}

// Shows what a failure costs: a group can fail and be dropped without harm to the rows around it,
// and rows refused by the loader's own checks do not touch the transaction.
TEST_F(PgBulkTest, AFailedGroupIsTakenBackAndTheRestGoesOn)
{
    PgBulkLoader loader;
    ASSERT_EQ(loader.begin(cards_, tel_), stOk) << loader.detail();
    ASSERT_EQ(loader.addCard(card(1)), stOk) << loader.detail();
    // Accepted although there is no card 5: an entry may stand without its card. It holds the key
    // that the group below runs into.
    ASSERT_EQ(loader.addTel(tel(1, 5)), stOk) << loader.detail();   // left behind by a deleted card 5

    // In PostgreSQL a failed statement spoils the whole transaction unless there is a point to go
    // back to. The group gives one: dropping it takes card 5 out again and leaves card 1 in place.
    ASSERT_EQ(loader.beginGroup(), stOk) << loader.detail();
    ASSERT_EQ(loader.addCard(card(5)), stOk) << loader.detail();
    EXPECT_EQ(loader.addTel(tel(1, 5)), stKeyViolation);
    EXPECT_NE(loader.detail().find("entry 1 of card 5"), std::string::npos) << loader.detail();
    loader.dropGroup();

    // Refused before the server sees them: named, and the transaction is unharmed.
    CardValues tooLong = card(2, std::string(31, 'x'));
    // A first name may have 30 characters; this one has 31.
    EXPECT_EQ(loader.addCard(tooLong), stTextTooLong);
    EXPECT_EQ(loader.detail(), "card 2");
    // The byte C3 opens a two-byte UTF-8 character, but 28 cannot continue one. The call is
    // refused as a whole, so the good card 3 is not stored either, and the detail names the card
    // at fault.
    EXPECT_EQ(loader.addCards({card(3), card(4, "\xC3\x28")}), stInvalidText);
    EXPECT_EQ(loader.detail(), "card 4");
    std::string wide;   // the width counts characters, not bytes
    for (int i = 0; i < 30; ++i)
        wide += "\xC3\xA9";
    // A kept group becomes part of the surrounding transaction and still needs the commit below.
    ASSERT_EQ(loader.beginGroup(), stOk);
    ASSERT_EQ(loader.addCard(card(6, wide)), stOk) << loader.detail();
    ASSERT_EQ(loader.keepGroup(), stOk);
    ASSERT_EQ(loader.commit(), stOk) << loader.detail();

    PgBulkReader reader;
    ASSERT_EQ(reader.begin(cards_, tel_), stOk);
    // Card 5 went with its group and cards 2, 3 and 4 were refused, which leaves 1 and 6.
    EXPECT_EQ(cardsOf(reader), "1 Ann Smith 1 | 6 " + wide + " Smith 6");
}

// Checks the batch calls: commitBatch makes rows visible and closes the transaction, beginBatch
// opens the next on the same tables, and rollback discards what came after the last commit.
TEST_F(PgBulkTest, CommittedBatchesShowRolledBackOnesDoNot)
{
    PgBulkLoader loader;
    ASSERT_EQ(loader.begin(cards_, tel_), stOk);
    ASSERT_EQ(loader.addCards({card(1), card(2)}), stOk);
    ASSERT_EQ(loader.commitBatch(), stOk) << loader.detail();
    EXPECT_EQ(count("cards"), 2);
    // Adding between batches is an error and does not quietly start a new transaction.
    EXPECT_EQ(loader.addCard(card(3)), stDatabaseNotOpen) << "between batches";
    ASSERT_EQ(loader.beginBatch(), stOk) << loader.detail();
    ASSERT_EQ(loader.addCard(card(3)), stOk);
    loader.rollback();
    EXPECT_EQ(count("cards"), 2);

    // A statement the server refused ends its transaction: the commit must not pass.
    for (const std::vector<CardValues>& clash : {std::vector<CardValues>{card(1)}, {card(8), card(2), card(9)}}) {
        ASSERT_EQ(loader.begin(cards_, tel_), stOk);
        // Card 7 is good in itself but shares the transaction with the clash, so it must be lost
        // too.
        ASSERT_EQ(loader.addCard(card(7)), stOk);
        // Takes both ways in: a lone card through addCard, and a list whose middle card clashes
        // through addCards.
        EXPECT_EQ(clash.size() == 1 ? loader.addCard(clash[0]) : loader.addCards(clash), stKeyViolation);
        EXPECT_NE(loader.detail().find("duplicate key"), std::string::npos) << loader.detail();
        // No group was open, so the refusal ended the transaction. PostgreSQL answers a COMMIT in
        // that state with a rollback and no error, which is why the loader has to report the loss
        // itself. The count stays at 2.
        EXPECT_EQ(loader.commitBatch(), stTransactionLost);
        EXPECT_EQ(count("cards"), 2);
    }
}

// A row committed by someone else between begin and end stays unseen by the reader, so that both
// tables are read as of the same moment.
TEST_F(PgBulkTest, TheReaderSeesOneMomentOfBothTables)
{
    PgBulkReader reader;
    ASSERT_EQ(reader.begin(cards_, tel_), stOk);
    EXPECT_EQ(cardsOf(reader), "");
    sql("INSERT INTO cards (\"CardNo\", \"FirstName\") VALUES (1, 'Late')");
    EXPECT_EQ(cardsOf(reader), "");
    long entries = 0;
    ASSERT_EQ(reader.readTels([&](const TelValues&) { return ++entries > 0; }), stOk);
    EXPECT_EQ(entries, 0);
    // Ending lets go of that moment; the next begin takes a new one, in which the late card is
    // there.
    reader.end();
    ASSERT_EQ(reader.begin(cards_, tel_), stOk);
    EXPECT_EQ(cardsOf(reader), "1 Late ");
}

// Both begin calls must refuse tables of the wrong shape and paths that do not belong together,
// and the loader must name the path at fault.
TEST_F(PgBulkTest, TablesThatAreNotTheStoresAreRefusedAndNamed)
{
    std::string error;
    ASSERT_TRUE(server().addPasswordRole("bulkclerk", "clerks-pw", error)) << error;
    // wide takes a first name of 31 characters where the store has 30. keyless is made with a bare
    // LIKE, which copies the columns but not the primary key. Their telephone tables are full
    // copies, so the card table is the one to be named.
    sql("CREATE TABLE wide (\"CardNo\" integer PRIMARY KEY, \"FirstName\" varchar(31));"
        "CREATE TABLE wide_tel (LIKE tel INCLUDING ALL);"
        "CREATE TABLE keyless (LIKE cards); CREATE TABLE keyless_tel (LIKE tel INCLUDING ALL);"
        "GRANT SELECT ON cards, tel TO bulkclerk;");
    const std::string base = server().uri(db_);
    // This role was granted reading alone, so the loader must answer stReadOnlyFile where the
    // reader succeeds.
    const std::string bulkclerk = "postgresql:///" + db_ + "?host=" + server().directory() +
                              "&port=" + std::to_string(server().port()) + "&user=bulkclerk";
    struct Case {
        std::string cards, tel;
        Retcode load, read;
        // For a bad pair this depends on the case: the card path when the telephone path names the
        // cards table itself, the telephone path when it lies in another database.
        std::string failed;   // the path named
    } cases[] = {
        {base + "&table=none", store_detail::pgTelPath(base + "&table=none"), stFileNotFound, stFileNotFound,
         base + "&table=none"},
        {base + "&table=wide", store_detail::pgTelPath(base + "&table=wide"), stWrongStructure, stWrongStructure,
         base + "&table=wide"},
        {base + "&table=keyless", store_detail::pgTelPath(base + "&table=keyless"), stWrongStructure,
         stWrongStructure, base + "&table=keyless"},
        {base, base + "&table=cards", stBadPath, stBadPath, base},
        {base, server().uri("postgres") + "&table=tel", stBadPath, stBadPath, server().uri("postgres") + "&table=tel"},
        {bulkclerk, store_detail::pgTelPath(bulkclerk), stReadOnlyFile, stOk, bulkclerk},
    };
    // The password as a user gives it, through libpq's own means.
    ::setenv("PGPASSWORD", "clerks-pw", 1);
    for (const Case& c : cases) {
        // A new loader for each case, so failedPath cannot be left over from the one before.
        PgBulkLoader loader;
        EXPECT_EQ(loader.begin(c.cards, c.tel), c.load) << c.cards << " " << loader.detail();
        EXPECT_EQ(loader.failedPath(), c.failed) << c.cards << " " << loader.detail();
        PgBulkReader reader;
        EXPECT_EQ(reader.begin(c.cards, c.tel), c.read) << c.cards << " " << reader.detail();
    }
    ::unsetenv("PGPASSWORD");
}

// The call succeeds whether or not it had to make the index, and tells the two apart through
// added.
TEST_F(PgBulkTest, IndexIsAddedOnlyWhereMissing)
{
    bulkload::PgTableMaker maker;
    // Starts as true, so the false below must come from the call.
    bool added = true;
    ASSERT_EQ(maker.addTelCardIndex(cards_, tel_, added), stOk) << maker.detail();
    EXPECT_FALSE(added);
    // The replacement has the same two columns but leads with the entry number, so it cannot serve
    // a search by card and must not be taken for the missing index.
    sql("DROP INDEX \"tel_CardNo_EntryNo_idx\"; CREATE INDEX by_entry ON tel (\"EntryNo\", \"CardNo\");");
    PgBulkReader reader;
    bool indexed = true;
    ASSERT_EQ(reader.begin(cards_, tel_), stOk);
    ASSERT_EQ(reader.hasTelCardIndex(indexed), stOk);
    EXPECT_FALSE(indexed) << "an index of the key's order is no index by card";
    reader.end();
    ASSERT_EQ(maker.addTelCardIndex(cards_, tel_, added), stOk) << maker.detail();
    EXPECT_TRUE(added);
    // Begun afresh after the index was made, since a reader keeps to the state it began with.
    ASSERT_EQ(reader.begin(cards_, tel_), stOk);
    ASSERT_EQ(reader.hasTelCardIndex(indexed), stOk);
    EXPECT_TRUE(indexed);
}

// The table parameter belongs to the store and is unknown to libpq, so it must be gone from
// conninfo while the other parameters stay in order. A password, before the host or as a
// parameter, makes a path bad and must not appear in a message or a shown path.
TEST(PgBulkPath, TheStoresParameterIsTakenOutAndAPasswordNeverPasses)
{
    struct Case {
        std::string path;
        Retcode status;
        // For a bad path conninfo, table and telPath are not compared, and an empty shown is
        // skipped. The telephone table is the card table's name with _tel added, as Friends_tel,
        // but plain tel for the default cards. Escapes are decoded in table and kept in telPath:
        // a%20b%22c is read as a b"c and becomes a%20b%22c_tel.
        std::string conninfo, table, telPath, shown;
    } cases[] = {
        {"postgresql://db.example/office", stOk, "postgresql://db.example/office", "cards",
         "postgresql://db.example/office?table=tel", "postgresql://db.example/office"},
        {"postgres://u@h:5433/office?sslmode=require&table=Friends&connect_timeout=3", stOk,
         "postgres://u@h:5433/office?sslmode=require&connect_timeout=3", "Friends",
         "postgres://u@h:5433/office?sslmode=require&connect_timeout=3&table=Friends_tel",
         "postgres://u@h:5433/office?sslmode=require&table=Friends&connect_timeout=3"},
        {"postgresql:///office?table=a%20b%22c", stOk, "postgresql:///office", "a b\"c",
         "postgresql:///office?table=a%20b%22c_tel", "postgresql:///office?table=a%20b%22c"},
        {"postgresql://u:s3cret@h/office", stBadPath, "", "", "postgresql://u:s3cret@h/office",
         "postgresql://u@h/office"},
        {"postgresql://h/office?password=s3cret&table=x", stBadPath, "", "", "", "postgresql://h/office?table=x"},
        {"postgresql://h/office?table=a&table=b", stBadPath, "", "", "", ""},
        {"postgresql://h/office?table=", stBadPath, "", "", "", ""},
        {"postgresql://h/office?table=%zz", stBadPath, "", "", "", ""},
        {"postgresql://h/office?table=%00", stBadPath, "", "", "", ""},
        {"/home/a/CARDS.DB", stBadPath, "", "", "", "/home/a/CARDS.DB"},
    };
    // Twice: the second time, paths opened lately are answered from what was kept.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            store_detail::PgTablePath parsed;
            std::string why;
            EXPECT_EQ(store_detail::parsePgTablePath(c.path, "cards", parsed, why), c.status) << c.path;
            // Checked on success and failure alike, since the reason given for a refusal is where
            // a password could slip out.
            EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
            if (c.status == stOk) {
                EXPECT_EQ(parsed.conninfo, c.conninfo) << c.path;
                EXPECT_EQ(parsed.table, c.table) << c.path;
                EXPECT_EQ(store_detail::pgTelPath(c.path), c.telPath) << c.path;
            } else {
                EXPECT_FALSE(why.empty()) << c.path;
            }
            if (!c.shown.empty()) {
                EXPECT_EQ(store_detail::pgShownPath(c.path), c.shown) << c.path;
            }
        }
    }
    store_detail::PgTablePath parsed;
    std::string why;
    // This path was read twice above with cards as the default. A kept answer must not bring that
    // default back.
    ASSERT_EQ(store_detail::parsePgTablePath(cases[0].path, "other", parsed, why), stOk);
    EXPECT_EQ(parsed.table, "other") << "a path without table= names the default it is read with";
}
