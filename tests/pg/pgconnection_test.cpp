/*
 * Drives the PostgreSQL connection layer directly against a live server: opening it, turning
 * server errors into store statuses, carrying bound values and results, and recovering a cut
 * session. A test opens a PgConnection, fills a PgParams, runs a PgStatement on the connection and
 * reads the PgResult, while the text of a failure stays on the connection in lastMessage.
 * Statements are not tied to one session, so the last test runs the same one on two connections
 * and again after a reopen.
 */
#include "tests/pg/pgtest.h"

#include <chrono>

using store_detail::PgConnection;
using store_detail::PgParams;
using store_detail::PgResult;
using store_detail::PgStatement;

TEST_F(PgTest, FailedOpensSayWhyQuicklyAndNeverShowThePassword)
{
    std::string error;
    ASSERT_TRUE(server().addPasswordRole("clerk", "s3cret-Pw", error)) << error;
    const std::string sock = "host=" + server().directory() + " port=" + std::to_string(server().port());
    struct Case {
        std::string conninfo;
        Retcode status;
    } cases[] = {
        {"host=/tmp port password", stBadPath},
        {"postgresql://clerk:s3cret-Pw@%zz/db", stBadPath},
        {"host=/nonexistent-socket-dir port=5432 dbname=x", stServerUnreachable},
        {sock + " user=postgres dbname=no_such_db", stServerRefused},
        {sock + " user=clerk dbname=" + db_, stServerRefused},                      // no password given
        {sock + " user=clerk password=wrong-s3cret-Pw dbname=" + db_, stServerRefused},
        {sock + " user=clerk password=s3cret-Pw dbname=" + db_, stOk},
    };
    // Each case gets a new PgConnection, so neither a message nor an open session can carry over
    // from the case before.
    for (const Case& c : cases) {
        PgConnection conn;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(conn.open(c.conninfo, 3), c.status) << c.conninfo << ": " << conn.lastMessage();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << c.conninfo;
        EXPECT_EQ(conn.lastMessage().find("s3cret"), std::string::npos) << conn.lastMessage();
        EXPECT_EQ(conn.isOpen(), c.status == stOk) << c.conninfo;
        // A malformed connection string is held to its status alone; once a server has been tried,
        // there must also be a text to show.
        if (c.status != stOk && c.status != stBadPath) {
            EXPECT_FALSE(conn.lastMessage().empty()) << c.conninfo;
        }
    }
}

TEST_F(PgTest, ServerRefusalsMapToStoreStatuses)
{
    sql("CREATE TABLE t (k integer PRIMARY KEY, s smallint, v varchar(3), c integer CHECK (c > 0), n integer NOT NULL "
        "DEFAULT 1);"
        "INSERT INTO t (k) VALUES (1);");
    PgConnection conn, other;
    connect(conn);
    connect(other);
    // The transaction stays open on purpose: its lock on row 1 lasts as long as this session, and
    // the NOWAIT case below would report stOk without it.
    ASSERT_EQ(other.exec("BEGIN; SELECT * FROM t WHERE k = 1 FOR UPDATE"), stOk) << other.lastMessage();
    // Key 4 can be used twice because the refused insert left no row. varchar(3) counts
    // characters, so six bytes of UTF-8 fit where four ASCII letters do not, and 32768 is one
    // above the largest smallint.
    expectStatuses(conn, {
        {"INSERT INTO t (k) VALUES ($1)", "1", stKeyViolation},
        {"INSERT INTO t (k, c) VALUES (2, $1)", "0", stRuleViolation},
        {"INSERT INTO t (k, n) VALUES ($1, NULL)", "3", stRuleViolation},
        {"INSERT INTO t (k, v) VALUES (4, $1)", "abcd", stTextTooLong},
        {"INSERT INTO t (k, v) VALUES (4, $1)", "\xC3\xBC\xC3\xBC\xC3\xBC", stOk},   // three characters
        {"INSERT INTO t (k, s) VALUES (5, $1)", "32768", stValueOutOfRange},
        {"INSERT INTO t (k, s) VALUES (5, $1)", "x", stValueOutOfRange},
        {"INSERT INTO t (k, v) VALUES (6, $1)", "\xFF", stInvalidText},
        {"SELECT * FROM t WHERE k = $1 FOR UPDATE NOWAIT", "1", stRecordLocked},
        {"SELECT * FROM missing WHERE k = $1", "1", stFileNotFound},
        {"SELECT nosuchcolumn FROM t WHERE k = $1", "1", stWrongStructure},
    });
}

TEST_F(PgTest, BoundTextsComeBackAsGivenAndNulIsRefused)
{
    sql("CREATE TABLE t (k integer PRIMARY KEY, v text);");
    PgConnection conn;
    connect(conn);
    PgStatement put("INSERT INTO t VALUES ($1, $2)");
    PgStatement get("SELECT v, k FROM t WHERE k = $1");
    const std::string texts[] = {"O'Brien", "x'); DROP TABLE t; --", "back\\slash \"q\"", "\xE2\x82\xAC 5 M\xC3\xBCller",
                                 ""};
    std::int64_t k = 0;
    for (const std::string& text : texts) {
        PgParams p;
        // Counting up first gives the five texts the keys 1 to 5, and k still names the new row
        // for the read below.
        p.integer(++k);
        p.text(text);
        PgResult r;
        ASSERT_EQ(put.run(conn, p, r), stOk) << conn.lastMessage();
        EXPECT_EQ(r.affected(), 1);
        PgParams q;
        q.integer(k);
        ASSERT_EQ(get.run(conn, q, r), stOk) << conn.lastMessage();
        std::string back;
        r.textAt(0, 0, back);
        EXPECT_EQ(back, text);
        EXPECT_EQ(r.intAt(0, 1), k);
    }
    PgParams nul;
    nul.integer(99);
    // The explicit length of 3 keeps the zero byte; built from the bare literal, the string would
    // end after "a" and be accepted.
    nul.text(std::string("a\0b", 3));
    PgResult r;
    EXPECT_EQ(put.run(conn, nul, r), stInvalidText);
    PgParams withNull;
    withNull.integer(100);
    withNull.null();
    ASSERT_EQ(put.run(conn, withNull, r), stOk) << conn.lastMessage();
    PgParams q;
    q.integer(100);
    ASSERT_EQ(get.run(conn, q, r), stOk);
    EXPECT_TRUE(r.isNull(0, 0));
}

TEST_F(PgTest, LostConnectionIsReportedAndAReopenServesTheSameStatements)
{
    PgConnection conn, admin;
    connect(conn);
    connect(admin);
    PgStatement one("SELECT $1::int + 1");
    PgParams p;
    p.integer(41);
    PgResult r;
    ASSERT_EQ(one.run(conn, p, r), stOk);
    // Listening starts before the cut, and the reopened connection is asked about "cards" below
    // without a second listen.
    ASSERT_EQ(conn.listen("cards"), stOk);
    // One statement serves several connections, each its own preparation.
    ASSERT_EQ(one.run(admin, p, r), stOk) << admin.lastMessage();
    ASSERT_EQ(one.run(conn, p, r), stOk) << conn.lastMessage();

    PgStatement kill("SELECT pg_terminate_backend($1)");
    PgParams pid;
    pid.integer(conn.backendPid());
    ASSERT_EQ(kill.run(admin, pid, r), stOk) << admin.lastMessage();
    // The socket closes a moment after the server process ends.
    EXPECT_TRUE(eventually([&] {
        PgResult rr;
        return one.run(conn, p, rr) == stConnectionLost;
    })) << conn.lastMessage();
    EXPECT_FALSE(conn.lastMessage().empty());

    ASSERT_EQ(conn.open(conninfo()), stOk) << conn.lastMessage();
    ASSERT_EQ(one.run(conn, p, r), stOk) << conn.lastMessage();
    EXPECT_EQ(r.intAt(0, 0), 42);
    // Notices may have been missed while there was no session.
    bool changed = false;
    // Asking also clears the mark, so the first call reports the possible change and the second,
    // with nothing new, reports none.
    ASSERT_EQ(conn.hasChanged("cards", changed), stOk);
    EXPECT_TRUE(changed);
    ASSERT_EQ(conn.hasChanged("cards", changed), stOk);
    EXPECT_FALSE(changed);
}
