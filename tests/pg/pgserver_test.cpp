/*
 * Checks the test server itself: how it is reached while it runs and what is left once it has
 * stopped. The first test uses the fixture's shared server, the second one of its own, because
 * stopping the shared one would break tests that run later.
 */
#include "tests/pg/pgtest.h"

#include <filesystem>

using store_detail::PgConnection;
using store_detail::PgParams;
using store_detail::PgResult;
using store_detail::PgStatement;

TEST_F(PgTest, ServerListensOnItsSocketOnlyAndAnswersByUriToo)
{
    for (const std::string& address : {conninfo(), server().uri(db_)}) {
        PgConnection conn;
        ASSERT_EQ(conn.open(address), stOk) << address << ": " << conn.lastMessage();
        PgStatement show("SELECT current_setting('listen_addresses'), current_database()");
        PgResult r;
        ASSERT_EQ(show.run(conn, PgParams{}, r), stOk) << conn.lastMessage();
        std::string listen, db;
        r.textAt(0, 0, listen);
        r.textAt(0, 1, db);
        EXPECT_EQ(listen, "");
        EXPECT_EQ(db, db_);
    }
}

TEST(PgServerLife, StopEndsTheServerAndRemovesItsDirectory)
{
    PgServer s;
    std::string error;
    ASSERT_TRUE(s.start(error)) << error;
    // Both are read while the server runs, to be tried again after stop.
    const std::string dir = s.directory();
    const std::string address = s.conninfo();
    PgConnection conn;
    ASSERT_EQ(conn.open(address), stOk) << conn.lastMessage();
    conn.close();
    s.stop();
    EXPECT_FALSE(std::filesystem::exists(dir));
    EXPECT_EQ(conn.open(address, 2), stServerUnreachable) << conn.lastMessage();
}
