#include "tests/pg/pgtest.h"

#include "store/engine/pg/pgschema.h"

using store_detail::PgConnection;

namespace {

// Whether conn has been told of a change on channel, waiting up to two seconds for
// the notice to travel (about a millisecond here).
bool seesChange(PgConnection& conn, const std::string& channel)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        bool changed = false;
        EXPECT_EQ(conn.hasChanged(channel, changed), stOk) << conn.lastMessage();
        if (changed)
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Long enough for a notice that was sent to have arrived.
bool staysQuiet(PgConnection& conn, const std::string& channel)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    bool changed = true;
    EXPECT_EQ(conn.hasChanged(channel, changed), stOk) << conn.lastMessage();
    return !changed;
}

}  // namespace

TEST_F(PgTest, OthersCommitsAreNoticedAndOwnAreNot)
{
    PgConnection me, other;
    connect(me);
    connect(other);
    ASSERT_EQ(store_detail::pgCreateTables(me, "Cards", "Tel"), stOk) << me.lastMessage();
    ASSERT_EQ(me.listen("Cards"), stOk);
    ASSERT_EQ(me.listen("Tel"), stOk);
    EXPECT_TRUE(staysQuiet(me, "Cards"));

    ASSERT_EQ(other.exec("INSERT INTO \"Cards\" (\"CardNo\", \"Surname\") VALUES (1, 'Smith')"), stOk)
        << other.lastMessage();
    EXPECT_TRUE(seesChange(me, "Cards"));
    EXPECT_TRUE(staysQuiet(me, "Cards"));   // told once
    EXPECT_TRUE(staysQuiet(me, "Tel"));     // and only of the table written

    // A notice that came in during one of our own commands still counts.
    ASSERT_EQ(other.exec("UPDATE \"Cards\" SET \"Surname\" = 'Smyth'"), stOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(me.exec("SELECT 1"), stOk);
    EXPECT_TRUE(seesChange(me, "Cards"));

    // Own writes, another's rollback and a write on TEL.
    ASSERT_EQ(me.exec("DELETE FROM \"Cards\""), stOk);
    ASSERT_EQ(other.exec("BEGIN; DELETE FROM \"Tel\"; ROLLBACK"), stOk);
    EXPECT_TRUE(staysQuiet(me, "Cards"));
    EXPECT_TRUE(staysQuiet(me, "Tel"));
    ASSERT_EQ(other.exec("INSERT INTO \"Tel\" (\"EntryNo\", \"CardNo\") VALUES (1, 1)"), stOk);
    EXPECT_TRUE(seesChange(me, "Tel"));
    EXPECT_TRUE(staysQuiet(me, "Cards"));
}

TEST_F(PgTest, AClosedConnectionCannotSayNothingChanged)
{
    PgConnection conn;
    bool changed = true;
    EXPECT_EQ(conn.hasChanged("Cards", changed), stDatabaseNotOpen);
    EXPECT_FALSE(changed);
}
