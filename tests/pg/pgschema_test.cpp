/*
 * Creates the two tables through pgCreateTables and reads them back from the server's catalog.
 * describe turns the catalog rows into one line of text and expected builds the same line from the
 * layout, so a string comparison covers column names, types, order and key. Other tests write rows
 * to see which are refused, and try table names that are taken, awkward or not allowed.
 */
#include "tests/pg/pgtest.h"

#include "store/cards/tablelayout.h"
#include "store/engine/pg/pgschema.h"

using store_detail::PgConnection;
using store_detail::PgParams;
using store_detail::PgResult;
using store_detail::PgStatement;

namespace {

// "name type(width) [key n]" per column, in order, as the server describes the table.
std::string describe(PgConnection& conn, const std::string& table)
{
    // WITH ORDINALITY numbers the primary key's columns from 1, and coalesce gives 0 to a column
    // outside the key. The left join keeps tables without a primary key, and attnum > 0 skips
    // system columns. An unknown table yields no rows and so an empty string, which later tests
    // read as not created.
    PgStatement cols(
        "SELECT a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull, "
        "coalesce((SELECT k.n FROM unnest(i.indkey) WITH ORDINALITY k(att, n) WHERE k.att = a.attnum), 0) "
        "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = c.oid AND i.indisprimary "
        "WHERE c.relname = $1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
    PgParams p;
    p.text(table);
    PgResult r;
    EXPECT_EQ(cols.run(conn, p, r), stOk) << conn.lastMessage();
    std::string out, s;
    for (int i = 0; i < r.rows(); ++i) {
        r.textAt(i, 0, s);
        out += (out.empty() ? "" : ", ") + s;
        r.textAt(i, 1, s);
        out += " " + s;
        if (r.intAt(i, 3))
            out += " key" + std::to_string(r.intAt(i, 3));
    }
    return out;
}

// Must spell types just as format_type does: 16 bits give smallint, 32 give integer, and other
// columns are text with their width. A 32-bit column CardNo at key position 1 becomes "CardNo
// integer key1".
std::string expected(schema::Table table)
{
    std::string out;
    for (const auto& c : store_detail::layoutOf(table)) {
        out += (out.empty() ? "" : ", ") + std::string(c.name) + " ";
        out += c.bits == 16 ? "smallint" : c.bits == 32 ? "integer" : "character varying(" + std::to_string(c.width) + ")";
        if (c.keyPos)
            out += " key" + std::to_string(c.keyPos);
    }
    return out;
}

}  // namespace

TEST_F(PgTest, CreateMakesBothTablesAsTheLayoutSaysWithTelsCardIndex)
{
    PgConnection conn;
    connect(conn);
    ASSERT_EQ(store_detail::pgCreateTables(conn, "cards", "tel"), stOk) << conn.lastMessage();
    EXPECT_EQ(describe(conn, "cards"), expected(schema::Table::cards));
    EXPECT_EQ(describe(conn, "tel"), expected(schema::Table::tel));

    // tel_pkey is the server's default name for the primary key's index; without it one index
    // should remain.
    PgStatement index("SELECT indexdef FROM pg_catalog.pg_indexes WHERE tablename = $1 AND indexname <> $2");
    PgParams p;
    p.text("tel");
    p.text("tel_pkey");
    PgResult r;
    ASSERT_EQ(index.run(conn, p, r), stOk) << conn.lastMessage();
    ASSERT_EQ(r.rows(), 1);
    std::string def;
    r.textAt(0, 0, def);
    EXPECT_NE(def.find("(\"CardNo\", \"EntryNo\")"), std::string::npos) << def;
}

TEST_F(PgTest, TheTablesKeepTheirRulesAgainstAnyWriter)
{
    PgConnection conn;
    connect(conn);
    ASSERT_EQ(store_detail::pgCreateTables(conn, "cards", "tel"), stOk) << conn.lastMessage();
    // The cases build on each other: the first stores card 1, so the second collides with it.
    // 2147483648 is one too many for integer and 32768 for smallint, while -2147483648 and -32768
    // still fit.
    expectStatuses(conn, {
        {"INSERT INTO cards (\"CardNo\", \"Surname\") VALUES (1, $1)", std::string(25 * 2, 'x').substr(0, 25), stOk},
        {"INSERT INTO cards (\"CardNo\", \"Surname\") VALUES (1, $1)", "Smith", stKeyViolation},
        {"INSERT INTO cards (\"CardNo\", \"Surname\") VALUES (2, $1)", std::string(26, 'x'), stTextTooLong},
        {"INSERT INTO cards (\"CardNo\", \"Surname\") VALUES (3, $1)", [] {
             // The width counts characters: these fit although they take more bytes than the 26
             // refused above.
             std::string s;
             for (int i = 0; i < 25; ++i)
                 s += "\xC3\xBC";   // 25 characters, 50 bytes
             return s;
         }(), stOk},
        {"INSERT INTO cards (\"CardNo\") VALUES ($1::bigint)", "2147483648", stValueOutOfRange},
        {"INSERT INTO cards (\"CardNo\") VALUES ($1)", "-2147483648", stOk},
        {"INSERT INTO cards (\"Surname\") VALUES ($1)", "no key", stRuleViolation},
        {"INSERT INTO tel (\"EntryNo\", \"CardNo\") VALUES ($1, 1)", "32768", stValueOutOfRange},
        {"INSERT INTO tel (\"EntryNo\", \"CardNo\") VALUES ($1, 1)", "-32768", stOk},
        {"INSERT INTO tel (\"EntryNo\", \"CardNo\", \"Kind\") VALUES (1, 1, $1)", "VF", stTextTooLong},
    });
}

TEST_F(PgTest, CreateRefusesExistingTablesAndMakesNothingThen)
{
    PgConnection conn;
    connect(conn);
    sql("CREATE TABLE tel (x integer);");
    EXPECT_EQ(store_detail::pgCreateTables(conn, "cards", "tel"), stTableExists) << conn.lastMessage();
    EXPECT_EQ(describe(conn, "cards"), "");
    ASSERT_EQ(store_detail::pgCreateTables(conn, "cards", "tel2"), stOk) << conn.lastMessage();
    EXPECT_EQ(store_detail::pgCreateTables(conn, "cards", "tel3"), stTableExists);
    EXPECT_EQ(describe(conn, "tel3"), "");
}

TEST_F(PgTest, TableNamesAreIdentifiersNeverSql)
{
    PgConnection conn;
    connect(conn);
    // If the quote were not escaped it would end the identifier early and the DROP would run.
    const std::string odd = "x\"; DROP TABLE victim; --";
    sql("CREATE TABLE victim (k integer);");
    ASSERT_EQ(store_detail::pgCreateTables(conn, odd, "Tel Ü"), stOk) << conn.lastMessage();
    EXPECT_EQ(describe(conn, odd), expected(schema::Table::cards));
    EXPECT_EQ(describe(conn, "Tel Ü"), expected(schema::Table::tel));
    EXPECT_EQ(describe(conn, "victim"), "k integer");

    // Empty names, one name for both tables, 64 bytes where the server keeps only 63, and a zero
    // byte, which the explicit length 3 keeps in the string.
    struct Case {
        std::string cards, tel;
    } bad[] = {{"", "tel"}, {"cards", ""}, {"same", "same"}, {std::string(64, 'c'), "tel"}, {std::string("a\0b", 3), "tel"}};
    for (const Case& c : bad)
        EXPECT_EQ(store_detail::pgCreateTables(conn, c.cards, c.tel), stBadPath) << c.cards.size();
    EXPECT_EQ(store_detail::pgCreateTables(conn, std::string(63, 'c'), "t63"), stOk) << conn.lastMessage();
}
