// The table tool on a card file kept on a database server: the same commands, the same
// answers, through a throwaway server.
#include "tests/pg/pgtest.h"
#include "tests/support/tablefixture.h"
#include "tests/tools/runtool.h"

#include <fstream>
#include <sstream>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

class ToolOnServer : public PgTest {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        uri_ = server().uri(db_);
    }

    int tool(const std::string& args, std::string& out) const { return runTool(args, &out); }

    std::string psqlValue(const std::string& query) const
    {
        store_detail::PgConnection conn;
        connect(conn);
        store_detail::PgStatement st(query);
        store_detail::PgResult r;
        EXPECT_EQ(st.run(conn, {}, r), stOk) << conn.lastMessage();
        std::string v;
        r.textAt(0, 0, v);
        return v;
    }

    std::string uri_;
};

TEST_F(ToolOnServer, CreateFillCheckAndIndexAnswerAsOnFiles)
{
    std::string out;
    ASSERT_EQ(tool("create " + shellQuoted(uri_), out), 0) << out;
    EXPECT_NE(out.find("Created the cards table " + uri_ + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Created the telephone table " + uri_ + "&table=tel\n"), std::string::npos) << out;

    EXPECT_EQ(tool("create " + shellQuoted(uri_), out), 1) << out;
    EXPECT_NE(out.find("A table of that name exists already (relation \"cards\" already exists); nothing was made"),
              std::string::npos) << out;
    sql("INSERT INTO tel VALUES (1, 1, '5', 'v', NULL, 'Y')");   // the refusal left the tables as they were
    EXPECT_EQ(tool("create " + shellQuoted(uri_ + "&table=other"), out), 0) << out;   // another pair beside them
    EXPECT_EQ(psqlValue("SELECT count(*) FROM other_tel"), "0");
    sql("DELETE FROM tel");

    ASSERT_EQ(tool("fill " + shellQuoted(uri_) + " 2500 --seed 3", out), 0) << out;
    EXPECT_EQ(psqlValue("SELECT count(*) FROM cards"), "2500");
    EXPECT_EQ(psqlValue("SELECT count(*) FROM (SELECT \"CardNo\" FROM tel WHERE \"IsDefault\" = 'Y' "
                        "GROUP BY 1 HAVING count(*) = 1) d"),
              "2500");
    ASSERT_EQ(tool("fill " + shellQuoted(uri_) + " 10", out), 0) << out;
    EXPECT_EQ(psqlValue("SELECT max(\"CardNo\") FROM cards"), "2510") << "numbers go on after the last card";

    ASSERT_EQ(tool("check " + shellQuoted(uri_), out), 0) << out;
    EXPECT_NE(out.find(uri_ + ": 2510 cards, "), std::string::npos) << out;
    EXPECT_NE(out.find("no problems"), std::string::npos) << out;

    // What another client wrote against the card rules is found.
    sql("UPDATE tel SET \"IsDefault\" = NULL WHERE \"CardNo\" = 7; INSERT INTO tel VALUES (1, 99999, '5', 'v', NULL, 'Y')");
    EXPECT_EQ(tool("check " + shellQuoted(uri_), out), 1) << out;
    EXPECT_NE(out.find("card 7: no default entry"), std::string::npos) << out;
    EXPECT_NE(out.find("entry 1 of card 99999: no such card"), std::string::npos) << out;

    ASSERT_EQ(tool("index " + shellQuoted(uri_), out), 0) << out;
    EXPECT_NE(out.find("has the index by card already"), std::string::npos) << out;
    sql("DROP INDEX \"tel_CardNo_EntryNo_idx\"");
    EXPECT_EQ(tool("check " + shellQuoted(uri_), out), 1) << out;
    EXPECT_NE(out.find("has no index by card"), std::string::npos) << out;
    ASSERT_EQ(tool("index " + shellQuoted(uri_), out), 0) << out;
    EXPECT_NE(out.find("added the index by card"), std::string::npos) << out;
}

TEST_F(ToolOnServer, ExportedCardsComeBackTheSameInAnotherCardFile)
{
    std::string out;
    ASSERT_EQ(tool("create " + shellQuoted(uri_), out), 0) << out;
    // Enough entries for several of the reader's pages.
    ASSERT_EQ(tool("fill " + shellQuoted(uri_) + " 2500 --seed 5", out), 0) << out;
    TableDir dir(false);
    const std::string first = dir.dir + "/first.vcf";
    const std::string second = dir.dir + "/second.vcf";
    ASSERT_EQ(tool("export " + shellQuoted(uri_) + " --output " + shellQuoted(first), out), 0) << out;
    EXPECT_NE(out.find("Exported 2500 cards"), std::string::npos) << out;

    ASSERT_EQ(tool("create " + shellQuoted(dir.cardsPath), out), 0) << out;
    ASSERT_EQ(tool("import " + shellQuoted(dir.cardsPath) + " " + shellQuoted(first), out), 0) << out;
    ASSERT_EQ(tool("export " + shellQuoted(dir.cardsPath) + " --output " + shellQuoted(second), out), 0) << out;
    EXPECT_EQ(readFile(second), readFile(first));
    EXPECT_NE(readFile(first).find("BEGIN:VCARD"), std::string::npos);

    // CSV sizes its columns by the card with the most entries: the same on both.
    ASSERT_EQ(tool("export " + shellQuoted(uri_) + " --format csv --output " + shellQuoted(first), out), 0) << out;
    ASSERT_EQ(tool("export " + shellQuoted(dir.cardsPath) + " --format csv --output " + shellQuoted(second), out), 0) << out;
    EXPECT_EQ(readFile(second), readFile(first));
    EXPECT_NE(readFile(first).find("Tel 4 Number"), std::string::npos) << readFile(first).substr(0, 400);
}

TEST_F(ToolOnServer, RefusalsSayWhyAndNeverShowAPassword)
{
    std::string error;
    ASSERT_TRUE(server().addPasswordRole("toolclerk", "s3cret-Pw", error)) << error;
    std::string out;
    ASSERT_EQ(tool("create " + shellQuoted(uri_), out), 0) << out;
    const std::string socket = "postgresql:///" + db_ + "?host=" + server().directory() +
                               "&port=" + std::to_string(server().port());
    // libpq is loaded only when a server is reached; a machine where it cannot be is told so.
    TableDir noClientLibrary(false);
    std::ofstream(noClientLibrary.dir + "/libpq.so.5");   // found first, and no library
    struct Case {
        std::string env, path;
        const char* said;
    } cases[] = {
        {"LD_LIBRARY_PATH=" + noClientLibrary.dir + " ", uri_, "libpq.so.5 cannot be loaded"},
        {"", socket + "&user=toolclerk", "refused the connection"},
        {"PGPASSWORD=wrong-s3cret-Pw ", socket + "&user=toolclerk", "refused the connection"},
        {"", "postgresql://toolclerk:s3cret-Pw@localhost/" + db_, "a password does not belong in the path"},
        {"", socket + "&user=toolclerk&password=s3cret-Pw", "a password does not belong in the path"},
        {"", "postgresql:///x?host=/nonexistent-dir&port=1", "cannot be reached"},
        {"", uri_ + "&table=nothing", "no table"},
    };
    for (const Case& c : cases)
        for (const std::string command : {"check", "fill", "export", "index"}) {
            const std::string args = command + " " + shellQuoted(c.path) + (command == "fill" ? " 1" : "");
            EXPECT_EQ(runTool(args, &out, c.env), 1) << args << ": " << out;
            EXPECT_NE(out.find(c.said), std::string::npos) << args << ": " << out;
            EXPECT_EQ(out.find("s3cret"), std::string::npos) << args << ": " << out;
        }
    TableDir dir(false);
    const std::string vcf = dir.dir + "/one.vcf";
    std::ofstream(vcf) << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Ann;;;\r\nTEL:555\r\nEND:VCARD\r\n";
    for (const std::string& path : {"postgresql://toolclerk:s3cret-Pw@localhost/" + db_,
                                    socket + "&user=toolclerk&password=s3cret-Pw"}) {
        EXPECT_EQ(runTool("import " + shellQuoted(path) + " " + shellQuoted(vcf), &out), 1) << out;
        EXPECT_NE(out.find("a password does not belong in the path"), std::string::npos) << out;
        EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
    }
    // Made through the one refused, a create leaves nothing.
    EXPECT_EQ(tool("create " + shellQuoted(socket + "&user=toolclerk&table=fresh"), out), 1) << out;
    EXPECT_EQ(psqlValue("SELECT count(*) FROM pg_catalog.pg_class WHERE relname LIKE 'fresh%'"), "0");
}

TEST_F(ToolOnServer, AFileCardFileMovesToTheServerWithExportAndImport)
{
    TableDir dir(false);
    const std::string before = dir.dir + "/before.vcf", after = dir.dir + "/after.vcf";
    std::string out;
    ASSERT_EQ(tool("create " + shellQuoted(dir.cardsPath), out), 0) << out;
    ASSERT_EQ(tool("fill " + shellQuoted(dir.cardsPath) + " 1500 --seed 7", out), 0) << out;
    ASSERT_EQ(tool("export " + shellQuoted(dir.cardsPath) + " --output " + shellQuoted(before), out), 0) << out;

    ASSERT_EQ(tool("create " + shellQuoted(uri_), out), 0) << out;
    ASSERT_EQ(tool("import " + shellQuoted(uri_) + " " + shellQuoted(before) + " --dry-run", out), 0) << out;
    EXPECT_EQ(psqlValue("SELECT count(*) FROM cards"), "0");
    ASSERT_EQ(tool("import " + shellQuoted(uri_) + " " + shellQuoted(before), out), 0) << out;
    EXPECT_NE(out.find("Imported 1500 cards"), std::string::npos) << out;
    ASSERT_EQ(tool("check " + shellQuoted(uri_), out), 0) << out;
    ASSERT_EQ(tool("export " + shellQuoted(uri_) + " --output " + shellQuoted(after), out), 0) << out;
    EXPECT_EQ(readFile(after), readFile(before));
}
